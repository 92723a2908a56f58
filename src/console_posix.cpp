// The console on POSIX systems: file descriptors 0 to 2, termios for the key
// wait, terminfo for the clear, and the signals that can arrive while the
// program waits at the terminal; only interfaces that Linux and the BSDs
// all have (macOS lacks ppoll() alone). The key wait uses the program's
// controlling terminal only, as its foreground job: begun in the background
// it stops the program, as any terminal access from there would. Every way
// out of single-key mode puts the modes back first. The console_posix_*.h
// headers decide what is done; this file makes the system calls.
#include "console_sys.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <new>

#include <err.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <term.h>

#include "console.h"
#include "console_layout.h"
#include "console_posix_input.h"
#include "console_posix_keys.h"
#include "console_posix_signals.h"

namespace console {
namespace sys {

namespace {

// What the console learns at start and keeps, made afresh by setup(); the
// signal handlers' flags are apart, below.
struct console_state {
  bool in_terminal = false;  // standard input is a terminal
  bool out_terminal = false; // standard output is one, a screen to repaint
  // What a character is on the terminal, for its keys as for its text.
  charset::rule text = charset::rule::utf8();
  // The clear, from the terminal's description (null when it cannot
  // clear); with one loaded (expands), expanded with its padding straight
  // into the output.
  const char *clear_cap = nullptr;
  bool clear_expands = false;
  output *clear_out = nullptr; // where tputs() puts the clear's bytes
  // The terminal a key is read from when standard input is not it: opened
  // at the first wait (-2 until then); -1 when there is none.
  int tty = -2;
  signal_list signals;
  // Lines taken ahead of key waits, for the line reads; keys typed at a
  // wait where they are only keys, for the waits that follow.
  typed_text typed, keys;
};

console_state state;

// ---------------------------------------------------------------------------
// Low-level I/O
// ---------------------------------------------------------------------------

// The terminal that a key wait has in single-key mode (-1: none), and the
// modes to put back on it on every way out, a fault's handler among them.
volatile sig_atomic_t raw_fd = -1;
termios raw_saved{};

void restore_terminal() {
  int fd = raw_fd;
  raw_fd = -1;
  if (fd >= 0 && ::tcsetattr(fd, TCSANOW, &raw_saved) != 0)
    warn("cannot restore the terminal's modes");
}

// Ends the program with status 1 and a message in one line, "stackmenu:
// what: reason" in the system's words, the terminal's modes put back first.
[[noreturn]] void fail(const char *what) {
  int error = errno;
  restore_terminal();
  errno = error;
  err(1, "%s", what);
}

// Waits until fd is ready for events (a descriptor left non-blocking, or a
// terminal before it is read), and returns what poll() found; what names it
// in an error. Under a mask, 0 when a signal that it lets through came.
short wait_ready(int fd, short events, const char *what,
                 const sigset_t *mask = nullptr) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = mask == nullptr ? ::poll(&p, 1, -1) : ::ppoll(&p, 1, nullptr, mask);
    if (n >= 0)
      return p.revents;
    if (errno != EINTR)
      fail(what);
    if (mask != nullptr)
      return 0;
  }
}

// Holds descriptors 0, 1 and 2 open, so that no file opened later lands on
// one. A closed standard input reads as empty; a closed standard output
// stays unwritable, and is reported at the first write.
void hold_standard_fds() {
  const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    int held = ::open("/dev/null", modes[fd]);
    if (held < 0)
      fail("/dev/null");
    if (held != fd) {
      if (::dup2(held, fd) < 0)
        fail("/dev/null");
      ::close(held);
    }
  }
}

// Writes all of p to standard output, waiting where it is non-blocking.
void write_all(const char *p, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(STDOUT_FILENO, p, n);
    if (done > 0) {
      p += done;
      n -= static_cast<std::size_t>(done);
    } else if (done == 0) {
      errno = EIO; // nothing written and no reason given: do not try forever
      fail("standard output");
    } else if (errno == EAGAIN) {
      wait_ready(STDOUT_FILENO, POLLOUT, "standard output");
    } else if (errno != EINTR) {
      fail("standard output");
    }
  }
}

