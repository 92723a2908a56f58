// The signals at a terminal's waits, as the POSIX console decides them:
// which it takes over, whether a key wait has its terminal, and what it
// does after a stop, a continue or another signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "console_posix_signals.h"
#include "named_case.h"

using console::sys::after_caught;
using console::sys::after_signal;
using console::sys::claim;
using console::sys::claim_terminal;
using console::sys::is_fault;
using console::sys::signal_list;
using console::sys::takes_over;
using console::sys::watches_continue;
using testing_support::case_name;
using testing_support::named_case;

namespace {

struct caught_case : named_case {
  int sig;
  bool continue_ours, continue_pending;
  after_signal then;
};

class AfterCaught : public ::testing::TestWithParam<caught_case> {};

TEST_P(AfterCaught, IsWhatTheWaitDoesNext) {
  const caught_case &c = GetParam();
  EXPECT_EQ(after_caught(c.sig, c.continue_ours, c.continue_pending), c.then);
}

constexpr after_signal resume = after_signal::resume;
constexpr after_signal enter_again = after_signal::enter_again;
constexpr after_signal take_continue = after_signal::take_continue;

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeyWait, AfterCaught, ::testing::Values(
    // A continue, after whatever stop: the lines typed meanwhile taken,
    // single-key mode, the screen repainted.
    caught_case{{"Continue"}, SIGCONT, true, false, resume},
    // Stopped and continued: the continue waits, and is taken at once,
    // before any key typed meanwhile.
    caught_case{{"CtrlZStoppedIt"}, SIGTSTP, true, true, take_continue},
    caught_case{{"SIGTTINStoppedIt"}, SIGTTIN, true, true, take_continue},
    caught_case{{"SIGTTOUStoppedIt"}, SIGTTOU, true, true, take_continue},
    // An orphaned group is never stopped: no continue comes, and the
    // screen is as it was.
    caught_case{{"StopThatNeverCame"}, SIGTSTP, true, false, enter_again},
    caught_case{{"SIGTTOUThatNeverCame"}, SIGTTOU, true, false, enter_again},
    // SIGCONT ignored or blocked by whoever started the program: no
    // continue will tell, so the wait resumes at once.
    caught_case{{"StopWithAContinueNotOurs"}, SIGTSTP, false, true, resume},
    caught_case{{"SIGTTINWithAContinueNotOurs"}, SIGTTIN, false, false, resume},
    // A signal whose default action returned did nothing to the screen.
    caught_case{{"OtherSignalWhoseDefaultReturned"}, SIGUSR1, true, false,
                enter_again},
    caught_case{{"OtherSignalWithAContinuePending"}, SIGINT, true, true,
                enter_again}),
    case_name());
// clang-format on

struct claim_case : named_case {
  long foreground_job, own_group;
  bool sigttou_ours;
  claim then;
};

class ClaimTerminal : public ::testing::TestWithParam<claim_case> {};

TEST_P(ClaimTerminal, HasWaitsOrCannot) {
  const claim_case &c = GetParam();
  EXPECT_EQ(claim_terminal(c.foreground_job, c.own_group, c.sigttou_ours),
            c.then);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeyWait, ClaimTerminal, ::testing::Values(
    claim_case{{"InTheForeground"}, 100, 100, true, claim::have},
    claim_case{{"InTheForegroundWithSIGTTOUNotOurs"}, 100, 100, false,
               claim::have},
    // From the background, stopped until a shell brings it back.
    claim_case{{"InTheBackground"}, 200, 100, true, claim::wait},
    // Nothing would ever stop it: SIGTTOU ignored or blocked.
    claim_case{{"InTheBackgroundWithSIGTTOUNotOurs"}, 200, 100, false,
               claim::cannot},
    // No foreground job to be: the terminal is gone, or not its own.
    claim_case{{"TerminalWithNoForegroundJob"}, -1, 100, true,
               claim::cannot}),
    case_name());
// clang-format on

// A signal that whoever started the program ignores or blocks is left so.
TEST(Signals, AreTakenOverOnlyWhenNeitherIgnoredNorBlocked) {
  EXPECT_TRUE(takes_over(false, false));
  EXPECT_FALSE(takes_over(true, false));
  EXPECT_FALSE(takes_over(false, true));
  EXPECT_FALSE(takes_over(true, true));
}

// A line read watches for a continue only where it reads a terminal and a
// repaint has a screen to draw on.
TEST(Signals, LineReadWatchesForAContinueAtATerminalsScreen) {
  EXPECT_TRUE(watches_continue(true, true));
  EXPECT_FALSE(watches_continue(true, false));
  EXPECT_FALSE(watches_continue(false, true));
  EXPECT_FALSE(watches_continue(false, false));
}

// The key wait's list: every stop and the continue, each signal once, and
// never one that cannot be caught or whose default leaves the program as
// it is (taking those over would act on a resize or a child's end).
TEST(Signals, KeyWaitTakesOverTheStopsTheContinueAndTheEndingOnes) {
  const signal_list list;
  auto count = [&](int sig) {
    int n = 0;
    for (std::size_t i = 0; i < list.count; ++i)
      n += list.sig[i] == sig;
    return n;
  };
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGINT, SIGQUIT, SIGTERM,
                  SIGHUP, SIGRTMIN, SIGRTMAX})
    EXPECT_EQ(count(sig), 1) << sig;
  for (int sig : {SIGKILL, SIGSTOP, SIGCHLD, SIGWINCH, SIGURG})
    EXPECT_EQ(count(sig), 0) << sig;
  for (std::size_t i = 0; i < list.count; ++i)
    EXPECT_EQ(count(list.sig[i]), 1) << list.sig[i];
  EXPECT_EQ(signal_list(SIGCONT).count, 1u);
  EXPECT_EQ(signal_list(0).count, 0u);
}

// The signals that the system sends as a faulting instruction runs, which
// a wait never blocks; every other one on the list it blocks outside its
// waiting. The faults are on the list, so that a wait catches them.
TEST(Signals, FaultsAreTheOnesAWaitNeverBlocks) {
  const signal_list list;
  std::vector<int> faults;
  for (std::size_t i = 0; i < list.count; ++i)
    if (is_fault(list.sig[i]))
      faults.push_back(list.sig[i]);
  std::sort(faults.begin(), faults.end());
  std::vector<int> expected = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(faults, expected);
}

} // namespace
