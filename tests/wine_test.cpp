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
// key that answers it, and lines typed after that key, once it has been
// taken alone (else they would be one burst with it, and input).
struct typed_ahead : named_case {
  std::vector<line> lines;
  std::string key;
  bool key_at_wait; // typed once the wait holds the lines, else with them
  std::vector<line> after; // typed after the key at the wait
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
// the wait once the wait has taken them out of the console's input. What
// is typed after the key comes once the menu is back and has read the
// lines typed ahead.
std::vector<std::string> typed_ahead_steps(const typed_ahead &c) {
  std::string ahead = ">3{Enter}" + keys_of(c.lines);
  if (!c.key_at_wait)
    return {at_start, ahead + c.key};
  std::vector<std::string> steps = {at_start, ahead, cleared, ".", ">" + c.key};
  if (!c.after.empty())
    steps.insert(steps.end(), {at_choice, ".", ">" + keys_of(c.after)});
  return steps;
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
                                        const std::vector<std::string> &listing,
                                        std::vector<std::string> &screen) {
  setenv("LC_ALL", "C.UTF-8", 1);
  std::vector<std::string> command = {CONSOLE_KEYS_PATH};
  command.insert(command.end(), steps.begin(), steps.end());
  terminal t(command, {"LC_ALL=C.UTF-8"});
  if (!t.wait_for([&] { return shows_listing(t.screen(), listing); },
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
  const typed_ahead &c = GetParam();
  ASSERT_TRUE(last_listing(at_prompt_steps(c), c.listing, at_prompt));
  ASSERT_TRUE(last_listing(typed_ahead_steps(c), c.listing, ahead));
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
                {push, word(letters(300)), list}, "k", true, {},
                {letters(transcript::longest_word)}},
    // One key event that repeats its key 1,100 times: wine's console takes
    // it as one press, Windows' as 1,100; the line after it is read either
    // way.
    typed_ahead{{"KeyRepeatedInOneEvent"},
                {push, word("{1100*a}"), push, word("b"), list}, "k", true,
                {}, {"b", "*"}},
    typed_ahead{{"CursorEditing"},
                {push, word("ab{Left}c{Home}x{Delete}"), list}, "k", true,
                {}, {"xcb"}},
    // Esc: Windows' console erases the line, wine 8's types it. Up Up:
    // the line before last that the console read, "gij".
    typed_ahead{{"SeveralLines"},
                {push, word("abd{Backspace}c"), push, word("junk{Esc}def"),
                 push, word("ghi{Home}{Right}{Delete}{End}j"), push,
                 word("{Up}{Up}"), list},
                "k", true, {}, {"gij", "gij", "*", "abc"}},
    // What is typed after the key goes to the line reads after the lines
    // typed ahead of it.
    typed_ahead{{"LinesAheadOfAWaitThenAKeyAtIt"},
                {push, word("ab{Left}c")}, "k", true, {push, word("d"), list},
                {"d", "acb"}}),
    case_name());
// clang-format on

// ---------------------------------------------------------------------------
// Typing at a key wait, typed by console_keys
// ---------------------------------------------------------------------------

// The listing of "w", its wait holding: where the keys below are typed.
const std::vector<std::string> at_listing_of_w = {
    at_start, ">1 w{Enter}3{Enter}", row_is(1, "w"), "."};

struct pasted_at_wait : named_case {
  std::vector<std::string> writes;  // each in one WriteConsoleInputW, in turn
  std::vector<std::string> listing; // that the paste asks for
};

class PastedAtTheWait : public ::testing::TestWithParam<pasted_at_wait> {};

// A paste made at a key wait answers it, and the whole of it, its first
// key included, is read as typed at the prompts that follow: every word of
// it is listed.
TEST_P(PastedAtTheWait, IsReadWholeAtThePromptsThatFollow) {
  std::vector<std::string> steps = at_listing_of_w, screen;
  for (const std::string &w : GetParam().writes)
    steps.push_back(">" + w);
  EXPECT_TRUE(last_listing(steps, GetParam().listing, screen));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, PastedAtTheWait, ::testing::Values(
    pasted_at_wait{{"ThreeLines"}, {"1 a{Enter}1 b{Enter}3{Enter}"},
                   {"b", "a", "w"}},
    // Two pieces, the second within the first's burst or after it.
    pasted_at_wait{{"InTwoPieces"}, {"1 a{Enter}1 b", "{Enter}3{Enter}"},
                   {"b", "a", "w"}},
    // 6,000 events: more than the console hands over in one read.
    pasted_at_wait{{"LineOfThreeThousandKeys"},
                   {"1 " + letters(3000) + "{Enter}3{Enter}"},
                   {letters(transcript::longest_word), "w"}},
    pasted_at_wait{{"LinesWithEditingKeys"},
                   {"1 ab{Left}c{Enter}1 x{Backspace}y{Enter}3{Enter}"},
                   {"y", "acb", "w"}}),
    case_name());
// clang-format on

struct keys_at_wait : named_case {
  std::string keys;   // typed at the wait in one WriteConsoleInputW
  std::string prompt; // the menu's prompt row once the wait is answered
  std::string then;   // typed there then, to push z and list
};

class KeysAtTheWait : public ::testing::TestWithParam<keys_at_wait> {};

// A key pressed alone answers the wait and is used up: the menu's prompt
// shows nothing of it, and what is typed there next is read alone. Keys
// that come at once are input, shown there and edited by what follows.
TEST_P(KeysAtTheWait, AnswerItAndAreUsedUpOrKeptWhole) {
  const keys_at_wait &c = GetParam();
  std::vector<std::string> steps = at_listing_of_w, screen;
  steps.insert(
      steps.end(),
      {">" + c.keys, row_is(transcript::choice_row, c.prompt), ">" + c.then});
  EXPECT_TRUE(last_listing(steps, {"z", "w"}, screen));
}

const std::string choice_prompt = transcript::choice_prompt,
                  push_z = "1 z{Enter}3{Enter}";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, KeysAtTheWait, ::testing::Values(
    keys_at_wait{{"KeyAlone"}, "k", choice_prompt, push_z},
    keys_at_wait{{"ArrowAlone"}, "{Left}", choice_prompt, push_z},
    // Keys that only modify others count for nothing.
    keys_at_wait{{"KeyAmongModifiers"}, "{Shift}k{Ctrl}", choice_prompt,
                 push_z},
    // Two presses, one for each half of its surrogate pair: one key.
    keys_at_wait{{"KeyOutsideTheBmpAlone"}, "\xF0\x9F\x98\x80", choice_prompt,
                 push_z},
    keys_at_wait{{"TwoKeysAtOnce"}, "ab", choice_prompt + "ab",
                 "{Backspace}{Backspace}" + push_z},
    keys_at_wait{{"KeysWithAnEditingKeyAtOnce"}, "x{Left}y",
                 choice_prompt + "yx", "{Enter}" + push_z}),
    case_name());
