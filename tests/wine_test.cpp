// The Windows build under wine: write errors as Windows reports them, and
// the program at a console, which wine draws on a terminal in a tmux pane.
// wine keeps that terminal in its own raw mode while the program runs, so a
// key wait shows only as a screen that stays as it is until a key comes,
// and a line is ended by Enter (a carriage return) as at a real console.
// Keys that a terminal cannot send, or that must all arrive at once, are
// typed by console_keys, which runs the program at its console and writes
// key events there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "named_case.h"
#include "process.h"
#include "terminal.h"
#include "transcript.h"
#include "utf8.h"

using namespace testing_support;

namespace {

struct write_fault : named_case {
  run_options options;
};

class WriteFault : public ::testing::TestWithParam<write_fault> {};

// Output that was lost is reported in one line, with the system's reason,
// and the status says so.
TEST_P(WriteFault, IsReportedWithStatusOne) {
  auto r = run("1 a\n3\n4\n", GetParam().options);
  EXPECT_TRUE(r.exited(1)) << "wait status " << r.status;
  const std::string start = "stackmenu: standard output: ";
  EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
  EXPECT_GT(r.err.size(), start.size() + 1) << "no reason given";
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Output, WriteFault,
    ::testing::Values(write_fault{{"FullDisk"}, to_full_disk()},
                      write_fault{{"ClosedHandle"}, closed_stdout()},
                      // SIGPIPE at its default: Windows has none.
                      write_fault{{"BrokenPipe"}, without_reader(false)}),
    case_name());

// On a system whose messages are in another language, the reason is in
// that language, as UTF-8, as all the program's text is.
TEST(WriteFaultReason, IsInTheSystemsLanguageAsUtf8) {
  run_options o = to_full_disk();
  o.env = {"LC_ALL=de_DE.UTF-8"};
  auto r = run("1 a\n3\n4\n", o);
  EXPECT_TRUE(r.exited(1)) << "wait status " << r.status;
  bool non_ascii = false;
  const auto *p = reinterpret_cast<const unsigned char *>(r.err.data());
  for (std::size_t i = 0, n = r.err.size(); i < n;) {
    char32_t cp = 0;
    std::size_t len = utf8::decode(p + i, n - i, cp);
    ASSERT_GT(len, 0u) << "not UTF-8 at byte " << i << ": " << r.err;
    non_ascii = non_ascii || cp >= 0x80;
    i += len;
  }
  EXPECT_TRUE(non_ascii) << "the reason is not in German: " << r.err;
}

// The screen shows row 1 as text and stays so, the wait not answered.
::testing::AssertionResult holds(terminal &t, const std::string &row1) {
  if (!t.wait_for_row(1, row1))
    return ::testing::AssertionFailure() << "no listing:\n" << t.screen_text();
  if (t.wait_for([&] { return t.screen()[1] != row1; },
                 std::chrono::milliseconds(500)))
    return ::testing::AssertionFailure() << "the key wait did not wait:\n"
                                         << t.screen_text();
  return ::testing::AssertionSuccess();
}

// Types the first line at the menu and Enter once the console has echoed
// it, so that a console slow to start shows as such.
::testing::AssertionResult type_first_line(terminal &t,
                                           const std::string &text) {
  t.type(text);
  if (!t.wait_for_row(transcript::choice_row, transcript::choice_prompt + text))
    return ::testing::AssertionFailure() << "the line was not echoed:\n"
                                         << t.screen_text();
  t.type("\r");
  return ::testing::AssertionSuccess();
}

// The program at a terminal of UTF-8 text, for wine and tmux alike.
terminal console() {
  setenv("LC_ALL", "C.UTF-8", 1); // for tmux's own reading of the keys
  return terminal({}, {"LC_ALL=C.UTF-8"});
}

TEST(Console, MenuListingAndKeysThenExitLeavesModesAsFound) {
  terminal t = console();
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(type_first_line(t, "1 word"));
  ASSERT_TRUE(shows_menu(t));
  // A character outside the BMP comes as two key presses, one for each
  // half of its surrogate pair; had the second been left, the next choice
  // would not read as a number.
  const std::vector<std::vector<std::string>> key_presses = {
      {"Up"}, {"-l", "\xF0\x9F\x98\x80"}, {"F1"}, {"Escape"}};
  for (const auto &key : key_presses) {
    SCOPED_TRACE(::testing::PrintToString(key));
    t.type("3\r");
    ASSERT_TRUE(holds(t, "word"));
    EXPECT_EQ(t.screen()[0], "");
    t.keys(key);
    ASSERT_TRUE(shows_menu(t));
  }
  t.type("4\r");
  EXPECT_EQ(t.report(), testing_support::exited_cleanly);
  EXPECT_TRUE(blank(t));
}

// "3 1": the listing's key wait must not take the " 1" that is still waiting
// in the line already read; after the key, that 1 is the next choice.
TEST(Console, TypedAheadTextIsNotTakenByKeyWait) {
  terminal t = console();
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(type_first_line(t, "1 w"));
  ASSERT_TRUE(shows_menu(t));
  t.type("3 1\r");
  ASSERT_TRUE(holds(t, "w"));
  t.type("k");
  ASSERT_TRUE(t.wait_for_row(0, transcript::row(transcript::prompt)));
  EXPECT_EQ(t.cursor(),
            std::make_pair(static_cast<int>(transcript::prompt.size()), 0));
}

// Whole lines typed ahead of a key wait belong to the line reads: typed
// with "3", the exit choice is read after the key that answers the listing's
// wait, and it is not echoed on the listing.
TEST(Console, LinesTypedAheadAreReadAsLinesAndNeverAnswerAWait) {
  terminal t = console();
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(type_first_line(t, "1 w"));
  ASSERT_TRUE(shows_menu(t));
  t.type("3\r4\r");
  ASSERT_TRUE(holds(t, "w"));
  EXPECT_EQ(t.screen()[2], "");
  t.type("x");
  EXPECT_EQ(t.report(), testing_support::exited_cleanly);
}

// A word that ends in the first byte of a character, from a pipe, is listed
// with U+FFFD for that byte in its place before the wait, as nothing could
// complete the character any more. (wine gives a program whose standard
// input is a pipe no keys from the terminal, so the wait is left waiting.)
TEST(Console, CharacterCutShortAtTheEndOfAWriteIsShownWhereItStands) {
  setenv("LC_ALL", "C.UTF-8", 1);
  terminal t({"sh", "-c",
              std::string("printf '1 abc\\303\\n3\\n4\\n' | ") + program()},
             {"LC_ALL=C.UTF-8"});
  EXPECT_TRUE(holds(t, "abc\xEF\xBF\xBD"));
}

TEST(Console, NonAsciiWordIsListedAsTyped) {
  terminal t = console();
  ASSERT_TRUE(shows_menu(t));
  const std::string word = "gr\xC3\xBC\xC3\x9F\xE2\x82\xAC";
  ASSERT_TRUE(type_first_line(t, "1 " + word));
  ASSERT_TRUE(shows_menu(t));
  t.type("3\r");
  EXPECT_TRUE(holds(t, word));
}

// ---------------------------------------------------------------------------
// Lines typed ahead of a key wait, typed by console_keys
// ---------------------------------------------------------------------------

// Which prompt reads a line.
enum class reader { choice, word };

struct line {
  reader by;
  std::string keys; // as console_keys writes them: "ab{Left}c{Enter}"
};

// After "3" Enter at the menu: lines typed ahead of the listing's wait, the
// key that answers it, and lines typed after that key, which stand for
// typing that goes on while the wait is being answered.
struct typed_ahead : named_case {
  std::vector<line> lines;
  std::string key;
  bool key_at_wait; // typed once the wait holds the lines, else with them
  std::vector<line> after; // typed with the key at the wait
  // The listing that the last line asks for: "*" is a row as the console
  // makes it of the keys, the same whenever they are typed.
  std::vector<std::string> listing;
};

std::string row_is(int row, const std::string &text) {
  return "=" + std::to_string(row) + "=" + transcript::trimmed(text);
}

const std::string at_start =
                      row_is(transcript::choice_row, transcript::choice_prompt),
                  at_choice = row_is(0, transcript::rows(transcript::menu)[0]),
                  at_word = row_is(0, transcript::prompt),
                  cleared = row_is(0, "");

std::string keys_of(const std::vector<line> &lines) {
  std::string keys;
  for (const line &l : lines)
    keys += l.keys;
  return keys;
}

// The lines typed all at once ahead of the wait; the key with them, or at
// the wait once the wait has taken them out of the console's input.
std::vector<std::string> typed_ahead_steps(const typed_ahead &c) {
  std::string ahead = ">3{Enter}" + keys_of(c.lines);
  if (!c.key_at_wait)
    return {at_start, ahead + c.key};
  return {at_start, ahead, cleared, ".", ">" + c.key + keys_of(c.after)};
}

// The same keys, each line typed at the prompt that reads it.
std::vector<std::string> at_prompt_steps(const typed_ahead &c) {
  std::vector<std::string> steps = {at_start, ">3{Enter}", cleared,
                                    ">" + c.key};
  for (const std::vector<line> *lines : {&c.lines, &c.after})
    for (const line &l : *lines) {
      steps.push_back(l.by == reader::choice ? at_choice : at_word);
      steps.push_back(">" + l.keys);
    }
  return steps;
}

bool shows_listing(const std::vector<std::string> &screen,
                   const std::vector<std::string> &listing) {
  if (!screen[0].empty() || !screen[listing.size() + 1].empty())
    return false;
  for (std::size_t i = 0; i < listing.size(); ++i)
    if (listing[i] == "*" ? screen[i + 1].empty() : screen[i + 1] != listing[i])
      return false;
  return true;
}

// Runs the program under console_keys through steps, and gives the screen
// of the last listing once it has held; then ends the program with a key
// and the exit choice.
::testing::AssertionResult last_listing(const std::vector<std::string> &steps,
                                        const typed_ahead &c,
                                        std::vector<std::string> &screen) {
  setenv("LC_ALL", "C.UTF-8", 1);
  std::vector<std::string> command = {CONSOLE_KEYS_PATH};
  command.insert(command.end(), steps.begin(), steps.end());
  terminal t(command, {"LC_ALL=C.UTF-8"});
  if (!t.wait_for([&] { return shows_listing(t.screen(), c.listing); },
                  std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "no listing:\n" << t.screen_text();
  screen = t.screen();
  if (t.wait_for([&] { return t.screen() != screen; },
                 std::chrono::milliseconds(500)))
    return ::testing::AssertionFailure() << "the key wait did not wait:\n"
                                         << t.screen_text();
  t.type("k");
  if (::testing::AssertionResult menu = shows_menu(t); !menu)
    return menu;
  t.type("4\r");
  std::string report = t.report();
  if (report != testing_support::exited_cleanly)
    return ::testing::AssertionFailure() << "it ended so: " << report;
  return ::testing::AssertionSuccess();
}

class TypedAhead : public ::testing::TestWithParam<typed_ahead> {};

// Lines typed ahead of a key wait are edited by the console's own line
// editing at the prompt that reads them, as if typed there: the listing
// they make is the one that the same keys make typed at each prompt.
TEST_P(TypedAhead, IsEditedAsTypedAtThePrompt) {
  std::vector<std::string> ahead, at_prompt;
  ASSERT_TRUE(last_listing(at_prompt_steps(GetParam()), GetParam(), at_prompt));
  ASSERT_TRUE(last_listing(typed_ahead_steps(GetParam()), GetParam(), ahead));
  EXPECT_EQ(ahead, at_prompt);
}

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += static_cast<char>('a' + i % 26);
  return s;
}

const line push = {reader::choice, "1{Enter}"},
           list = {reader::choice, "3{Enter}"};
line word(const std::string &keys) {
  return {reader::word, keys + "{Enter}"};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, TypedAhead, ::testing::Values(
    typed_ahead{{"LineOfThreeHundredKeys"},
                {push, word(letters(300)), list}, "k", false, {},
                {letters(transcript::longest_word)}},
    // One key event that repeats its key 1,100 times: wine's console takes
    // it as one press, Windows' as 1,100; the line after it is read either
    // way.
    typed_ahead{{"KeyRepeatedInOneEvent"},
                {push, word("{1100*a}"), push, word("b"), list}, "k", false,
                {}, {"b", "*"}},
    typed_ahead{{"CursorEditing"},
                {push, word("ab{Left}c{Home}x{Delete}"), list}, "k", false,
                {}, {"xcb"}},
    // Esc: Windows' console erases the line, wine 8's types it. Up Up:
    // the line before last that the console read, "gij".
    typed_ahead{{"SeveralLines"},
                {push, word("abd{Backspace}c"), push, word("junk{Esc}def"),
                 push, word("ghi{Home}{Right}{Delete}{End}j"), push,
                 word("{Up}{Up}"), list},
                "k", false, {}, {"gij", "gij", "*", "abc"}},
    // What is typed after the key goes to the line reads after the lines
    // typed ahead of it.
    typed_ahead{{"LinesAheadOfAWaitThenAKeyAtIt"},
                {push, word("ab{Left}c")}, "k", true, {push, word("d"), list},
                {"d", "acb"}}),
    case_name());
// clang-format on

} // namespace
