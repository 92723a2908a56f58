// The program at a real terminal, where what is typed comes ahead of what
// asks for it: lines typed or pasted ahead of a key wait, a choice whose
// line is not ended, stops at the line reads, and a script that comes
// through a pipe while keys are typed at the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "named_case.h"
#include "process.h"
#include "terminal.h"
#include "transcript.h"
#include "without_memory.h"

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
using testing_support::terminal_options;
using testing_support::waits_for_key;
using testing_support::waits_for_key_after;
using transcript::row;

namespace {

// A job that stops is held stopped until the test continues it.
terminal_options holding() {
  terminal_options o;
  o.hold = true;
  return o;
}

// The key wait goes on: nothing typed so far answers it.
::testing::AssertionResult still_waits(terminal &t) {
  if (!t.wait_for([&] { return !t.single_key_mode(); },
                  std::chrono::milliseconds(300)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the wait was answered:\n"
                                       << t.screen_text();
}

// The words w0000000, w0000001, ... as a paste pushes them.
std::string word(int i) {
  char w[16];
  std::snprintf(w, sizeof w, "w%07d", i);
  return w;
}

// The pushes of w0000000 to w(n-1), one line each for the choice and the
// word.
std::string pushes(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "1\n" + word(i) + "\n";
  return text;
}

// The listing of w0000000 to w(n-1), newest first, stands on the screen
// and in the rows scrolled off above it, from the second row of its clear,
// and waits for a key.
::testing::AssertionResult lists_every_word(terminal &t, int n) {
  int last = n < 23 ? n : 23;
  if (!t.wait_for(
          [&] { return t.screen()[last] == word(0) && t.single_key_mode(); },
          std::chrono::seconds(120)))
    return ::testing::AssertionFailure() << "no listing:\n" << t.screen_text();
  std::vector<std::string> rows = t.scrollback(n + 100);
  if (rows.size() < static_cast<std::size_t>(n + 1))
    return ::testing::AssertionFailure() << "too few rows";
  std::size_t first = rows.size() - static_cast<std::size_t>(24 - last) -
                      static_cast<std::size_t>(n) + 1;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (rows[first - 1] != "")
    result = ::testing::AssertionFailure()
             << "the listing does not start on the second row";
  for (int i = 0, wrong = 0; i < n; ++i) {
    const std::string &listed = rows[first + static_cast<std::size_t>(i)];
    if (listed != word(n - 1 - i) && wrong++ < 5)
      result = ::testing::AssertionFailure() << "listed " << listed << " where "
                                             << word(n - 1 - i) << " belongs";
  }
  return result;
}

class Paste : public ::testing::TestWithParam<int> {};

// A paste of 2, then n pushes, then 3, as a terminal pastes it: the 2's
// wait takes every line after it for the line reads, however many, while
// the paste is still arriving, and none of its bytes answers the wait; the
// screen shows their echo, which a repaint after a stop leaves out: it
// draws the pop's message alone. Then the listing holds every word, newest
// first.
TEST_P(Paste, EveryLineIsReadWhateverItsSize) {
  const int n = GetParam();
  std::string text = "2\n" + pushes(n) + "3\n";
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.paste(text);
  ASSERT_TRUE(waits_for_key(t));
  // The paste's last line echoed, and the cursor on the row below it.
  ASSERT_TRUE(t.wait_for([&] { return t.screen()[22] == "3"; }))
      << t.screen_text();
  std::vector<std::string> message(24);
  message[0] = transcript::underflow;
  ASSERT_TRUE(continued_after_stop(t, nullptr, SIGTSTP));
  EXPECT_TRUE(shows_again(t, message,
                          {static_cast<int>(transcript::underflow.size()), 0}));
  t.type("x");
  EXPECT_TRUE(lists_every_word(t, n));
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), parent_report("exit 0", 1));
}

INSTANTIATE_TEST_SUITE_P(TypedAhead, Paste, ::testing::Values(6000, 60000));

struct pieces : named_case {
  int gap_ms; // between one piece and the next
  int size;   // of each piece, in bytes
};

class PasteInPieces : public ::testing::TestWithParam<pieces> {};

// A paste that arrives in pieces, as over a slow link: a piece that meets
// the pop's wait, or the rest of a line cut by a piece's end, is a burst of
// input, and answers the wait as a whole, its first key included; no line
// is lost, whatever the gaps.
TEST_P(PasteInPieces, EveryLineIsReadWhateverTheGaps) {
  const pieces &c = GetParam();
  const int n = 100;
  std::string text = "2\n" + pushes(n) + "3\n";
  std::vector<std::string> cut;
  for (std::size_t at = 0; at < text.size();
       at += static_cast<std::size_t>(c.size))
    cut.push_back(text.substr(at, static_cast<std::size_t>(c.size)));
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type_apart(cut, c.gap_ms);
  EXPECT_TRUE(lists_every_word(t, n));
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// Pieces 150 ms apart, longer than a wait goes on taking lines typed
// ahead, and a second apart.
INSTANTIATE_TEST_SUITE_P(TypedAhead, PasteInPieces,
                         ::testing::Values(pieces{{"FarApart"}, 150, 200},
                                           pieces{{"ASecondApart"}, 1000, 200}),
                         case_name());

// After 3 and Enter, the rest of a paste 2 ms later, which meets the
// listing's wait: it is read whole, and both words are pushed. On a machine
// too busy to begin the wait within those 2 ms, the rest comes just before
// it, as lines typed ahead, which the menu reads once a key has answered
// the wait: both words are pushed all the same.
TEST(TypedAtAWait, TheRestOfAPasteListsEveryWord) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type_apart({"3\n", "1 a\n1 b\n3\n"}, 2);
  ASSERT_TRUE(waits_for_key(t));
  auto lists_both = [&t] {
    std::vector<std::string> rows = t.screen();
    return rows[1] == "b" && rows[2] == "a" && t.single_key_mode();
  };
  if (!t.wait_for(lists_both, std::chrono::seconds(2)))
    t.type("x"); // the empty listing's wait, the lines still to be read
  EXPECT_TRUE(t.wait_for(lists_both)) << t.screen_text();
  ASSERT_TRUE(shows_menu_after(t, "x"));
}

// A paste made at a wait answers it, and all of it is read, its first
// character included; a key pressed alone answers it and is gone, and
// what is typed next is read alone.
TEST(TypedAtAWait, APasteIsReadWholeAndAKeyIsGone) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  t.paste("1 a\n1 b\n3\n");
  EXPECT_TRUE(t.wait_for_row(2, "a")) << t.screen_text();
  EXPECT_EQ(t.screen()[1], "b");
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(shows_menu_after(t, "1"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n")); // not "13"
  EXPECT_EQ(t.screen()[1], "b");
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// A line that arrives 30 ms after a line typed ahead of a wait is taken
// with it, still in line mode, echoed after the pop's message: the wait
// goes on taking lines until the terminal has been quiet for its settle
// time, which is time and no shorter. The key then pushes a and lists it.
TEST(TypedAhead, ALineSoonAfterIsTakenWithTheLinesBeforeIt) {
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.type_apart({"2\n1 a\n", "3\n"}, 30);
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(still_waits(t));
  EXPECT_EQ(t.screen()[0], transcript::underflow + "3");
  t.type("x");
  EXPECT_TRUE(t.wait_for_row(1, "a")) << t.screen_text();
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(shows_menu_after(t, "x"));
}

// Ctrl-Z as a paste arrives: the terminal drops what it had not handed
// over, and the program stops at once, though it was about to read a line
// that is gone; on fg the wait goes on, with what it took.
TEST(TypedAhead, CtrlZDuringAPasteStopsAtOnce) {
  std::string text = "2\n";
  for (int i = 0; i < 60000; ++i)
    text += "1\n" + word(i) + "\n";
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  t.paste(text);
  t.keys({"C-z"});
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  ASSERT_TRUE(waits_for_key(t));
  kill(t.job(), SIGTERM);
  EXPECT_EQ(t.report(), parent_report("signal 15", 1));
}

// Lines typed while the program is stopped at a key wait, before fg, are
// taken for the line reads on the way back into single-key mode: the 4 is
// the next choice, not the key.
TEST(TypedAhead, LinesTypedWhileStoppedAtAWaitAreTakenOnTheWayBack) {
  terminal t({}, {}, holding());
  ASSERT_TRUE(shows_menu(t));
  ASSERT_TRUE(waits_for_key_after(t, "1\nalpha\n3\n"));
  ASSERT_TRUE(t.wait_for_row(1, "alpha"));
  auto before = t.screen();
  auto cursor = t.cursor();
  t.keys({"C-z"});
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  t.type("4\n");
  ASSERT_TRUE(t.wait_for([&] {
    return t.screen_text().find("\n4\n") != std::string::npos;
  })) << t.screen_text();
  t.continue_job();
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(shows_again(t, before, cursor));
  EXPECT_TRUE(still_waits(t));
  t.type("x");
  EXPECT_EQ(t.report(), parent_report("exit 0", 1));
}

// Ctrl-D typed ahead ends the input there: the line after it is no line of
// the program's but the shell's. The listing's wait leaves it whole and
// does not wait, and the program ends at the end of its input; the shell
// reads the line.
TEST(TypedAhead, ALineAfterCtrlDIsLeftWholeForTheShell) {
  terminal t({"sh", "-c",
              std::string(testing_support::program()) +
                  "; read a; echo \"shell: $a\""});
  ASSERT_TRUE(shows_menu(t));
  t.type("1\nalpha\n3\n\x04"
         "3 zz\n");
  EXPECT_TRUE(t.wait_for_screen("shell: 3 zz")) << t.screen_text();
  EXPECT_EQ(t.report(), exited_cleanly);
}

// With no memory for the lines typed ahead, the program ends with a message
// rather than lose them unsaid; it never left line mode.
TEST(TypedAhead, NoMemoryForThemEndsTheProgramWithAMessage) {
#ifdef STACKMENU_SANITIZED
  GTEST_SKIP() << "the sanitizers' own allocator cannot be made to fail";
#endif
  terminal t({}, testing_support::without_memory());
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n4\n");
  EXPECT_EQ(t.report(), parent_report("exit 1"));
  EXPECT_TRUE(
      t.wait_for_screen("stackmenu: lines typed ahead: Cannot allocate memory"))
      << t.screen_text();
}

struct unended : named_case {
  const char *before;             // typed first, up to a key wait or not
  std::vector<std::string> typed; // then these, which leave a line unended
  std::string prompt_row;         // the menu's last row while it is awaited
};

class FailedChoice : public ::testing::TestWithParam<unended> {};

// A choice that is not a number, whose line is not ended yet: while the
// rest of the line is awaited, the menu and its prompt stand on the screen;
// the 4 typed next ends that line, which is dropped whole, and the menu
// comes again.
TEST_P(FailedChoice, MenuStandsWhileTheRestOfItsLineIsAwaited) {
  const unended &u = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  if (*u.before != '\0') {
    ASSERT_TRUE(waits_for_key_after(t, u.before));
  }
  t.keys(u.typed);
  std::vector<std::string> menu = transcript::rows(transcript::menu);
  menu.back() = row(u.prompt_row);
  menu.resize(24);
  EXPECT_TRUE(shows_again(
      t, menu,
      {static_cast<int>(u.prompt_row.size()), transcript::choice_row}));
  ASSERT_TRUE(shows_menu_after(t, "4\n"));
  t.type("4\n");
  EXPECT_EQ(t.report(), exited_cleanly);
}

// "ab" at once at a listing's wait: a burst of two keys, which answers it
// and, unechoed, begins the next choice. "x" and Ctrl-D at the menu: the
// line so far is read without its end.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, FailedChoice, ::testing::Values(
    unended{{"TypedAtAKeyWait"}, "3\n", {"-l", "ab"},
            transcript::choice_prompt},
    unended{{"EndedByCtrlDAtTheMenu"}, "", {"x", "C-d"},
            transcript::choice_prompt + "x"}),
    case_name());
// clang-format on

struct line_stop : named_case {
  const char *to_prompt; // typed to reach the prompt
  const char *key;       // the stop typed, or sent with kill when null
  int sig;
  const char *half; // typed before the stop, which drops it unread
};

class StopAtLineRead : public ::testing::TestWithParam<line_stop> {};

// A stop at the menu's prompt or at the element prompt, then fg: the
// screen is repainted as it was, and the line read goes on. Ctrl-Z drops
// the line typed so far, as a terminal does for every program.
TEST_P(StopAtLineRead, RepaintsThePromptAndTheReadGoesOn) {
  const line_stop &s = GetParam();
  terminal t;
  ASSERT_TRUE(shows_menu(t));
  if (*s.to_prompt != '\0') {
    t.type(s.to_prompt);
    ASSERT_TRUE(t.wait_for_row(0, row(transcript::prompt)));
  }
  auto before = t.screen();
  auto cursor = t.cursor();
  if (*s.half != '\0')
    t.type(s.half);
  t.press_or_send(s.key, s.sig);
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  EXPECT_TRUE(shows_again(t, before, cursor));
  if (*s.to_prompt == '\0') {
    t.type("1\n");
    ASSERT_TRUE(t.wait_for_row(0, row(transcript::prompt)));
  }
  ASSERT_TRUE(shows_menu_after(t, "bar\n"));
  ASSERT_TRUE(waits_for_key_after(t, "3\n"));
  EXPECT_TRUE(t.wait_for_row(1, "bar")) << t.screen_text();
  EXPECT_EQ(t.screen()[2], "");
  ASSERT_TRUE(shows_menu_after(t, "x"));
  t.type("4\n");
  EXPECT_EQ(t.report(), parent_report("exit 0", 1));
}

// At the menu the choice 1 comes after the stop; at the element prompt it
// came before. Half a line typed before Ctrl-Z is gone ("4" would have
// made the choice 41, "fo" the word "fobar").
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, StopAtLineRead, ::testing::Values(
    line_stop{{"CtrlZAtTheMenu"}, "", "C-z", 0, "4"},
    line_stop{{"SIGSTOPAtTheMenu"}, "", nullptr, SIGSTOP, ""},
    line_stop{{"CtrlZAtTheElementPrompt"}, "1\n", "C-z", 0, "fo"},
    line_stop{{"SIGTSTPAtTheElementPrompt"}, "1\n", nullptr, SIGTSTP, ""}),
    case_name());