// clang-format on

// The program's standard input is a script, its screen the console: the
// script's choices, typed ahead or at the waits, and what the shell finds
// in the console's input once the program has ended.
struct beside_script : named_case {
  std::string script;        // "\n" for a line feed, as console_keys takes it
  std::string ahead;         // typed ahead of the program's start
  std::string at_first_wait; // typed at its first wait, at once
  std::vector<std::string> holding; // the listing that waits, if any
  std::string left;                 // left for the shell
};

class BesideAScript : public ::testing::TestWithParam<beside_script> {};

// Whole lines typed at the console are the shell's: left whole, and no
// wait waits. Keys without Enter are keys, one for each wait.
TEST_P(BesideAScript, LinesAreTheShellsAndKeysAnswerAWaitEach) {
  const beside_script &c = GetParam();
  setenv("LC_ALL", "C.UTF-8", 1);
  std::vector<std::string> command = {CONSOLE_KEYS_PATH, "<" + c.script};
  if (!c.ahead.empty())
    command.push_back(">" + c.ahead);
  command.push_back("!");
  if (!c.at_first_wait.empty())
    command.insert(command.end(), {row_is(1, "a"), ".", ">" + c.at_first_wait});
  command.push_back("?");
  terminal t(command, {"LC_ALL=C.UTF-8"});
  if (!c.holding.empty()) {
    ASSERT_TRUE(t.wait_for([&] { return shows_listing(t.screen(), c.holding); },
                           std::chrono::seconds(30)))
        << t.screen_text();
    ASSERT_TRUE(holds(t, c.holding[0]));
    t.type("k");
  }
  const std::string left = "left:[" + c.left + "]";
  EXPECT_TRUE(t.wait_for(
      [&] { return t.screen_text().find(left) != std::string::npos; },
      std::chrono::seconds(30)))
      << t.screen_text();
  EXPECT_EQ(t.report(), testing_support::exited_cleanly);
}

const std::string one_wait = "1 a\\n3\\n4\\n",
                  four_waits = "1 a\\n3\\n3\\n3\\n3\\n4\\n",
                  three_listings = "1 a\\n3\\n1 b\\n3\\n1 c\\n3\\n4\\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, BesideAScript, ::testing::Values(
    beside_script{{"LineTypedAheadOfOneWait"}, one_wait, "dir{Enter}", "",
                  {}, "dir{Enter}"},
    beside_script{{"LineTypedAheadOfFourWaits"}, four_waits, "dir{Enter}", "",
                  {}, "dir{Enter}"},
    beside_script{{"LinesAndTextAfterThemTypedAhead"}, four_waits,
                  "dir{Enter}cls{Enter}ab", "", {}, "dir{Enter}cls{Enter}ab"},
    beside_script{{"KeysTypedAhead"}, three_listings, "xy", "",
                  {"c", "b", "a"}, ""},
    beside_script{{"KeysAtTheFirstWaitAtOnce"}, three_listings, "", "xy",
                  {"c", "b", "a"}, ""},
    // Typed at a wait, Enter is a key like any other.
    beside_script{{"LinePastedAtTheFirstWait"}, three_listings, "", "xy{Enter}",
                  {}, ""}),
    case_name());
// clang-format on

} // namespace
