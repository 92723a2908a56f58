// The program at a real terminal: what stands on the rendered screen, where
// the cursor is, what the key waits take, and the terminal's modes on every
// way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "locales.h"
#include "named_case.h"
#include "process.h"
#include "terminal.h"
#include "transcript.h"
#include "without_memory.h"

using testing_support::blank;
using testing_support::case_name;
using testing_support::continued_after_stop;
using testing_support::exited_cleanly;
using testing_support::named_case;
using testing_support::parent_report;
using testing_support::repainted_after_stop;
using testing_support::shows_again;
using testing_support::shows_menu;
using testing_support::shows_menu_after;
using testing_support::terminal;
using testing_support::waits_for_key;
using testing_support::waits_for_key_after;
using transcript::row;

namespace {

// After a key at a wait: the next choice typed is read alone (3 lists
// again, and waits), as it would not be had a byte of the key been left
// over; then a key, and the exit with the terminal as it was found.
::testing::AssertionResult lists_again_then_exits(terminal &t) {
  t.type("3\n");
  if (!waits_for_key(t))
    return ::testing::AssertionFailure() << "a byte of the key was left";
  t.type("x");
  if (!shows_menu(t))
    return ::testing::AssertionFailure() << "no menu after the listing";
  t.type("4\n");
  std::string report = t.report();
  if (report != exited_cleanly)
    return ::testing::AssertionFailure() << report;
  return ::testing::AssertionSuccess();
}

TEST(Terminal, MenuStandsOnTheScreenWithCursorAfterPrompt) {
  terminal t;
  EXPECT_TRUE(shows_menu(t));
  t.type("4\n");
  EXPECT_TRUE(blank(t));
}

TEST(Terminal, ListingIsHeldUntilAKeyThenMenuOnClearedScreen) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(shows_menu_after(t, "1\nalpha\n"));
  ASSERT_TRUE(shows_menu_after(t, "1\nbeta\n"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  auto rows = t.screen();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "beta");
  EXPECT_EQ(rows[2], "alpha");
  EXPECT_EQ(rows[3], "");
  // Still held: the wait has not been satisfied by anything but a key.
  EXPECT_TRUE(t.single_key_mode());
  EXPECT_EQ(t.screen()[1], "beta");
  EXPECT_TRUE(shows_menu_after(t, "x"));
}

TEST(Terminal, PopMessagesWaitForAKey) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "2\n"));
  EXPECT_EQ(t.screen()[0], transcript::underflow);
  ASSERT_TRUE(shows_menu_after(t, " "));
  ASSERT_TRUE(shows_menu_after(t, "1 a\n"));
  ASSERT_TRUE(waits_for_key_after(t, "2\n"));
  EXPECT_EQ(t.screen()[0], transcript::popped);
  EXPECT_TRUE(shows_menu_after(t, "q"));
}

// "3 1": the listing's key wait must not take the " 1" that is still waiting
// in the line already read; after the key, that 1 is the next choice.
TEST(Terminal, TypedAheadTextIsNotTakenByKeyWait) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "3 1\n"));
  EXPECT_EQ(t.screen()[0], "");
  t.type("k");
  ASSERT_TRUE(t.wait_for_row(0, row(transcript::prompt)));
  EXPECT_EQ(t.cursor(),
            std::make_pair(static_cast<int>(transcript::prompt.size()), 0));
}