// clang-format on

// Whoever started the program with SIGCONT ignored keeps it ignored at the
// line reads, which then take no continue over; the others have it caught
// there, and only there, as the line read is what it wakes.
TEST(StopAtLineRead, LeavesAnIgnoredContinueIgnored) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "ignored" : "default");
    std::string script = std::string(ignored ? "trap '' CONT; " : "") +
                         "exec " + testing_support::program();
    terminal t({"sh", "-c", script});
    ASSERT_TRUE(shows_menu(t));
    const std::string proc = "/proc/" + std::to_string(t.job());
    ASSERT_TRUE(t.wait_for([&] {
      std::string where;
      std::ifstream(proc + "/wchan") >> where;
      return where == "do_sys_poll"; // the read's wait
    }));
    std::ifstream status(proc + "/status");
    unsigned long long ign = 0, cgt = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigIgn:", 0) == 0)
        ign = std::stoull(line.substr(7), nullptr, 16);
      else if (line.rfind("SigCgt:", 0) == 0)
        cgt = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long cont = 1ULL << (SIGCONT - 1);
    EXPECT_EQ((ign & cont) != 0, ignored);
    EXPECT_EQ((cgt & cont) != 0, !ignored);
    t.type("4\n");
    EXPECT_EQ(t.report(), exited_cleanly);
  }
}