// ---------------------------------------------------------------------------
// Screen clear and repaint
// ---------------------------------------------------------------------------

const char ansi_clear[] = "\033[H\033[2J";

// tputs() hands the expanded sequence over one byte at a time.
int emit_clear(int c) {
  char byte = static_cast<char>(c);
  state.clear_out->write(&byte, 1);
  return c;
}

// Looks up the terminal's clear in its description; with none, the ANSI
// sequence that nearly every emulator knows.
void load_clear() {
  int status = 0;
  state.clear_expands = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
  if (!state.clear_expands) {
    state.clear_cap = ansi_clear;
    return;
  }
  char name[] = "clear";
  const char *cap = tigetstr(name);
  state.clear_cap = cap == reinterpret_cast<char *>(-1) ? nullptr : cap;
}

// Puts the terminal's clear into out. A terminal that has no clear (a
// hardcopy or dumb terminal) gets nothing.
void put_clear(output &out) {
  if (state.clear_expands && state.clear_cap != nullptr) {
    state.clear_out = &out;
    tputs(state.clear_cap, 1, emit_clear);
  } else if (state.clear_cap != nullptr) {
    out.write(ansi_clear, sizeof ansi_clear - 1);
  }
}

// Draws the screen again after the shell wrote over it: the clear, then the
// last screenful of what the dialogue says it shows (console.h), as the
// terminal lays it out, in one write that adds no copies of a long listing
// to the scrollback. What the terminal echoed of typed lines is no part.
void repaint(output &out) {
  out.flush();
  winsize w{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 ||
      w.ws_col == 0)
    w = {24, 80, 0, 0};
  put_clear(out);
  draw_last_screenful(
      w.ws_row, w.ws_col, state.text,
      [](char32_t c) {
        int n = ::wcwidth(static_cast<wchar_t>(c));
        return n < 0 ? 1 : n; // unprintable, as terminals show it
      },
      [&out](const char *p, std::size_t n) { out.write(p, n); });
  out.flush();
}

// ---------------------------------------------------------------------------
// Signals during a wait
// ---------------------------------------------------------------------------

// One flag per signal number, set by the handler, which only records the
// signal: the wait acts on it outside, where it is safe to.
volatile sig_atomic_t caught[signal_limit];

void on_signal(int sig) {
  if (sig > 0 && sig < signal_limit)
    caught[sig] = 1;
}

