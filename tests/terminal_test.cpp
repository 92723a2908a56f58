// The program at a real terminal: what stands on the rendered screen, where
// the cursor is, what the key waits take, and the terminal's modes on every
// way out.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "process.h"
#include "terminal.h"

using testing_support::blank;
using testing_support::exited_cleanly;
using testing_support::shows_menu;
using testing_support::terminal;

namespace {

::testing::AssertionResult waits_for_key(terminal &t) {
  if (t.wait_for([&] { return t.single_key_mode(); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no key wait; the screen is:\n"
                                       << t.screen_text();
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
  t.type("1\nalpha\n");
  ASSERT_TRUE(shows_menu(t));
  t.type("1\nbeta\n");
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  auto rows = t.screen();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "beta");
  EXPECT_EQ(rows[2], "alpha");
  EXPECT_EQ(rows[3], "");
  // Still held: the wait has not been satisfied by anything but a key.
  EXPECT_TRUE(t.single_key_mode());
  EXPECT_EQ(t.screen()[1], "beta");
  t.type("x");
  EXPECT_TRUE(shows_menu(t));
}

TEST(Terminal, PopMessagesWaitForAKey) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type("2\n");
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_EQ(t.screen()[0], "ERROR-STACK UNDERFLOW!!!");
  t.type(" ");
  ASSERT_TRUE(shows_menu(t));
  t.type("1 a\n");
  ASSERT_TRUE(shows_menu(t));
  t.type("2\n");
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_EQ(t.screen()[0], "ELEMENT HAS BEEN POPPED FROM STACK.");
  t.type("q");
  EXPECT_TRUE(shows_menu(t));
}

// "3 1": the listing's key wait must not take the " 1" that is still waiting
// in the line already read; after the key, that 1 is the next choice.
TEST(Terminal, TypedAheadTextIsNotTakenByKeyWait) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type("3 1\n");
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_EQ(t.screen()[0], "");
  t.type("k");
  ASSERT_TRUE(t.wait_for_row(0, "Enter  element to be added to stack :"));
  EXPECT_EQ(t.cursor(), std::make_pair(38, 0));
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
    t.type("3\n");
    ASSERT_TRUE(waits_for_key(t));
    t.keys(key);
    ASSERT_TRUE(shows_menu(t));
  }
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  t.type("x");
  ASSERT_TRUE(shows_menu(t));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly); // flow control among the modes
}

TEST(Terminal, ControlCharactersInElementsAreShownAsCarets) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  std::string title = t.title();
  // Ctrl-V makes the terminal take the DEL as a character, not an erase.
  for (const char *element :
       {"\x1b]2;pwned\x07", "\x1b[31;7mred", "\x1b[2J\x16\x7f"}) {
    t.type(std::string("1\n") + element + "\n");
    ASSERT_TRUE(shows_menu(t));
  }
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  auto rows = t.screen();
  EXPECT_EQ(rows[1], "^[[2J^?");
  EXPECT_EQ(rows[2], "^[[31;7mred");
  EXPECT_EQ(rows[3], "^[]2;pwned^G");
  EXPECT_EQ(t.title(), title);
  EXPECT_EQ(t.screen_with_attributes().find("\x1b["), std::string::npos)
      << "colours or attributes changed";
  t.type("x");
  EXPECT_TRUE(shows_menu(t));
}

TEST(Terminal, ExitAndEndOfInputLeaveBlankScreenAndModesAsFound) {
  for (const char *way_out : {"4\n", "\x04"}) {
    SCOPED_TRACE(way_out);
    terminal t;
    ASSERT_TRUE(shows_menu(t));
    t.type("3\n");
    ASSERT_TRUE(waits_for_key(t));
    t.type("x");
    ASSERT_TRUE(shows_menu(t));
    t.type(way_out);
    EXPECT_EQ(t.report(), exited_cleanly);
    EXPECT_TRUE(blank(t));
  }
}

struct deadly {
  const char *name;
  int sig;
  const char *key; // typed at the keyboard, or sent with kill when null
};

std::ostream &operator<<(std::ostream &os, const deadly &d) {
  return os << d.name;
}

class TerminatingSignal : public ::testing::TestWithParam<deadly> {};

// Every signal that ends the program by default, sent during a key wait:
// the terminal is put back first, then the program ends by that signal.
TEST_P(TerminatingSignal, AtKeyWaitRestoresModesAndKills) {
  const deadly &d = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  if (d.key != nullptr)
    t.keys({d.key});
  else
    kill(t.job(), d.sig);
  EXPECT_EQ(t.report(), "signal " + std::to_string(d.sig) +
                            "\nmodes same\nstops 0\nstopped-modes same\n");
}