// A script comes through a pipe while lines are typed at the terminal: they
// are no lines of the script's, but the shell's, typed ahead for it. The
// listing's wait cannot read a key without reading them, so it leaves them
// whole and does not wait, and the shell reads them once the program ends.
TEST(PipedInput, LinesTypedAtTheTerminalAreLeftWholeForTheShell) {
  char dir[] = "/tmp/stackmenu-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/script";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  terminal t({"sh", "-c",
              std::string(testing_support::program()) + " <" + fifo +
                  "; read a; read b; echo \"shell: $a $b\""});
  int script = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(script, 0);
  ASSERT_TRUE(shows_menu(t));
  t.type("1\nzzz\n");
  ASSERT_TRUE(t.wait_for_screen("zzz"));
  const std::string lines = "1 a\n3\n";
  ASSERT_EQ(write(script, lines.data(), lines.size()),
            static_cast<ssize_t>(lines.size()));
  EXPECT_TRUE(shows_menu(t)) << "the listing's wait waited";
  close(script);
  EXPECT_TRUE(t.wait_for_screen("shell: 1 zzz")) << t.screen_text();
  EXPECT_EQ(t.report(), exited_cleanly);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

struct beside : named_case {
  const char *start;             // how the program is started, by sh -c
  const char *typed;             // typed ahead before the first wait
  std::vector<std::string> keys; // sent as one, at the first wait
};

class KeysAtAWait : public ::testing::TestWithParam<beside> {};

// Where what is typed at the terminal is no input of the program's (a
// script comes through a pipe, or Ctrl-D was typed ahead), keys stay keys:
// two sent at once at the first of three waits answer the first two, one
// each, and the third waits for a key of its own. Nothing typed at a wait
// is left for the shell, which reads only what is typed after the program
// has ended.
TEST_P(KeysAtAWait, EachAnswersAWaitAndNoneGoesToTheShell) {
  const beside &c = GetParam();
  terminal t(
      {"sh", "-c", std::string(c.start) + "; read a; echo \"shell: [$a]\""});
  if (*c.typed != '\0') {
    ASSERT_TRUE(shows_menu(t));
    t.type(c.typed);
  }
  ASSERT_TRUE(waits_for_key(t));
  ASSERT_TRUE(t.wait_for_row(1, "a")) << t.screen_text();
  t.keys(c.keys);
  ASSERT_TRUE(t.wait_for_row(0, transcript::popped)) << t.screen_text();
  ASSERT_TRUE(waits_for_key(t));
  EXPECT_TRUE(still_waits(t));
  t.type("z");
  EXPECT_TRUE(t.wait_for([&] { return !t.single_key_mode(); }));
  t.type("Z\n");
  EXPECT_TRUE(t.wait_for_screen("shell: [Z]")) << t.screen_text();
  EXPECT_EQ(t.report(), exited_cleanly);
}

// The waits: the listing of a, again, and the pop's. "3\n3\n2\n" and the
// end of the input come after the first wait's line, taken by that wait.
const std::string program_path = testing_support::program();
const std::string piped = "printf '1 a\\n3\\n3\\n2\\n4\\n' | " + program_path;
const char *const ctrl_d_ahead = "1 a\n3\n3\n2\n\x04";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, KeysAtAWait, ::testing::Values(
    beside{{"TwoLettersBesideAPipedScript"}, piped.c_str(), "",
           {"-l", "xy"}},
    beside{{"TwoArrowsBesideAPipedScript"}, piped.c_str(), "", {"Up", "Up"}},
    beside{{"TwoLettersOfTwoBytesBesideAPipedScript"}, piped.c_str(), "",
           {"-l", "\xC3\xA9\xC3\xA9"}},
    beside{{"TwoLettersAfterCtrlDTypedAhead"}, program_path.c_str(),
           ctrl_d_ahead, {"-l", "xy"}},
    beside{{"TwoArrowsAfterCtrlDTypedAhead"}, program_path.c_str(),
           ctrl_d_ahead, {"Up", "Up"}},
    beside{{"ALeadByteCutShortAfterCtrlDTypedAhead"}, program_path.c_str(),
           ctrl_d_ahead, {"-H", "c3", "34"}}),
    case_name());
