// The signals that can arrive while the program waits at a terminal: which
// a wait takes over, and what it does after each, a stop and the continue
// that follows it above all. Plain C++ on the C library's signal numbers,
// so that it is tested as it is.
#pragma once

#include <csignal>
#include <cstddef>
#include <initializer_list>

namespace console {
namespace sys {

// Signal numbers are below this bound, here and in the flags a handler
// sets; a number at or past it is never taken over.
constexpr int signal_limit = 128;

// The signals that a key wait takes over while the terminal is in single-key
// mode: every one that can be caught and whose default action ends the
// program, the three that stop it, and SIGCONT.
struct signal_list {
  int sig[signal_limit];
  std::size_t count = 0;

  signal_list() {
    const int ends[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,
                        SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV,
                        SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU,
                        SIGXFSZ, SIGPROF, SIGVTALRM, SIGSYS};
    for (int s : ends)
      add(s);
#if defined(__linux__) // these three end a program only on Linux
    for (int s : {SIGSTKFLT, SIGIO, SIGPWR})
      add(s);
#endif
#ifdef SIGEMT
    add(SIGEMT);
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
      add(s);
#endif
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
      add(s);
  }

  // A list of one signal, or of none (0).
  explicit signal_list(int only) {
    add(only);
  }

  // The one check of the bound: a signal past it is left as it is.
  void add(int s) {
    if (s > 0 && s < signal_limit && count < signal_limit)
      sig[count++] = s;
  }
};

inline bool is_stop(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// The signals of a fault in the program itself, sent as the faulting
// instruction runs: a wait never blocks them (the system ends at once a
// program whose fault signal is blocked, its terminal left in single-key
// mode); their handler puts the modes back itself and dies by the signal.
inline bool is_fault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
}

// Whether a wait catches a signal of its list: not when whoever started the
// program ignores it or blocks it, which is then left that way.
inline bool takes_over(bool ignored, bool blocked) {
  return !ignored && !blocked;
}

// Whether a key wait may have its terminal: it has it as the terminal's
// foreground job; it waits for that, stopped as any job that touches its
// terminal from the background, when SIGTTOU is its own to let through;
// else it cannot (the terminal has no foreground job, or SIGTTOU is ignored
// or blocked by whoever started it, so that nothing would ever stop it).
enum class claim { have, wait, cannot };

inline claim claim_terminal(long foreground_job, long own_group,
                            bool sigttou_ours) {
  if (foreground_job == own_group)
    return claim::have;
  if (foreground_job < 0 || !sigttou_ours)
    return claim::cannot;
  return claim::wait;
}

// What a key wait does with a signal it caught. Every signal but SIGCONT
// first has the terminal's modes put back and takes its default action,
// which returns only when the program goes on: continued after a stop; at
// once when the system does not stop it (an orphaned group, which no shell
// watches) or when the default does nothing.
inline bool takes_default(int sig) {
  return sig != SIGCONT;
}

enum class after_signal {
  // Once the program is the foreground job: single-key mode again, the
  // lines typed meanwhile taken, and the screen repainted, as whoever had
  // the terminal meanwhile set its own modes and wrote over it.
  resume,
  // Single-key mode again, on the screen as it is: nothing happened to it.
  enter_again,
  // The SIGCONT that ended the stop waits, blocked: it is let through now
  // and taken as any continue is, which resumes the wait. (Left to the
  // wait's next look, it would come after a key typed meanwhile: a wait
  // whose terminal is ready lets no signal through.)
  take_continue,
};

// continue_ours: the wait catches SIGCONT; continue_pending: a SIGCONT
// waits to be let through once the default action has returned, as it does
// only after a stop that happened.
inline after_signal after_caught(int sig, bool continue_ours,
                                 bool continue_pending) {
  if (!takes_default(sig))
    return after_signal::resume;
  if (!is_stop(sig))
    return after_signal::enter_again;
  if (!continue_ours) // no continue will tell: resume now, stopped or not
    return after_signal::resume;
  return continue_pending ? after_signal::take_continue
                          : after_signal::enter_again;
}

// Whether a line read at the terminal watches for a continue, so that the
// screen is repainted after a stop there (Ctrl-Z, then fg): where standard
// input is a terminal, and standard output a screen to repaint.
inline bool watches_continue(bool input_is_terminal, bool output_is_terminal) {
  return input_is_terminal && output_is_terminal;
}

} // namespace sys
} // namespace console
