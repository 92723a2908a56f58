// The console on POSIX systems: file descriptors 0 to 2, termios for the key
// wait, terminfo for the clear, and the signals that can arrive while the
// terminal is in single-key mode. Only interfaces that Linux, the BSDs and
// macOS all have are used here.
#include "console_sys.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <err.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <term.h>

#include "console.h"

namespace console {
namespace sys {

namespace {

// ---------------------------------------------------------------------------
// Low-level I/O
// ---------------------------------------------------------------------------

// Waits until fd is ready, for a descriptor that was left non-blocking by
// whoever started the program. what names the stream in an error.
void wait_ready(int fd, short events, const char *what) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0)
    if (errno != EINTR)
      err(1, "%s", what);
}

// Makes sure descriptors 0, 1 and 2 are open, so that a file the program
// opens later can never land on one of them. A closed standard input reads
// as empty; a closed standard output stays unwritable and is reported at the
// first write.
void hold_standard_fds() {
  const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    int held = ::open("/dev/null", modes[fd]);
    if (held < 0)
      err(1, "/dev/null");
    if (held != fd) {
      if (::dup2(held, fd) < 0)
        err(1, "/dev/null");
      ::close(held);
    }
  }
}

// ---------------------------------------------------------------------------
// Screen clear
// ---------------------------------------------------------------------------

// The terminal's clear capability, looked up once at start; null when the
// terminal cannot clear. The description stays loaded, so that each clear is
// expanded with its padding, however long, straight into the output. With
// no description, the ANSI sequence that nearly every emulator knows is
// written as it stands.
const char ansi_clear[] = "\033[H\033[2J";
const char *clear_cap = nullptr;
bool clear_expands = false;
output *clear_out = nullptr;

// tputs() hands the expanded sequence over one byte at a time.
int emit_clear(int c) {
  char byte = static_cast<char>(c);
  clear_out->control(&byte, 1);
  return c;
}

// A terminal that has no clear (a hardcopy or dumb terminal) gets nothing.
void load_clear() {
  int status = 0;
  clear_expands = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
  if (!clear_expands) {
    clear_cap = ansi_clear;
    return;
  }
  char name[] = "clear";
  const char *cap = tigetstr(name);
  clear_cap = cap == reinterpret_cast<char *>(-1) ? nullptr : cap;
}

// ---------------------------------------------------------------------------
// Signals during a key wait
// ---------------------------------------------------------------------------

// The signals that the key wait takes over while the terminal is in
// single-key mode: every one that can be caught and whose default action
// ends the program, the three that stop it, and SIGCONT.
enum class kind { ends, stops, continues };

struct signal_list {
  int sig[128];
  std::size_t count = 0;

  signal_list() {
    const int ends[] = {
      SIGHUP,
      SIGINT,
      SIGQUIT,
      SIGILL,
      SIGTRAP,
      SIGABRT,
      SIGBUS,
      SIGFPE,
      SIGUSR1,
      SIGSEGV,
      SIGUSR2,
      SIGPIPE,
      SIGALRM,
      SIGTERM,
      SIGXCPU,
      SIGXFSZ,
      SIGVTALRM,
      SIGPROF,
      SIGSYS,
#if defined(__linux__) // these three end a program only on Linux
      SIGSTKFLT,
      SIGIO,
      SIGPWR,
#endif
#ifdef SIGEMT
      SIGEMT,
#endif
    };
    for (int s : ends)
      add(s);
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
      add(s);
#endif
    add(SIGTSTP);
    add(SIGTTIN);
    add(SIGTTOU);
    add(SIGCONT);
  }
  void add(int s) {
    if (count < sizeof sig / sizeof *sig)
      sig[count++] = s;
  }
};

kind kind_of(int sig) {
  if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU)
    return kind::stops;
  return sig == SIGCONT ? kind::continues : kind::ends;
}

const signal_list &wait_signals() {
  static const signal_list list;
  return list;
}

// One flag per signal number, set by the handler and taken by the wait.
volatile sig_atomic_t caught[256];

// Only records the signal: the wait acts on it outside the handler, where it
// is safe to change the terminal's modes and the signal's disposition.
void on_signal(int sig) {
  if (sig > 0 && static_cast<std::size_t>(sig) < sizeof caught / sizeof *caught)
    caught[sig] = 1;
}

// Without SA_RESTART, so that the signal interrupts the wait's pselect().
void catch_signal(int sig) {
  struct sigaction catcher {};
  catcher.sa_handler = on_signal;
  sigemptyset(&catcher.sa_mask);
  sigaction(sig, &catcher, nullptr);
}

// ---------------------------------------------------------------------------
// Key wait
// ---------------------------------------------------------------------------

// How long the rest of an escape sequence may take to arrive after its first
// byte. Only a lone Esc ever waits this long.
const int sequence_ms = 100;