// Whole lines typed ahead of a key wait (typed quickly, or pasted) belong to
// the line reads, as they do when the program reads them through a pipe:
// "1 foo 3 1 bar 2" lists foo, then pushes bar and pops it. Each wait takes
// a key of its own.
TEST(TypedAhead, WholeLinesAreReadAsLinesAndNeverAnswerAWait) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "1\nfoo\n3\n1\nbar\n2\n"));
  EXPECT_TRUE(t.wait_for_row(1, "foo")) << t.screen_text();
  t.type("x");
  ASSERT_TRUE(t.wait_for_row(0, transcript::popped)) << t.screen_text();
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(shows_menu_after(t, "x"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  EXPECT_EQ(t.screen()[1], "foo");
  EXPECT_EQ(t.screen()[2], "");
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// What follows the listing's line, typed ahead: the exit choice, or the end
// of the input, is read after the key that answers the wait; a key typed
// ahead without Enter answers the wait itself.
TEST(TypedAhead, WhatComesAfterTheWaitsLine) {
  for (const char *after : {"4\n", "\x04"}) {
    SCOPED_TRACE(after);
    terminal t;
    ASSERT_TRUE(shows_menu(t));
    ASSERT_TRUE(waits_for_key_after(t, std::string("3\n") + after));
    EXPECT_FALSE(t.wait_for([&] { return !t.single_key_mode(); },
                            std::chrono::milliseconds(300)))
        << "the typed-ahead line answered the wait";
    t.type("x");
    EXPECT_EQ(t.report(), exited_cleanly);
  }
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(shows_menu_after(t, "3\nx"));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// One key is one key: after each of these at a key wait, the next choice
// typed is read alone (3 lists again); had a byte of the key been left
// over, the choice would not read as a number.
TEST(Terminal, WholeKeyIsConsumedAtKeyWait) {
  const std::vector<std::vector<std::string>> key_presses = {
      {"Up"},
      {"F5"},
      {"PageDown"},
      {"Escape"},
      {"M-x"},
      {"-l", "\xC3\xA9"},
      {"-l", "\xE2\x82\xAC"},
      {"-l", "\x1b\x1b[A"},   // Alt+Up, rxvt-style
      {"-l", "\x1b\x1b[11~"}, // Alt+F1, rxvt-style
      {"-l", "\x1b\x1b"},     // Alt+Esc
      {"-l", "\x1bO2P"},      // Shift+F1 in SS3 form
      {"-l", "\x1bO1;2P"},
      {"-H", "9b", "41"},             // 8-bit CSI: Up
      {"-H", "9b", "31", "35", "7e"}, // 8-bit CSI: F5
      {"-H", "8f", "50"},             // 8-bit SS3: F1
      {"C-s"},                        // not taken by flow control
      {"C-q"},
  };
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  for (const auto &key : key_presses) {
    SCOPED_TRACE(::testing::PrintToString(key));
    ASSERT_TRUE(waits_for_key_after(t, "3\n"));
    t.keys(key);
    ASSERT_TRUE(shows_menu(t));
  }
  EXPECT_TRUE(lists_again_then_exits(t)); // flow control among the modes
}

// A key of several bytes in a charset that is not UTF-8 is taken whole, by
// the locale's own rule: the next choice typed lists again.
TEST(Charset, KeyOfAMultibyteCharsetIsTakenWhole) {
  const std::string &path = testing_support::euc_jp_path();
  if (path.empty())
    GTEST_SKIP() << testing_support::why_not_made(
        testing_support::euc_jp_locale);
  terminal t({}, {"LOCPATH=" + path, "LC_ALL=" + testing_support::euc_jp});
  ASSERT_TRUE(shows_menu(t));
  for (const std::vector<std::string> &key :
       {std::vector<std::string>{"-H", "a4", "a2"},          // a kana
        std::vector<std::string>{"-H", "8f", "b0", "a1"}}) { // from SS3
    SCOPED_TRACE(::testing::PrintToString(key));
    ASSERT_TRUE(waits_for_key_after(t, "3\n"));
    t.keys(key);
    ASSERT_TRUE(shows_menu(t));
  }
  EXPECT_TRUE(lists_again_then_exits(t));
}

// A UTF-8 locale that is named but not installed still makes the terminal
// a UTF-8 one: a word is shown as its letters (no byte of it taken for a
// C1 control), and a key of several bytes is one key.
TEST(Charset, UninstalledUtf8LocaleIsTakenByItsName) {
  terminal t({}, {"LC_ALL=xx_XX.UTF-8"}, {80, 24, true, nullptr});
  ASSERT_TRUE(shows_menu(t));
  const std::string word = "\xC4\x81\xC4\x9B"; // two letters, 81 and 9B inside
  ASSERT_TRUE(shows_menu_after(t, "1 " + word + "\n"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  EXPECT_EQ(t.screen()[1], word);
  t.keys({"-l", "\xC3\xA9"});
  ASSERT_TRUE(shows_menu(t));
  EXPECT_TRUE(lists_again_then_exits(t));
}

TEST(Terminal, ControlCharactersInElementsAreShownAsCarets) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  std::string title = t.title();
  // Ctrl-V makes the terminal take the DEL as a character, not an erase.
  for (const char *element :
       {"\x1b]2;pwned\x07", "\x1b[31;7mred", "\x1b[2J\x16\x7f"}) {
    ASSERT_TRUE(shows_menu_after(t, std::string("1\n") + element + "\n"));
  }
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  auto rows = t.screen();
  EXPECT_EQ(rows[1], "^[[2J^?");
  EXPECT_EQ(rows[2], "^[[31;7mred");
  EXPECT_EQ(rows[3], "^[]2;pwned^G");
  EXPECT_EQ(t.title(), title);
  EXPECT_EQ(t.screen_with_attributes().find("\x1b["), std::string::npos)
      << "colours or attributes changed";
  EXPECT_TRUE(shows_menu_after(t, "x"));
}

TEST(Terminal, ExitAndEndOfInputLeaveBlankScreenAndModesAsFound) {
  for (const char *way_out : {"4\n", "\x04"}) {
    SCOPED_TRACE(way_out);
    terminal t;
    ASSERT_TRUE(shows_menu(t));
    ASSERT_TRUE(waits_for_key_after(t, "3\n"));
    ASSERT_TRUE(shows_menu_after(t, "x"));
    t.type(way_out);
    EXPECT_EQ(t.report(), exited_cleanly);
    EXPECT_TRUE(blank(t));
  }
}

struct deadly : named_case {
  int sig;
  const char *key; // typed at the keyboard, or sent with kill when null
};

class TerminatingSignal : public ::testing::TestWithParam<deadly> {};

// Every signal that ends the program by default, sent during a key wait:
// the terminal is put back first, then the program ends by that signal.
TEST_P(TerminatingSignal, AtKeyWaitRestoresModesAndKills) {
  const deadly &d = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  t.press_or_send(d.key, d.sig);
  EXPECT_EQ(t.report(), parent_report("signal " + std::to_string(d.sig)));
}

// clang-format off
const deadly deadly_signals[] = {
    {{"CtrlC"}, SIGINT, "C-c"},    {{"CtrlBackslash"}, SIGQUIT, "C-\\"},
    {{"SIGINT"}, SIGINT, nullptr}, {{"SIGTERM"}, SIGTERM, nullptr},
    {{"SIGHUP"}, SIGHUP, nullptr}, {{"SIGQUIT"}, SIGQUIT, nullptr},
    {{"SIGUSR1"}, SIGUSR1, nullptr}, {{"SIGUSR2"}, SIGUSR2, nullptr},
    {{"SIGALRM"}, SIGALRM, nullptr}, {{"SIGVTALRM"}, SIGVTALRM, nullptr},
    {{"SIGPROF"}, SIGPROF, nullptr}, {{"SIGXCPU"}, SIGXCPU, nullptr},
    {{"SIGXFSZ"}, SIGXFSZ, nullptr}, {{"SIGPIPE"}, SIGPIPE, nullptr},
    {{"SIGABRT"}, SIGABRT, nullptr}, {{"SIGSEGV"}, SIGSEGV, nullptr},
    {{"SIGBUS"}, SIGBUS, nullptr},   {{"SIGFPE"}, SIGFPE, nullptr},
    {{"SIGILL"}, SIGILL, nullptr},   {{"SIGTRAP"}, SIGTRAP, nullptr},
    {{"SIGSYS"}, SIGSYS, nullptr},   {{"SIGIO"}, SIGIO, nullptr},
    {{"SIGPWR"}, SIGPWR, nullptr},   {{"SIGSTKFLT"}, SIGSTKFLT, nullptr},
    {{"SIGRTMIN"}, SIGRTMIN, nullptr}, {{"SIGRTMAX"}, SIGRTMAX, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminal, TerminatingSignal,
                         ::testing::ValuesIn(deadly_signals), case_name());

struct stop : named_case {
  int sig;
  const char *key;         // typed at the keyboard, or sent with kill
  bool stopped_modes_same; // whether the program could put them back
  int elements;            // how many are listed when the stop comes
};

class StopAtKeyWait : public ::testing::TestWithParam<stop> {};

// Pushes e0 to e(n-1) and lists them; returns once the listing stands on
// the screen and waits for a key.
::testing::AssertionResult lists_pushed(terminal &t, int n) {
  std::string pushes;
  for (int i = 0; i < n; ++i)
    pushes += "1 e" + std::to_string(i) + "\n";
  t.type(pushes);
  if (!shows_menu(t))
    return ::testing::AssertionFailure() << "no menu after the pushes";
  t.type("3\n");
  // The oldest comes last: on the row below the empty first one and the
  // newer ones, or on the last row once the listing has scrolled.
  int last = n < 23 ? n : 23;
  if (!waits_for_key(t) || !t.wait_for_row(last, "e0"))
    return ::testing::AssertionFailure() << "no listing:\n" << t.screen_text();
  return ::testing::AssertionSuccess();
}

// A stop of any kind at a key wait, then the continue that a shell's fg
// sends. The parent, as a shell does, puts its own modes back while the job
// is stopped and writes over the screen; on the continue the wait goes on
// in single-key mode, with the screen as it was before the stop: a listing
// longer than the screen shows its last screenful again.
TEST_P(StopAtKeyWait, RestoresModesThenWaitGoesOnRepainted) {
  const stop &s = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(lists_pushed(t, s.elements));
  EXPECT_TRUE(repainted_after_stop(t, s.key, s.sig));
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), parent_report("exit 0", 1, true, s.stopped_modes_same));
}

// SIGSTOP cannot be caught, so the terminal stays in single-key mode while
// the program is stopped; the shell's modes replace it until the continue.
const stop stops[] = {
    {{"CtrlZ"}, SIGTSTP, "C-z", true, 2},
    {{"SIGTSTP"}, SIGTSTP, nullptr, true, 2},
    {{"SIGTTIN"}, SIGTTIN, nullptr, true, 2},
    {{"SIGTTOU"}, SIGTTOU, nullptr, true, 2},
    {{"SIGSTOP"}, SIGSTOP, nullptr, false, 2},
    {{"SIGSTOPAtLongListing"}, SIGSTOP, nullptr, false, 40},
};

INSTANTIATE_TEST_SUITE_P(Terminal, StopAtKeyWait, ::testing::ValuesIn(stops),
                         case_name());

// On a narrow terminal, the repaint counts columns as the terminal does: a
// combining mark takes none, a wide character two (and wraps to the next
// row when it does not fit), so that the screenful it writes again is the
// screen that was there.
TEST(Repaint, CountsColumnsAsTheTerminalDoes) {
  std::string combining, wide;
  for (int i = 0; i < 6; ++i) {
    combining += "e\xCC\x81"; // e and COMBINING ACUTE ACCENT: 1 column
    wide += "\xE5\xA5\xBD";   // a CJK ideograph: 2 columns
  }
  terminal t({}, {}, {10, 8, true, nullptr});
  std::string typed;
  for (int i = 0; i < 6; ++i)
    typed += "1 " + (i % 2 == 0 ? combining : wide) + "\n";
  ASSERT_TRUE(waits_for_key_after(t, typed + "3\n"));
  // The listing ends with the oldest element, on the last row.
  ASSERT_TRUE(t.wait_for_row(7, combining)) << t.screen_text();
  EXPECT_TRUE(repainted_after_stop(t, nullptr, SIGSTOP));
}

// A repaint draws what the program wrote since the clear, and nothing of
// what the terminal echoed of the lines typed: after a push that found no
// memory, the element prompt and the message on one row, whether the word
// was typed at the prompt (the screen showed it there, with the message on
// the row below) or typed ahead at the menu (its echo was cleared).
TEST(Repaint, DrawsTheProgramsOwnTextWithoutWhatWasEchoed) {
#ifdef STACKMENU_SANITIZED
  GTEST_SKIP() << "the sanitizers' own allocator cannot be made to fail";
#endif
  std::vector<std::string> drawn(24);
  drawn[0] = transcript::prompt + transcript::no_memory;
  const std::pair<int, int> after(static_cast<int>(drawn[0].size()), 0);
  for (bool at_the_prompt : {true, false}) {
    SCOPED_TRACE(at_the_prompt ? "typed at the prompt" : "typed ahead");
    terminal t({}, testing_support::without_memory());
    ASSERT_TRUE(shows_menu(t));
    if (at_the_prompt) {
      t.type("1\n");
      ASSERT_TRUE(t.wait_for_row(0, row(transcript::prompt)));
      ASSERT_TRUE(waits_for_key_after(t, "word\n"));
      ASSERT_TRUE(t.wait_for_row(1, transcript::no_memory));
    } else {
      ASSERT_TRUE(waits_for_key_after(t, "1\nfoo\n"));
      ASSERT_TRUE(t.wait_for_row(0, drawn[0]));
    }
    ASSERT_TRUE(continued_after_stop(t, nullptr, SIGTSTP));
    EXPECT_TRUE(shows_again(t, drawn, after));
    ASSERT_TRUE(shows_menu_after(t, "x"));
    t.type("4\n");
    EXPECT_EQ(t.report(), parent_report("exit 0", 1));
  }
}

// At one column a wide character fits on no row: the terminal leaves it at
// the start of its row, where the next one is drawn over it. The repaint
// lays the listing out the same way.
TEST(Repaint, WideCharactersAtOneColumn) {
  const std::string wide = "\xE5\xA5\xBD"; // a CJK ideograph
  terminal t({}, {}, {1, 8, true, nullptr});
  std::string typed;
  for (int i = 0; i < 10; ++i)
    typed += "1\n" + wide + wide + "\n";
  ASSERT_TRUE(waits_for_key_after(t, typed + "3\n"));
  ASSERT_TRUE(t.wait_for([&] {
    auto rows = t.screen();
    return std::count(rows.begin(), rows.end(), wide) == 8;
  })) << t.screen_text();
  EXPECT_TRUE(repainted_after_stop(t, nullptr, SIGSTOP));
}

// After a stop at the wait of a listing many screens long, the repaint
// writes its last screenful only: the terminal's scrollback grows by the
// screen that the clear pushed into it (tmux keeps a cleared screen there)
// and by the parent's few lines, not by the whole listing again.
TEST(Repaint, WritesOneScreenfulAfterAListingOfManyScreens) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(lists_pushed(t, 200));
  int scrolled = t.history();
  ASSERT_TRUE(repainted_after_stop(t, nullptr, SIGTSTP));
  EXPECT_LE(t.history() - scrolled, 24 + 8);
  ASSERT_TRUE(shows_menu_after(t, "x"));
}

// Started with no shell to watch it (as a terminal emulator or multiplexer
// starts a program), the program's group is orphaned and the system never
// stops it: after Ctrl-Z or a sent SIGTSTP at a key wait, the wait goes on
// in single-key mode, and one key answers it.
TEST(NoShell, StopThatNeverComesLeavesTheWaitInSingleKeyMode) {
  for (const char *key : {"C-z", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(key != nullptr ? key : "SIGTSTP");
    terminal t({}, {}, {80, 24, false, "--no-job-control"});
    ASSERT_TRUE(shows_menu(t));
    ASSERT_TRUE(lists_pushed(t, 2));
    auto before = t.screen();
    t.press_or_send(key, SIGTSTP);
    // Modes put back for a stop that never came would stay so. They are
    // put back for a moment as the stop is tried, so what is checked is
    // that the wait is in single-key mode once that moment is past.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(t.wait_for([&] { return t.single_key_mode(); },
                           std::chrono::milliseconds(1000)));
    EXPECT_EQ(t.screen(), before);
    ASSERT_TRUE(shows_menu_after(t, "x"));
    t.type("4\n");
    EXPECT_EQ(t.report(), exited_cleanly);
  }
}

// Begun in the background, as `printf ... | stackmenu &` begins it, a key
// wait leaves the terminal alone and stops the whole job, as any access to
// the terminal from the background does; continued there (bg), it stops
// again; once the shell continues it in the foreground (fg), it waits in
// single-key mode with the listing repainted.
TEST(Background, KeyWaitStopsTheJobUntilItIsInTheForeground) {
  std::string script =
      std::string("printf '1 e0\\n3\\n' | ") + testing_support::program();
  terminal t({"sh", "-c", script}, {}, {80, 24, false, "--background"});
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 2; }))
      << "the job did not stop twice:\n"
      << t.screen_text();
  ASSERT_TRUE(waits_for_key(t));
  std::vector<std::string> listing(24);
  listing[1] = "e0";
  EXPECT_TRUE(t.wait_for([&] { return t.screen() == listing; }))
      << "not repainted as it was:\n"
      << t.screen_text();
  t.type("x");
  EXPECT_EQ(t.report(), parent_report("exit 0", 2));
}