// A fault: the modes go back at once, and the program dies by the signal.
void on_fault(int sig) {
  if (raw_fd >= 0)
    ::tcsetattr(raw_fd, TCSANOW, &raw_saved);
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Without SA_RESTART, so that the signal interrupts the wait.
void catch_signal(int sig) {
  struct sigaction catcher {};
  catcher.sa_handler = is_fault(sig) ? on_fault : on_signal;
  sigemptyset(&catcher.sa_mask);
  sigaction(sig, &catcher, nullptr);
}

// The signals of a list, taken over for one wait: all but the faults
// blocked, so that none slips in between a check and the wait, and those
// that are ours caught, let through only while the wait waits (or reads).
// The destructor puts back every action and the mask.
class signal_takeover {
public:
  explicit signal_takeover(const signal_list &list) : list_(list) {
    if (list.count == 0)
      return;
    sigset_t block;
    sigemptyset(&block);
    for (std::size_t i = 0; i < list.count; ++i)
      if (!is_fault(list.sig[i]))
        sigaddset(&block, list.sig[i]);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    wait_mask_ = held_mask_ = old_mask_;
    for (std::size_t i = 0; i < list.count; ++i) {
      int sig = list.sig[i];
      if (!is_fault(sig))
        sigaddset(&held_mask_, sig);
      caught[sig] = 0;
      sigaction(sig, nullptr, &old_actions_[i]);
      ours_[i] = takes_over(old_actions_[i].sa_handler == SIG_IGN,
                            sigismember(&old_mask_, sig) == 1);
      if (!ours_[i])
        continue;
      catch_signal(sig);
      sigdelset(&wait_mask_, sig);
    }
  }

  ~signal_takeover() {
    if (list_.count == 0)
      return;
    for (std::size_t i = 0; i < list_.count; ++i)
      if (ours_[i])
        sigaction(list_.sig[i], &old_actions_[i], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  signal_takeover(const signal_takeover &) = delete;
  signal_takeover &operator=(const signal_takeover &) = delete;

  // The mask to wait under: the one found at start, with ours let through.
  const sigset_t *wait_mask() const {
    return list_.count == 0 ? nullptr : &wait_mask_;
  }

  // Reads fd with ours let through (n 0: only lets through what waits). A
  // signal caught before, or while it reads, interrupts it (EINTR): a stop
  // may have flushed what the terminal had ready.
  ssize_t read_through(int fd, void *buf, std::size_t n) {
    if (list_.count == 0)
      return ::read(fd, buf, n);
    sigprocmask(SIG_SETMASK, &wait_mask_, nullptr);
    ssize_t got = -1;
    errno = EINTR;
    if (n > 0 && take_caught(false) == 0)
      got = ::read(fd, buf, n);
    int error = errno;
    sigprocmask(SIG_SETMASK, &held_mask_, nullptr);
    errno = error;
    return got;
  }

  // Whether the wait catches sig, rather than leaving it as it was found.
  bool ours(int sig) const {
    for (std::size_t i = 0; i < list_.count; ++i)
      if (list_.sig[i] == sig)
        return ours_[i];
    return false;
  }

  // The first signal of the list caught since it was last taken (and, with
  // take, taken now), or 0.
  int take_caught(bool take = true) {
    for (std::size_t i = 0; i < list_.count; ++i) {
      int sig = list_.sig[i];
      if (caught[sig]) {
        caught[sig] = take ? 0 : 1;
        return sig;
      }
    }
    return 0;
  }

  // Takes sig's default action: an ending signal ends the program by it,
  // for its parent to see; a stop returns once the program is continued, or
  // at once where the system does not stop it (an orphaned group).
  void act_as_default(int sig) {
    with_default(sig, [sig] { ::raise(sig); });
  }

  // Runs f with sig at its default action and let through, then catches it
  // again; with waiting, ours are let through too, to interrupt f.
  template <class F> void with_default(int sig, F f, bool waiting = false) {
    sigset_t just, before;
    sigemptyset(&just);
    sigaddset(&just, sig);
    std::signal(sig, SIG_DFL);
    if (waiting)
      sigprocmask(SIG_SETMASK, &wait_mask_, &before);
    sigprocmask(SIG_UNBLOCK, &just, waiting ? nullptr : &before);
    f();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    catch_signal(sig);
  }

  // Whether sig has arrived and waits, blocked, to be let through.
  static bool pending(int sig) {
    sigset_t set;
    return sigpending(&set) == 0 && sigismember(&set, sig) == 1;
  }

private:
  const signal_list &list_;
  sigset_t old_mask_{}, wait_mask_{}, held_mask_{};
  struct sigaction old_actions_[signal_limit];
  bool ours_[signal_limit];
};

// ---------------------------------------------------------------------------
// Key wait
// ---------------------------------------------------------------------------

// The terminal a key is read from: standard input where it is the
// program's controlling terminal (only there is a wait the program's own to
// take, as its foreground job), else that terminal as /dev/tty; -1: none.
int key_fd() {
  pid_t session = state.in_terminal ? ::tcgetsid(STDIN_FILENO) : -1;
  if (session >= 0 && session == ::getsid(0))
    return STDIN_FILENO;
  if (state.tty == -2)
    state.tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return state.tty;
}

// Waits until the program's group is the foreground job of terminal fd:
// from the background, a tcdrain() with SIGTTOU at its default stops the
// group, as a shell expects of a job that wants its terminal, until it is
// continued; other signals take their default actions at once. False when
// it cannot be had. waited: it was in the background, and the screen may
// have been written over.
bool claim_foreground(int fd, signal_takeover &signals, bool &waited) {
  waited = false;
  for (;;) {
    claim c =
        claim_terminal(::tcgetpgrp(fd), ::getpgrp(), signals.ours(SIGTTOU));
    if (c != claim::wait)
      return c == claim::have;
    waited = true;
    int done = 0;
    signals.with_default(
        SIGTTOU, [&] { done = ::tcdrain(fd); }, true);
    if (done != 0 && errno != EINTR)
      return false;
    for (int sig; (sig = signals.take_caught()) != 0;)
      if (takes_default(sig))
        signals.act_as_default(sig);
  }
}

// No memory to keep what was typed: the program ends rather than lose it.
[[noreturn]] void no_memory_for_typed() {
  errno = ENOMEM;
  fail("lines typed ahead");
}

// One key wait on terminal fd: its signals taken over, then single-key
// mode, each given back in turn on every way out of the wait.
class key_wait {
public:
  key_wait(int fd, output &out) : fd_(fd), signals_(state.signals), out_(out) {}
  ~key_wait() { leave(); }

  // Takes the terminal as its foreground job, learns the modes to put back
  // (not when resumed after a stop: the shell's are on it), enters
  // single-key mode, and repaints where the screen may have been written
  // over. False when the terminal cannot be had.
  bool take(bool resumed = false) {
    leave();
    bool waited = false;
    if (!claim_foreground(fd_, signals_, waited))
      return false;
    if (!resumed)
      known_ = ::tcgetattr(fd_, &saved_) == 0;
    if (!enter())
      return false;
    if (waited || resumed)
      repaint(out_);
    return true;
  }

  // Reads what the terminal has into got within ms (forever when negative),
  // acting on the signals that come: how many bytes, 0 when none came in
  // time, -1 when the terminal is gone.
  long read_some(typed_text &got, int ms) {
    for (;;) {
      take_signals();
      if (!gone_ && !raw_) { // a signal cut the entry short
        gone_ = !enter();
        continue;
      }
      if (gone_)
        return -1; // hangup or an error: there is no key to wait for
      short ready = 0;
      int n = poll_for(ms, ready);
      if (n < 0 && errno == EINTR)
        continue;
      if (n == 0)
        return 0;
      char *at = got.room(1);
      if (at == nullptr)
        no_memory_for_typed();
      ssize_t r = n > 0 ? signals_.read_through(fd_, at, got.space()) : -1;
      if (r > 0) {
        got.added(static_cast<std::size_t>(r));
        return r;
      }
      gone_ = r == 0 || n < 0 || (errno != EINTR && errno != EAGAIN);
    }
  }

  bool took_lines() const { return took_lines_; } // typed ahead, taken

  void leave() {
    if (raw_)
      restore_terminal();
    raw_ = false;
  }

private:
  // Unechoed, one byte at a time, without flow control (Ctrl-S and Ctrl-Q
  // are keys), with the keyboard's signals on. Every entry first takes the
  // lines typed ahead for the line reads, as console_posix_input.h says,
  // with the wait's signals let through; a signal that comes meanwhile
  // leaves line mode on, to be acted on first. Lines that are the shell's
  // are left whole, and the wait does not wait: false.
  bool enter() {
    termios now{};
    if (!known_ || ::tcgetattr(fd_, &now) != 0)
      return false;
    bool from_input = fd_ == STDIN_FILENO,
         line_mode = (now.c_lflag & ICANON) != 0;
    if (takes_typed_lines(from_input, line_mode, state.typed.ends_after())) {
      std::size_t before = state.typed.size();
      drained taken = drain(
          state.typed,
          [this](int ms) {
            short ready = 0;
            int n = poll_for(ms, ready);
            return drain_wait{n, n < 0 && errno == EINTR,
                              (ready & POLLIN) != 0};
          },
          [this](char *at, std::size_t room) {
            ssize_t got = signals_.read_through(fd_, at, room);
            return drain_read{got, got < 0 && errno == EINTR,
                              got < 0 && errno == EAGAIN};
          });
      if (taken == drained::no_memory)
        no_memory_for_typed();
      took_lines_ = took_lines_ || state.typed.size() > before;
      if (taken == drained::cut)
        return true;
    }
    auto lines_ready = [this] {
      pollfd p{fd_, POLLIN, 0};
      return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    };
    if (leaves_typed_lines(from_input, line_mode, state.typed.ends_after(),
                           lines_ready))
      return false;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~IXON;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_saved = saved_;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    raw_fd = fd_; // a fault from here on puts the modes back
    raw_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    if (!raw_)
      raw_fd = -1;
    return raw_;
  }

  // Waits at most ms (forever when negative) for the terminal to be ready,
  // the wait's signals let through: what ppoll() returns, and its events.
  int poll_for(int ms, short &events) {
    pollfd p{fd_, POLLIN, 0};
    timespec limit{ms / 1000, (ms % 1000) * 1000000L};
    int n = ::ppoll(&p, 1, ms < 0 ? nullptr : &limit, signals_.wait_mask());
    events = p.revents;
    return n;
  }

  // Acts on the signals caught, as console_posix_signals.h says: one that
  // ends or stops the program puts the modes back first.
  void take_signals() {
    for (int sig; !gone_ && (sig = signals_.take_caught()) != 0;) {
      if (takes_default(sig)) {
        leave();
        signals_.act_as_default(sig);
      }
      switch (after_caught(sig, signals_.ours(SIGCONT),
                           signal_takeover::pending(SIGCONT))) {
      case after_signal::resume:
        gone_ = !take(true);
        break;
      case after_signal::enter_again:
        gone_ = !enter();
        break;
      case after_signal::take_continue:
        signals_.read_through(fd_, nullptr, 0);
        break;
      }
    }
  }

  int fd_;
  signal_takeover signals_; // given back after the modes
  output &out_;
  termios saved_{};
  bool known_ = false, raw_ = false;
  bool gone_ = false;       // the terminal cannot be had: no key will come
  bool took_lines_ = false; // the wait took lines typed ahead
};

// The rule of the terminal's text, as the locale says (LC_ALL, LC_CTYPE,
// LANG), where terminal tools take it from. A locale named but not
// installed is taken by its name, as terminal multiplexers take it. For
// UTF-8 by its name, a repaint's columns come from the C library's own
// UTF-8 locale where it has one, else from C's: one for each character.
charset::rule terminal_charset() {
  if (std::setlocale(LC_CTYPE, "") != nullptr)
    return charset::for_terminal(nl_langinfo(CODESET),
                                 charset::locale_is_ascii(), nullptr);
  const char *name = nullptr;
  for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0')
      break;
  }
  charset::rule text = charset::for_terminal(nullptr, false, name);
  if (text == charset::rule::utf8())
    std::setlocale(LC_CTYPE, "C.UTF-8"); // or, failing, C's stay
  return text;
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

// At a terminal, its charset's rule says what a character is, for the cut
// of a word, the listing and the keys alike; through pipes the locale is
// never loaded: words are cut as UTF-8, and written as stored.
streams setup() {
  static char out[1 << 20];
  static unsigned char in[1 << 16];
  if (state.tty >= 0)
    ::close(state.tty);
  state.~console_state(); // what was kept goes, typed text and all
  new (&state) console_state();
  hold_standard_fds();
  streams s;
  s.terminal = state.out_terminal = ::isatty(STDOUT_FILENO);
  state.in_terminal = ::isatty(STDIN_FILENO);
  s.text = charset::rule::utf8();
  if (s.terminal) {
    load_clear();
    state.text = s.text = terminal_charset();
  }
  s.use(out, in);
  // A file takes writes of 1 MiB faster than smaller ones. A pipe holds
  // 64 KiB and takes larger writes slower; a terminal or a device gains
  // nothing from them: there only the buffer's first 64 KiB is used.
  struct stat out_stat {};
  if (::fstat(STDOUT_FILENO, &out_stat) != 0 || !S_ISREG(out_stat.st_mode))
    s.out_size = 1 << 16;
  return s;
}

// What was typed and kept comes first. A terminal is read once readable, so
// that one left in a mode whose reads return at once with nothing still
// makes the program wait; console_posix_input.h says what a read of nothing
// is. The continue after a stop (Ctrl-Z, then fg) interrupts the wait, and
// the screen is repainted where the program is the foreground job: after
// bg, nothing is drawn over the shell, and the read stops it again.
std::size_t read_in(unsigned char *buf, std::size_t n) {
  if (state.typed.holds())
    return state.typed.take(buf, n);
  static const signal_list just_continue(SIGCONT), none(0);
  signal_takeover watch(watches_continue(state.in_terminal, state.out_terminal)
                            ? just_continue
                            : none);
  auto repaint_if_continued = [&watch] {
    if (watch.take_caught() == SIGCONT &&
        ::tcgetpgrp(STDIN_FILENO) == ::getpgrp())
      repaint(cout);
  };
  for (short found = 0;;) {
    repaint_if_continued();
    if (state.in_terminal &&
        (found = wait_ready(STDIN_FILENO, POLLIN, "standard input",
                            watch.wait_mask())) == 0)
      continue;
    ssize_t got = watch.read_through(STDIN_FILENO, buf, n);
    if (got > 0) {
      repaint_if_continued();
      return static_cast<std::size_t>(got);
    }
    if (got == 0) {
      termios modes{};
      bool known = state.in_terminal && ::tcgetattr(STDIN_FILENO, &modes) == 0;
      if (read_of_nothing_ends(state.in_terminal, (found & POLLHUP) != 0, known,
                               (modes.c_lflag & ICANON) != 0))
        return 0;
    } else if (errno == EAGAIN && !state.in_terminal) {
      wait_ready(STDIN_FILENO, POLLIN, "standard input");
    } else if (errno != EINTR && errno != EAGAIN) {
      fail("standard input");
    }
  }
}

void write_out(const char *p, std::size_t n) {
  write_all(p, n);
}

void finish_text() {}

void clear(output &out) {
  put_clear(out);
}

// The key is read from the burst that answers the wait; that and what came
// after the key go to the line reads or stay keys for the waits that
// follow, as console_posix_input.h says whose they are. Nothing typed at a
// wait is left on the terminal for the shell.
int wait_key(output &out) {
  int fd = key_fd();
  if (fd < 0)
    return no_key;
  std::size_t at = 0;
  auto unread = [&at](unsigned char) { --at; }; // typed after the key
  typed_text &keys = state.keys;
  if (keys.size() > 0) { // typed at an earlier wait
    int key = read_key(
        [&](int) { return at < keys.size() ? keys.front()[at++] : -1; }, unread,
        state.text);
    keys.drop(at);
    return key;
  }
  key_wait wait(fd, out);
  if (!wait.take())
    return no_key;
  typed_text got;
  auto read = [&](int ms) { return wait.read_some(got, ms); };
  burst_read burst = read_burst(read);
  if (!burst.got)
    return no_key;
  std::size_t size = got.size();
  int key = read_key(
      [&](int ms) {
        return at < got.size() || read(ms) > 0 ? got.front()[at++] : -1;
      },
      unread, state.text);
  bool typed_input = fd == STDIN_FILENO && !state.typed.ends_after();
  burst_bytes whose = whose_burst(typed_input, at < size ? 2 : 1,
                                  burst.typed_ahead, wait.took_lines());
  if (!whose.key_is_input)
    got.drop(at);
  if (!(whose.rest_is_input ? state.typed : keys)
           .append(got.front(), got.size()))
    no_memory_for_typed();
  return key;
}

} // namespace sys
} // namespace console