// clang-format off
const deadly deadly_signals[] = {
    {"CtrlC", SIGINT, "C-c"},    {"CtrlBackslash", SIGQUIT, "C-\\"},
    {"SIGINT", SIGINT, nullptr}, {"SIGTERM", SIGTERM, nullptr},
    {"SIGHUP", SIGHUP, nullptr}, {"SIGQUIT", SIGQUIT, nullptr},
    {"SIGUSR1", SIGUSR1, nullptr}, {"SIGUSR2", SIGUSR2, nullptr},
    {"SIGALRM", SIGALRM, nullptr}, {"SIGVTALRM", SIGVTALRM, nullptr},
    {"SIGPROF", SIGPROF, nullptr}, {"SIGXCPU", SIGXCPU, nullptr},
    {"SIGXFSZ", SIGXFSZ, nullptr}, {"SIGPIPE", SIGPIPE, nullptr},
    {"SIGABRT", SIGABRT, nullptr}, {"SIGSEGV", SIGSEGV, nullptr},
    {"SIGBUS", SIGBUS, nullptr},   {"SIGFPE", SIGFPE, nullptr},
    {"SIGILL", SIGILL, nullptr},   {"SIGTRAP", SIGTRAP, nullptr},
    {"SIGSYS", SIGSYS, nullptr},   {"SIGIO", SIGIO, nullptr},
    {"SIGPWR", SIGPWR, nullptr},   {"SIGSTKFLT", SIGSTKFLT, nullptr},
    {"SIGRTMIN", SIGRTMIN, nullptr}, {"SIGRTMAX", SIGRTMAX, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminal, TerminatingSignal,
                         ::testing::ValuesIn(deadly_signals),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

struct stop {
  const char *name;
  int sig;
  const char *key;           // typed at the keyboard, or sent with kill
  const char *stopped_modes; // "same" when the program could put them back
};

std::ostream &operator<<(std::ostream &os, const stop &s) {
  return os << s.name;
}

class StopAtKeyWait : public ::testing::TestWithParam<stop> {};

// A stop of any kind at a key wait, then the continue that a shell's fg
// sends. The parent, as a shell does, puts its own modes back while the job
// is stopped and writes over the screen; on the continue the wait goes on
// in single-key mode, with the screen as it was before the stop.
TEST_P(StopAtKeyWait, RestoresModesThenWaitGoesOnRepainted) {
  const stop &s = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type("1 kept\n");
  ASSERT_TRUE(shows_menu(t));
  t.type("1 top\n");
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(t.wait_for_row(2, "kept"));
  auto before = t.screen();
  auto cursor = t.cursor();
  if (s.key != nullptr)
    t.keys({s.key});
  else
    kill(t.job(), s.sig);
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(t.wait_for([&] { return t.screen() == before; }))
      << "not repainted:\n"
      << t.screen_text();
  EXPECT_EQ(t.cursor(), cursor);
  t.type("x");
  ASSERT_TRUE(shows_menu(t));
  t.type("4\n");
  EXPECT_EQ(t.report(), std::string("exit 0\nmodes same\nstops 1\n") +
                            "stopped-modes " + s.stopped_modes + "\n");
}

// SIGSTOP cannot be caught, so the terminal stays in single-key mode while
// the program is stopped; the shell's modes replace it until the continue.
const stop stops[] = {
    {"CtrlZ", SIGTSTP, "C-z", "same"},
    {"SIGTSTP", SIGTSTP, nullptr, "same"},
    {"SIGTTIN", SIGTTIN, nullptr, "same"},
    {"SIGTTOU", SIGTTOU, nullptr, "same"},
    {"SIGSTOP", SIGSTOP, nullptr, "changed"},
};

INSTANTIATE_TEST_SUITE_P(Terminal, StopAtKeyWait, ::testing::ValuesIn(stops),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// A listing longer than the screen: the repaint shows its last screenful,
// as the screen did before the stop.
TEST(Terminal, RepaintAfterStopShowsLastScreenfulOfLongListing) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  std::string pushes;
  for (int i = 0; i < 40; ++i)
    pushes += "1 e" + std::to_string(i) + "\n";
  t.type(pushes);
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n");
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(t.wait_for_row(23, "e0"));
  auto before = t.screen();
  EXPECT_EQ(before[0], "e23");
  kill(t.job(), SIGSTOP);
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(t.wait_for([&] { return t.screen() == before; }))
      << "not repainted:\n"
      << t.screen_text();
  t.type("x");
  EXPECT_TRUE(shows_menu(t));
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