// The terminal a key is read from: standard input when it is the terminal,
// else the controlling terminal. -1 when there is none.
int key_fd() {
  static int tty = -2;
  if (::isatty(STDIN_FILENO))
    return STDIN_FILENO;
  if (tty == -2)
    tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return tty;
}

// Single-key mode for the length of one key wait. Entered by the constructor
// and left by the destructor, so the terminal is put back on every way out of
// the wait; a signal that ends or stops the program puts it back first, and
// a continue enters single-key mode again and repaints the screen.
class key_mode {
public:
  explicit key_mode(int fd) : fd_(fd) {
    const signal_list &list = wait_signals();
    sigset_t block;
    sigemptyset(&block);
    for (std::size_t i = 0; i < list.count; ++i)
      sigaddset(&block, list.sig[i]);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    wait_mask_ = old_mask_;

    for (std::size_t i = 0; i < list.count; ++i) {
      int sig = list.sig[i];
      caught[sig] = 0;
      sigaction(sig, nullptr, &old_actions_[i]);
      // A signal that whoever started the program ignores or blocks is left
      // that way.
      ours_[i] = old_actions_[i].sa_handler != SIG_IGN &&
                 !sigismember(&old_mask_, sig);
      if (!ours_[i])
        continue;
      catch_signal(sig);
      sigdelset(&wait_mask_, sig);
    }

    active_ = ::tcgetattr(fd_, &saved_) == 0 && enter();
  }

