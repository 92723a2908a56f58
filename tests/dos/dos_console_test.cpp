// STACKMEN.COM at the DOS console, in DOSBox: what stands on the text
// screen and in which colours, where the cursor is, what the key waits
// take, and how the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "dos_console.h"
#include "dosbox.h"
#include "named_case.h"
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

// A typed line that fills the whole read and ends with the first code of a
// key (the choice 3, 510 blanks and Left: DOSBox keeps the arrow's scan
// code for the next read): the listing's wait still waits for a key, and
// the line after it is read whole, its first character too.
TEST_F(Console, LineThatFillsTheReadWithAKeyLeavesNothingPending) {
  dos_console c(program());
  ASSERT_TRUE(shows_menu(c));
  c.type("1 abc\n");
  ASSERT_TRUE(shows_menu(c));
  c.type("3" + std::string(510, ' '), 12);
  c.key("Left");
  const std::vector<std::string> listing = {"", "abc"};
  ASSERT_TRUE(holds(c, listing)) << "the key's scan code answered the wait";
  c.key("x");
  ASSERT_TRUE(shows_menu(c));
  c.type("3\n");
  ASSERT_TRUE(holds(c, listing)) << "the 3 of the next line was dropped";
  c.key("x");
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

// ---------------------------------------------------------------------------
// Every key, on every machine
// ---------------------------------------------------------------------------

// The keys put in the BIOS's buffer ahead of the program, as the BIOS
// keeps them (the Alt keys that only the enhanced keyboard makes with F0h
// below their scan code), each after the choice 3 and Enter so that it
// falls to the listing's wait: keys that type a character or none, the key
// 0000h, and every key that only the enhanced keyboard makes.
const char *const keys_ahead[] = {
    // A character, and keys of every keyboard
    "2D78", "011B", "2E03", "E00D", "0000", "4800", "48E0", "3B00", "0300",
    "1000", "8400",
    // F11 and F12, with Shift, Ctrl and Alt
    "8500", "8600", "8700", "8800", "8900", "8A00", "8B00", "8C00",
    // Ctrl with the arrows, Ins, Del, Tab and the keypad
    "8D00", "8DE0", "91E0", "92E0", "93E0", "9400", "9500", "9600",
    // Alt with the grey keys, Tab and the keypad's / and Enter
    "9700", "9800", "9900", "9B00", "9D00", "9F00", "A000", "A100", "A200",
    "A300", "A400", "A500", "A600",
    // Marked F0h: Alt with Esc, Backspace, [ ] ; ' ` \ , . / and the
    // keypad's * - +, and the keypad's 5
    "01F0", "0EF0", "1AF0", "1BF0", "27F0", "28F0", "29F0", "2BF0", "33F0",
    "34F0", "35F0", "37F0", "4AF0", "4CF0", "4EF0"};

// The keys typed at the listing's wait, with xdotool, one of each kind: an
// ordinary key, an arrow and Ctrl-C, then keys that only the enhanced
// keyboard makes, with a scan code above 84h and marked F0h. (DOSBox keeps
// Ctrl-F11, Ctrl-F12 and Alt-F12 for itself, and on machine=cga Alt-F11
// too; those are among the keys put in the buffer above.)
const char *const keys_typed[] = {
    "x",        "Up",           "ctrl+c",        "F11",
    "F12",      "shift+F12",    "ctrl+Up",       "ctrl+Tab",
    "alt+Left", "alt+KP_Enter", "alt+BackSpace", "KP_Begin"};

// A machine that DOSBox emulates, and the keys of those typed that its
// keyboard does not make.
struct machine : named_case {
  std::vector<std::string> not_made;
};

// The machines, whose BIOS and DOS console read the keyboard differently:
// on cga, hercules, tandy and pcjr DOS's console takes keys through the
// old service, which throws away every key that only the enhanced keyboard
// makes. DOSBox's PCjr keyboard drops the prefix of the enhanced keyboard's
// own keys, so that Alt with the keypad's Enter is Alt with Enter, which
// makes no key.
class KeysOnEveryMachine : public ::testing::TestWithParam<machine> {
protected:
  void SetUp() override {
    std::string missing = console_missing();
    if (!missing.empty())
      GTEST_SKIP() << missing;
  }
};

// Each key answers one wait, whole, whether it was typed ahead of the
// program (four to a run of it: the buffer holds 15 keys) or typed at the
// wait: had a key been thrown away, the next key would answer the wait in
// its place and the program would wait on; had a code of it been left
// over, the next choice would not read as a number and would not list.
TEST_P(KeysOnEveryMachine, EveryKeyAnswersOneWait) {
  const machine &m = GetParam();
  std::vector<std::string> batch;
  const std::size_t keys = std::size(keys_ahead), runs = (keys + 3) / 4;
  for (std::size_t run = 0; run < runs; ++run) {
    std::string stuffed = "KEYS.COM";
    for (std::size_t k = run * 4; k < keys && k < run * 4 + 4; ++k)
      stuffed += std::string(" 0433 1C0D ") + keys_ahead[k];
    batch.push_back(stuffed + " 0534 1C0D");
    for (const std::string &line : run_recording_status(
             "STACKMEN.COM", "A" + std::to_string(run) + ".TXT"))
      batch.push_back(line);
    batch.push_back("KEYS.COM ? >> AHEAD.TXT");
  }
  for (const std::string &line : program())
    batch.push_back(line);
  batch.push_back("KEYS.COM ? > LEFT.TXT");
  dos_console c(batch, {}, m.name);

  // The runs with keys typed ahead, one line each in AHEAD.TXT.
  auto runs_done = [&] {
    std::string lines = c.box().get("AHEAD.TXT");
    return static_cast<std::size_t>(
        std::count(lines.begin(), lines.end(), '\n'));
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (runs_done() < runs && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::size_t done = runs_done();
  ASSERT_EQ(done, runs) << "a wait went on waiting, with the keys ahead from "
                        << keys_ahead[std::min(done, runs - 1) * 4] << " on:\n"
                        << c.screen().text();
  for (std::size_t run = 0; run < runs; ++run)
    EXPECT_EQ(recorded_status(c.box().get("A" + std::to_string(run) + ".TXT")),
              0)
        << "the run with the keys ahead from " << keys_ahead[run * 4];
  std::string all_taken;
  for (std::size_t run = 0; run < runs; ++run)
    all_taken += "no keys left\r\n";
  EXPECT_EQ(c.box().get("AHEAD.TXT"), all_taken)
      << "a key was left over, typed ahead";

  // Keys typed at the wait.
  ASSERT_TRUE(shows_menu(c));
  c.type("1 w\n");
  ASSERT_TRUE(shows_menu(c));
  const std::vector<std::string> listing = {"", "w"};
  c.type("3\n");
  ASSERT_TRUE(holds(c, listing));
  c.key("x");
  auto shown = [&](const std::vector<std::string> &rows) {
    return c.wait_for([&](const dos_screen &s) { return shows(s, rows); },
                      std::chrono::seconds(8));
  };
  for (const char *key : keys_typed) {
    if (std::find(m.not_made.begin(), m.not_made.end(), key) !=
        m.not_made.end())
      continue;
    SCOPED_TRACE(key);
    ASSERT_TRUE(shown(menu_rows)) << c.screen().text();
    c.type("3\n");
    ASSERT_TRUE(shown(listing)) << "a code of the key before was left over:\n"
                                << c.screen().text();
    c.key(key);
    ASSERT_TRUE(shown(menu_rows)) << "the wait went on waiting:\n"
                                  << c.screen().text();
  }
  c.type("4\n");
  EXPECT_TRUE(exits_with_zero(c));
  EXPECT_EQ(c.box().get("LEFT.TXT"), "no keys left\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Machines, KeysOnEveryMachine,
    ::testing::Values(machine{{"cga"}, {}}, machine{{"hercules"}, {}},
                      machine{{"tandy"}, {}},
                      machine{{"pcjr"}, {"alt+KP_Enter"}}, machine{{"ega"}, {}},
                      machine{{"vgaonly"}, {}}, machine{{"svga_s3"}, {}}),
    case_name());

} // namespace