// clang-format on

// Ctrl-Z at the menu, then bg: the program goes on in the background, and
// draws nothing over the shell; typed at, its read stops it again, and fg
// then repaints the menu and reads what was typed.
TEST(StopAtLineRead, ContinuedInTheBackgroundDrawsNothing) {
  terminal_options o = holding();
  o.job = "--bg-first";
  terminal t({}, {}, o);
  ASSERT_TRUE(shows_menu(t));
  t.keys({"C-z"});
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 1; }));
  ASSERT_TRUE(t.wait_for_screen("$ bg"));
  auto shell = t.screen();
  t.continue_job();
  EXPECT_FALSE(t.wait_for([&] { return t.screen() != shell; },
                          std::chrono::milliseconds(500)))
      << "drawn over the shell from the background:\n"
      << t.screen_text();
  t.type("4\n");
  ASSERT_TRUE(t.wait_for([&] { return t.stops() == 2; }))
      << "not stopped by its read in the background:\n"
      << t.screen_text();
  t.continue_job();
  EXPECT_EQ(t.report(), parent_report("exit 0", 2));
}

// A fault in the program itself while it waits for a key, with the
// terminal in single-key mode: the handler puts the modes back, and the
// program dies by the fault's signal. The fault is made by the test's
// library, preloaded, as the wait is about to wait.
struct fault : named_case {
  int sig;
};

class FaultAtAWait : public ::testing::TestWithParam<fault> {};

TEST_P(FaultAtAWait, PutsTheModesBackAndDiesByItsSignal) {
  terminal t({}, {std::string("LD_PRELOAD=") + FAULTY_IO_PATH,
                  std::string("FAULTY_IO=") + GetParam().name,
                  "ASAN_OPTIONS=verify_asan_link_order=0"});
  ASSERT_TRUE(shows_menu(t));
  t.type("3\n");
  EXPECT_EQ(t.report(),
            parent_report("signal " + std::to_string(GetParam().sig)));
}

// Named as FAULTY_IO names the fault.
INSTANTIATE_TEST_SUITE_P(Terminal, FaultAtAWait,
                         ::testing::Values(fault{{"segv-at-key-wait"}, SIGSEGV},
                                           fault{{"bus-at-key-wait"}, SIGBUS},
                                           fault{{"ill-at-key-wait"}, SIGILL},
                                           fault{{"fpe-at-key-wait"}, SIGFPE}),
                         case_name());

} // namespace