  ~key_mode() {
    leave();
    const signal_list &list = wait_signals();
    for (std::size_t i = 0; i < list.count; ++i)
      if (ours_[i])
        sigaction(list.sig[i], &old_actions_[i], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  key_mode(const key_mode &) = delete;
  key_mode &operator=(const key_mode &) = delete;

  bool active() const { return active_; }

  // Reads one byte, waiting at most timeout_ms (forever when negative).
  // Returns the byte, or -1 when none came in time or the terminal is gone.
  // A signal that arrives meanwhile is acted on here.
  int next_byte(int timeout_ms) {
    for (;;) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(fd_, &ready);
      timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
      int n = ::pselect(fd_ + 1, &ready, nullptr, nullptr,
                        timeout_ms < 0 ? nullptr : &limit, &wait_mask_);
      if (n < 0 && errno == EINTR) {
        take_signals();
        continue;
      }
      if (n <= 0)
        return -1; // no key in time, or the wait itself failed
      unsigned char c;
      ssize_t got = ::read(fd_, &c, 1);
      if (got == 1)
        return c;
      if (got < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      return -1; // hangup or a read error: there is no key to wait for
    }
  }

private:
  static constexpr std::size_t max_signals =
      sizeof signal_list::sig / sizeof *signal_list::sig;

  // Unechoed, one byte at a time, and without output flow control, so that
  // Ctrl-S and Ctrl-Q are keys like any other. Signals from the keyboard stay
  // on, so that Ctrl-C, Ctrl-\ and Ctrl-Z work here as they do anywhere
  // else.
  bool enter() {
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~IXON;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    return raw_;
  }

  // Puts back the modes found when the wait began.
  void leave() {
    if (!raw_)
      return;
    raw_ = false;
    if (::tcsetattr(fd_, TCSANOW, &saved_) != 0)
      warn("cannot restore the terminal's modes");
  }

  // A terminal that cannot tell its foreground job (it is not the program's
  // controlling terminal) counts as the program's own.
  bool in_foreground() const {
    pid_t job = ::tcgetpgrp(fd_);
    return job < 0 || job == ::getpgrp();
  }

  // Acts on the signals caught during the wait, in the order of their
  // numbers.
  void take_signals() {
    const signal_list &list = wait_signals();
    for (std::size_t i = 0; i < list.count; ++i) {
      int sig = list.sig[i];
      if (!caught[sig])
        continue;
      caught[sig] = 0;
      if (kind_of(sig) == kind::continues) {
        resume();
        continue;
      }
      leave();
      act_as_default(i);
      // A stop returns here, continued. A caught SIGCONT, still pending,
      // resumes the wait at the next pselect(); when SIGCONT is not ours,
      // resume now.
      if (kind_of(sig) == kind::stops && !ours(SIGCONT))
        resume();
    }
  }

  // Takes signal list.sig[i]'s default action, with the terminal already
  // put back: an ending signal ends the program by that same signal, so its
  // parent sees what happened; a stop returns here once the program has been
  // continued.
  void act_as_default(std::size_t i) {
    int sig = wait_signals().sig[i];
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    std::signal(sig, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(sig);
    sigprocmask(SIG_BLOCK, &just, nullptr);
    catch_signal(sig);
  }

  // The program has been continued, after a stop of any kind. Whoever had
  // the terminal meanwhile set its own modes and wrote over the screen, so
  // single-key mode is entered again and the screen repainted. Continued in
  // the background, the program stops again as a read there would, until it
  // is brought to the foreground.
  void resume() {
    raw_ = false; // the modes are no longer ours to put back
    while (!in_foreground()) {
      if (!ours(SIGTTIN))
        return;
      act_as_default(index_of(SIGTTIN));
      if (ours(SIGCONT))
        return; // the pending SIGCONT comes back here
    }
    if (enter())
      cout.repaint();
  }

  std::size_t index_of(int sig) const {
    const signal_list &list = wait_signals();
    std::size_t i = 0;
    while (i < list.count && list.sig[i] != sig)
      ++i;
    return i;
  }

  // Whether this wait catches sig, rather than leaving it as the parent had
  // it.
  bool ours(int sig) const {
    std::size_t i = index_of(sig);
    return i < wait_signals().count && ours_[i];
  }

  int fd_;
  termios saved_{};
  bool active_ = false, raw_ = false;
  sigset_t old_mask_{}, wait_mask_{};
  struct sigaction old_actions_[max_signals] {};
  bool ours_[max_signals] = {};
};

// Reads the rest of a control sequence (after ESC [, CSI, ESC O or SS3):
// parameter and intermediate bytes, then one final byte.
void read_sequence(key_mode &mode, int c) {
  while (c >= 0x20 && c <= 0x3F)
    c = mode.next_byte(sequence_ms);
}

// Reads the bytes of one key, so that no part of it reaches the next read,
// and returns its first byte. A key is one of: a control sequence (ESC [ or
// the 8-bit CSI, with parameters, as cursor and function keys send them, and
// the Linux console's ESC [ [ x), an SS3 sequence (ESC O or the 8-bit SS3,
// with parameters for modified F1-F4), any of those after an extra ESC
// (Alt with the key, in rxvt-style terminals), Alt with a character (ESC x),
// a lone Esc, or a whole UTF-8 character.
int read_key(key_mode &mode) {
  int first = mode.next_byte(-1);
  if (first < 0)
    return 0;
  int c = first;
  if (first == 0x1B) {
    c = mode.next_byte(sequence_ms);
    if (c == 0x1B)
      c = mode.next_byte(sequence_ms); // Alt with Esc, or with a sequence
    if (c < 0)
      return first; // a lone Esc, or Alt with Esc
    if (c == '[') {
      c = mode.next_byte(sequence_ms);
      if (c == '[')
        mode.next_byte(sequence_ms);
      else
        read_sequence(mode, c);
      return first;
    }
    if (c == 'O') {
      read_sequence(mode, mode.next_byte(sequence_ms));
      return first;
    }
    // Alt with a key: the key may itself be a UTF-8 character.
  } else if (first == 0x9B || first == 0x8F) {
    read_sequence(mode, mode.next_byte(sequence_ms));
    return first;
  }
  // A lead byte tells how many continuation bytes follow; a byte that is not
  // one ends the character early.
  for (int more = c >= 0xF0   ? 3
                  : c >= 0xE0 ? 2
                  : c >= 0xC0 ? 1
                              : 0;
       more > 0 && (mode.next_byte(sequence_ms) & 0xC0) == 0x80; --more) {
  }
  return first;
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

bool setup() {
  hold_standard_fds();
  bool terminal = ::isatty(STDOUT_FILENO);
  if (terminal)
    load_clear();
  return terminal;
}

std::size_t read_in(unsigned char *buf, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buf, n);
    if (got >= 0)
      return static_cast<std::size_t>(got);
    if (errno == EAGAIN)
      wait_ready(STDIN_FILENO, POLLIN, "standard input");
    else if (errno != EINTR)
      err(1, "standard input");
  }
}

void write_out(const char *p, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(STDOUT_FILENO, p, n);
    if (done > 0) {
      p += done;
      n -= static_cast<std::size_t>(done);
    } else if (done == 0) {
      errno = EIO; // nothing written and no reason given: do not try forever
      err(1, "standard output");
    } else if (errno == EAGAIN) {
      wait_ready(STDOUT_FILENO, POLLOUT, "standard output");
    } else if (errno != EINTR) {
      err(1, "standard output");
    }
  }
}

void clear(output &out) {
  if (clear_cap == nullptr)
    return;
  if (!clear_expands)
    return out.control(ansi_clear, sizeof ansi_clear - 1);
  clear_out = &out;
  tputs(clear_cap, 1, emit_clear);
}

size screen_size() {
  winsize w{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_row == 0)
    return {24, 80};
  return {w.ws_row, w.ws_col};
}

int wait_key() {
  int fd = key_fd();
  if (fd < 0)
    return 0;
  key_mode mode(fd);
  if (!mode.active())
    return 0;
  return read_key(mode);
}

} // namespace sys
} // namespace console