// Run by timeout, which starts it in a group of its own and is not stopped
// with it, the program waits stopped at its key wait, in the background;
// the signal with which timeout ends it still ends it there.
TEST(Background, SignalEndsTheProgramWaitingToBeInTheForeground) {
  std::string script = std::string("printf '3\\n' | timeout 1 ") +
                       testing_support::program() + "; echo status=$?";
  terminal t({"sh", "-c", script});
  EXPECT_TRUE(t.wait_for_screen("status=124")) << t.screen_text();
  EXPECT_EQ(t.report(), exited_cleanly);
}

// Run by setsid from a shell, the program has no controlling terminal
// although its standard streams are the shell's terminal: that terminal is
// not the program's to take, and the key waits do not wait on it.
TEST(NotItsOwnTerminal, KeyWaitsDoNotWait) {
  terminal t({"setsid", "-w", testing_support::program()});
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(shows_menu_after(t, "1 a\n"));
  t.type("3\n");
  ASSERT_TRUE(shows_menu(t)) << "the listing waited";
  EXPECT_FALSE(t.single_key_mode());
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// The screen is another terminal, which goes away while the program is
// stopped at a key wait: the repaint after the continue cannot be written,
// and the program ends with a message and status 1, after it has put the
// modes of the terminal it waits on back as they were.
TEST(ErrorInKeyWait, ExitPutsTheModesBackFirst) {
  int screen = -1, screen_slave = -1;
  ASSERT_EQ(openpty(&screen, &screen_slave, nullptr, nullptr, nullptr), 0);
  // Held by no other process (tmux among them), so that closing it here
  // hangs the terminal up.
  fcntl(screen, F_SETFD, FD_CLOEXEC);
  fcntl(screen_slave, F_SETFD, FD_CLOEXEC);
  std::string path = ttyname(screen_slave);
  terminal t({"sh", "-c",
              std::string("exec ") + testing_support::program() + " >" + path});
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  close(screen_slave);
  close(screen); // the screen's terminal hangs up
  kill(t.job(), SIGTSTP);
  EXPECT_EQ(t.report(), parent_report("exit 1", 1));
  EXPECT_TRUE(t.wait_for_screen("stackmenu: standard output: "))
      << t.screen_text();
}

// Left in a non-canonical mode whose reads return at once with nothing
// (MIN 0, as a program that crashed may leave it), the terminal still has
// the program wait for what is typed; nothing typed is not the end of the
// input.
TEST(Terminal, LeftWithMinZeroTheProgramStillWaitsForInput) {
  terminal t({"sh", "-c",
              std::string("stty -icanon min 0 && exec ") +
                  testing_support::program()});
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(shows_menu_after(t, "1 a\n"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  EXPECT_EQ(t.screen()[1], "a");
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  // Changed by stty before the program started, and left so by it.
  EXPECT_EQ(t.report(), parent_report("exit 0", 0, false));
}

// Started with descriptors 3 to 1100 taken, the program opens its terminal
// for the key wait at 1101, past what an fd_set holds: the wait still waits
// for a key, and the terminal is left as it was.
TEST(ManyDescriptors, KeyWaitOnADescriptorPastOneThousand) {
  std::string script = "ulimit -n 2048 && for fd in $(seq 3 1100); do "
                       "eval \"exec $fd</dev/null\"; done && "
                       "printf '1 a\\n3\\n4\\n' | " +
                       std::string(testing_support::program());
  terminal t({"bash", "-c", script});
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(t.wait_for_row(1, "a")) << t.screen_text();
  EXPECT_FALSE(t.wait_for([&] { return !t.single_key_mode(); },
                          std::chrono::milliseconds(300)))
      << "the wait did not wait";
  t.type("x");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// A test killed as a timeout kills it, which runs no destructor, leaves
// nothing running: its terminal's watch ends the tmux server, and the
// program in its pane with it.
TEST(Fixture, ATestKilledOnATimeoutLeavesNothingRunning) {
  int said[2];
  ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
  pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(said[0]);
    terminal t;
    std::string started = t.socket() + "\n" + std::to_string(t.job()) + "\n";
    if (shows_menu(t) && write(said[1], started.data(), started.size()) < 0)
      _exit(1);
    close(said[1]);
    pause();
    _exit(0);
  }
  close(said[1]);
  std::string started;
  char buf[512];
  for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;)
    started.append(buf, static_cast<std::size_t>(n));
  close(said[0]);
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  std::istringstream lines(started);
  std::string socket;
  int job = 0;
  lines >> socket >> job;
  ASSERT_GT(job, 0) << "the terminal did not start";
  auto server_runs = [&] {
    return testing_support::run_command({"tmux", "-S", socket, "has-session"})
        .exited(0);
  };
  auto within_seconds = [](const std::function<bool()> &gone) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gone() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return gone();
  };
  EXPECT_TRUE(within_seconds([&] { return !server_runs(); }))
      << "the tmux server still runs";
  EXPECT_TRUE(within_seconds([&] { return kill(job, 0) != 0; }))
      << "the program still runs";
  testing_support::run_command({"tmux", "-S", socket, "kill-server"});
}

// Input from a pipe, screen on the terminal: each key wait still waits for
// a key typed at the terminal.
TEST(Terminal, PipedInputStillWaitsForKeysAtTheTerminal) {
  std::string script = std::string("printf '1\\nalpha\\n3\\n4\\n' | ") +
                       testing_support::program();
  terminal t({"sh", "-c", script});
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_EQ(t.screen()[1], "alpha");
  t.type("x");
  EXPECT_EQ(t.report(), exited_cleanly);
  EXPECT_TRUE(blank(t));
}

} // namespace
