// STACKMEN.COM at the DOS console, in DOSBox: what stands on the text
// screen and in which colours, where the cursor is, what the key waits
// take, and how the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dos_console.h"
#include "dosbox.h"
#include "transcript.h"

using namespace testing_support;

namespace {

class Console : public ::testing::Test {
protected:
  void SetUp() override {
    std::string missing = console_missing();
    if (!missing.empty())
      GTEST_SKIP() << missing;
  }
};

// The program with its exit status recorded in ST.TXT.
std::vector<std::string> program(const std::string &command = "STACKMEN.COM") {
  return run_recording_status(command, "ST.TXT");
}

// PAINT.COM with its arguments, then the program.
std::vector<std::string> painted(const std::string &paint) {
  std::vector<std::string> batch = {paint};
  for (const std::string &line : program())
    batch.push_back(line);
  return batch;
}

const std::vector<std::string> menu_rows = transcript::rows(transcript::menu);

// The screen shows exactly these rows, and nothing below them.
bool shows(const dos_screen &s, const std::vector<std::string> &rows) {
  std::vector<std::string> now = s.rows();
  for (std::size_t i = 0; i < now.size(); ++i)
    if (now[i] != (i < rows.size() ? rows[i] : ""))
      return false;
  return true;
}

// The menu alone on a cleared screen, with the cursor after the prompt.
::testing::AssertionResult shows_menu(dos_console &c) {
  if (!c.wait_for([](const dos_screen &s) { return shows(s, menu_rows); }))
    return ::testing::AssertionFailure() << "no menu on the screen:\n"
                                         << c.screen().text();
  dos_screen s = c.screen(true);
  int col = static_cast<int>(transcript::choice_prompt.size());
  if (s.cursor_row != transcript::choice_row || s.cursor_col != col)
    return ::testing::AssertionFailure()
           << "the cursor is at row " << s.cursor_row << ", column "
           << s.cursor_col;
  return ::testing::AssertionSuccess();
}

// The screen shows rows, and still does a while later: nothing answered
// the key wait that holds it.
::testing::AssertionResult holds(dos_console &c,
                                 const std::vector<std::string> &rows) {
  if (!c.wait_for([&](const dos_screen &s) { return shows(s, rows); }))
    return ::testing::AssertionFailure() << "not on the screen:\n"
                                         << c.screen().text();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  if (!shows(c.screen(true), rows)) // past the cursor's blink
    return ::testing::AssertionFailure() << "the key wait did not wait:\n"
                                         << c.screen().text();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult exits_with_zero(dos_console &c) {
  ::testing::AssertionResult ended = c.finish();
  if (!ended)
    return ended;
  int status = recorded_status(c.box().get("ST.TXT"));
  if (status != 0)
    return ::testing::AssertionFailure() << "exit status " << status;
  return ::testing::AssertionSuccess();
}

TEST_F(Console, MenuStandsAloneThenChoiceFourEndsWithStatusZero) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// The clear blanks the screen in the colours that were under the cursor
// when the program started (PAINT.COM leaves yellow on blue there, white on
// red in the top-left corner, grey on black everywhere else), and the
// program's text is written in them.
TEST_F(Console, ClearKeepsTheColoursFoundUnderTheCursor) {
  dos_console c(painted("PAINT.COM"));
  ASSERT_TRUE(shows_menu(c));
  dos_screen s = c.screen(true); // past the cursor's blink
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) {
      const cell &x = s.cells[r][col];
      ASSERT_EQ(x.bg, blue) << "row " << r << ", column " << col;
      if (x.ch != ' ') {
        ASSERT_EQ(x.fg, yellow) << "row " << r << ", column " << col;
      }
    }
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// On a screen of 50 rows, as the BIOS reports it, the clear blanks all of
// them: the whole window is then the colours found under the cursor, the
// blue of the blanks and the yellow of the text.
TEST_F(Console, ClearCoversTheWholeScreenOfFiftyRows) {
  dos_console c(painted("PAINT.COM 50"));
  EXPECT_TRUE(c.wait_for_colours({blue, yellow}))
      << "some of the screen is in other colours";
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// A listing stands newest first below an empty row and waits; an arrow
// key, F1 and Ctrl-C (a key like any other to DOS's unfiltered input) each
// answer one wait, whole: had a second code of a key been left over, the
// next choice would not read as a number and would not list again.
TEST_F(Console, ListingWaitsForOneWholeKey) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.type("1 alpha\n");
  ASSERT_TRUE(shows_menu(c));
  c.type("1 beta\n");
  ASSERT_TRUE(shows_menu(c));
  const std::vector<std::string> listing = {"", "beta", "alpha"};
  for (const char *key : {"Up", "F1", "ctrl+c", "x"}) {
    SCOPED_TRACE(key);
    c.type("3\n");
    ASSERT_TRUE(holds(c, listing));
    c.key(key);
    ASSERT_TRUE(shows_menu(c));
  }
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// "3 1": the listing's key wait must not take the " 1" still waiting in
// the line already read; after the key, that 1 is the next choice, and the
// element prompt stands alone with the cursor after it.
TEST_F(Console, TypedAheadTextIsNotTakenByTheKeyWait) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.type("3 1\n");
  ASSERT_TRUE(holds(c, {""}));
  c.key("k");
  std::string prompt = transcript::row(transcript::prompt);
  ASSERT_TRUE(c.wait_for_row(0, prompt)) << c.screen().text();
  dos_screen s = c.screen(true);
  EXPECT_EQ(s.cursor_row, 0);
  EXPECT_EQ(s.cursor_col, static_cast<int>(transcript::prompt.size()));
  c.type("w\n");
  ASSERT_TRUE(shows_menu(c));
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// With standard input from a file, a key wait still waits for the
// keyboard: the file's next line never answers it. An ESC in a word is
// listed as ^[, not acted on by the console (it would turn what follows
// red), and code page letters stand as stored: 82h is e acute, 9Ah is U
// with diaeresis.
TEST_F(Console, RedirectedInputNeverAnswersTheWait) {
  dos_console c(program("STACKMEN.COM < WORDS.TXT"),
                {{"WORDS.TXT", "1 a\x1b[31mb\n1 \x82\x9a\n3\n4\n"}});
  ASSERT_TRUE(holds(c, {"", "\x82\x9a", "a^[[31mb"}));
  dos_screen s = c.screen(true);
  for (int col = 0; col < 8; ++col)
    EXPECT_EQ(s.cells[2][col].fg, light_grey) << "column " << col;
  c.key("space");
  EXPECT_TRUE(exits_with_zero(c));
}

// The key 0000h, which the BIOS leaves for Ctrl-Break (put in its buffer
// here, after "3" and Enter, as Ctrl-Break cannot be typed through X), is
// one key at the console: it answers the listing's wait alone, and the menu
// comes back without another key.
TEST_F(Console, KeyWithNoScanCodeAnswersTheWaitAlone) {
  std::vector<std::string> batch = {"KEYS.COM 0433 1C0D 0000"};
  for (const std::string &line : program())
    batch.push_back(line);
  dos_console c(batch);
  ASSERT_TRUE(shows_menu(c)) << "the wait took a second key";
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// A line that fills the whole read (511 characters and its CR: DOS leaves
// out the LF, for want of room) ends at its CR: the line typed after it is
// read as a line of its own, and lists.
TEST_F(Console, LineThatFillsTheReadEndsAtItsCarriageReturn) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.type(std::string(511, 'x') + "\n", 12);
  ASSERT_TRUE(shows_menu(c));
  c.type("3\n");
  EXPECT_TRUE(holds(c, {""})) << "the line after the long one was lost";
  c.key("space");
  ASSERT_TRUE(shows_menu(c));
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
}

// Ctrl-Z and Enter at the start of a typed line end the input: the
// program ends with status 0, as at choice 4.
TEST_F(Console, CtrlZAtTheStartOfALineEndsTheInput) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.key("ctrl+z");
  c.key("Return");
  EXPECT_TRUE(exits_with_zero(c));
}

} // namespace
