// The console on POSIX systems: file descriptors 0 to 2, termios for the key
// wait, terminfo for the clear, and the signals that can arrive while the
// terminal is in single-key mode. Only interfaces that Linux, the BSDs and
// macOS all have are used here.
//
// The key wait uses a terminal only when it is the program's controlling
// terminal, and only as its foreground job: a wait begun in the background
// stops the program as any terminal access from there would, until a shell
// brings it to the foreground. While the wait has the terminal in single-key
// mode, every way out puts the modes back first: the key, a signal that ends
// or stops the program, and an error that ends it.
#include "console_sys.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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
#include "console_posix_keys.h"
#include "console_posix_screen.h"

namespace console {
namespace sys {

namespace {

class terminal_mode;

// Signal numbers are below this bound, here and in the flags the handler
// sets; a number at or past it is never taken over.
constexpr int signal_limit = 128;

// The signals that a key wait takes over while the terminal is in single-key
// mode: every one that can be caught and whose default action ends the
// program, the three that stop it, and SIGCONT.
struct signal_list {
  int sig[signal_limit];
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

  // The one check of the bound: a signal past it is left as it is.
  void add(int s) {
    if (s > 0 && s < signal_limit && count < signal_limit)
      sig[count++] = s;
  }
};

// Everything the console learns at start and keeps. setup() makes it afresh,
// so that calling setup() again starts the streams afresh. The signal
// handler's flags are apart, below.
struct console_state {
  bool in_terminal = false; // standard input is a terminal
  bool echoes = false;      // standard input is the screen's own terminal,
                            // which echoes what is typed on it
  bool echoctl = false;     // and echoes controls as ^X
  // What a character is on the terminal, for its keys as for its text.
  charset::rule text = charset::rule::utf8();
  // The clear, from the terminal's description as loaded at start; null
  // when the terminal cannot clear. With a description loaded (expands),
  // each clear is expanded with its padding, however long, straight into
  // the output.
  const char *clear_cap = nullptr;
  bool clear_expands = false;
  output *clear_out = nullptr; // where tputs() puts the clear's bytes
  // The terminal a key is read from when standard input is not the
  // program's terminal: opened at the first wait (-2 until then); -1 when
  // there is none.
  int tty = -2;
  signal_list signals;
  terminal_mode *changed_mode = nullptr; // the modes to put back on an error
  // What the screen shows, kept where standard output is a terminal. The
  // first unrecorded bytes of the next write are those up to and with the
  // last clear, which the screen no longer shows.
  bool records = false;
  screen_record screen;
  std::size_t unrecorded = 0;
};

console_state state;

// ---------------------------------------------------------------------------
// Low-level I/O
// ---------------------------------------------------------------------------

void restore_terminal();

// Ends the program with status 1 and a message in one line, "stackmenu:
// what: reason", the reason in the system's words for errno. A terminal
// left in single-key mode by a key wait is put back first.
[[noreturn]] void fail(const char *what) {
  int error = errno;
  restore_terminal();
  errno = error;
  err(1, "%s", what);
}

// Waits until fd is ready for events, and returns what poll() found. Used for
// a descriptor that was left non-blocking by whoever started the program,
// and for a terminal before it is read. what names the stream in an error.
short wait_ready(int fd, short events, const char *what) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0)
    if (errno != EINTR)
      fail(what);
  return p.revents;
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
      fail("/dev/null");
    if (held != fd) {
      if (::dup2(held, fd) < 0)
        fail("/dev/null");
      ::close(held);
    }
  }
}

// Writes all of p to standard output, waiting where it was left
// non-blocking.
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
// Screen clear
// ---------------------------------------------------------------------------

const char ansi_clear[] = "\033[H\033[2J";

// tputs() hands the expanded sequence over one byte at a time.
int emit_clear(int c) {
  char byte = static_cast<char>(c);
  state.clear_out->write(&byte, 1);
  return c;
}

// Looks up the terminal's clear in its description. With no description,
// the ANSI sequence that nearly every emulator knows is written as it
// stands.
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
  if (state.clear_cap == nullptr)
    return;
  if (!state.clear_expands)
    return out.write(ansi_clear, sizeof ansi_clear - 1);
  state.clear_out = &out;
  tputs(state.clear_cap, 1, emit_clear);
}

// ---------------------------------------------------------------------------
// The record of the screen
// ---------------------------------------------------------------------------

// The screen's size in rows and columns, as far as it can be learnt.
winsize screen_size() {
  winsize w{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_row == 0)
    return {24, 80, 0, 0};
  return w;
}

// Draws the screen again, for a program that was stopped while the shell
// wrote over it: clears it and writes the last screenful of the record,
// which is a short write that adds no copies to the terminal's scrollback.
void repaint(output &out) {
  out.flush();
  winsize w = screen_size();
  state.screen.keep_screenful(w.ws_row, w.ws_col);
  put_clear(out);
  state.unrecorded = out.buffered();
  out.flush();
  write_all(state.screen.text(), state.screen.size());
}

// ---------------------------------------------------------------------------
// Signals during a key wait
// ---------------------------------------------------------------------------

bool is_stop(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// One flag per signal number, set by the handler and taken by the wait.
volatile sig_atomic_t caught[signal_limit];

// Only records the signal: the wait acts on it outside the handler, where it
// is safe to change the terminal's modes and the signal's disposition.
void on_signal(int sig) {
  if (sig > 0 && sig < signal_limit)
    caught[sig] = 1;
}

// Without SA_RESTART, so that the signal interrupts the wait's ppoll().
void catch_signal(int sig) {
  struct sigaction catcher {};
  catcher.sa_handler = on_signal;
  sigemptyset(&catcher.sa_mask);
  sigaction(sig, &catcher, nullptr);
}

// The signals of the list, taken over for the length of one key wait: all
// of them blocked, so that none can slip in between a check and the wait,
// and those that are ours caught, to be let through only while the wait
// waits. A signal that whoever started the program ignores or blocks is
// left that way. The destructor puts back every action and the mask.
class signal_takeover {
public:
  signal_takeover() {
    const signal_list &list = state.signals;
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
      ours_[i] = old_actions_[i].sa_handler != SIG_IGN &&
                 !sigismember(&old_mask_, sig);
      if (!ours_[i])
        continue;
      catch_signal(sig);
      sigdelset(&wait_mask_, sig);
    }
  }

  ~signal_takeover() {
    const signal_list &list = state.signals;
    for (std::size_t i = 0; i < list.count; ++i)
      if (ours_[i])
        sigaction(list.sig[i], &old_actions_[i], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  signal_takeover(const signal_takeover &) = delete;
  signal_takeover &operator=(const signal_takeover &) = delete;

  // The mask to wait under: the one found at start, with ours let through.
  const sigset_t *wait_mask() const { return &wait_mask_; }

  // Whether the wait catches sig, rather than leaving it as whoever started
  // the program had it.
  bool ours(int sig) const {
    std::size_t i = index_of(sig);
    return i < state.signals.count && ours_[i];
  }

  // The first signal of the list that was caught since it was last taken,
  // or 0 when there is none.
  int take_caught() {
    const signal_list &list = state.signals;
    for (std::size_t i = 0; i < list.count; ++i) {
      int sig = list.sig[i];
      if (caught[sig]) {
        caught[sig] = 0;
        return sig;
      }
    }
    return 0;
  }

  // Takes sig's default action: an ending signal ends the program by that
  // same signal, so that its parent sees what happened; a stop returns here
  // once the program has been continued, or at once when the system does
  // not stop it (an orphaned group).
  void act_as_default(int sig) {
    with_default(sig, [sig] { ::raise(sig); });
  }

  // Runs f with sig at its default action and let through, then catches it
  // again. With waiting, the signals that are ours are let through too, as
  // they are while the wait waits: f is interrupted when one comes.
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
  std::size_t index_of(int sig) const {
    const signal_list &list = state.signals;
    std::size_t i = 0;
    while (i < list.count && list.sig[i] != sig)
      ++i;
    return i;
  }

  sigset_t old_mask_{}, wait_mask_{};
  struct sigaction old_actions_[signal_limit] {};
  bool ours_[signal_limit] = {};
};

// ---------------------------------------------------------------------------
// Key wait
// ---------------------------------------------------------------------------

// Whether fd is the program's controlling terminal: only there is a key
// wait the program's own to take, as the terminal's foreground job.
bool is_own_terminal(int fd) {
  pid_t session = ::tcgetsid(fd);
  return session >= 0 && session == ::getsid(0);
}

// The terminal a key is read from: standard input when it is the program's
// controlling terminal, else that terminal as /dev/tty. -1 when the program
// has none.
int key_fd() {
  if (state.in_terminal && is_own_terminal(STDIN_FILENO))
    return STDIN_FILENO;
  if (state.tty == -2)
    state.tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return state.tty;
}

// Waits until the program's group is the foreground job of terminal fd.
// From the background it touches the terminal as a read there would, with a
// tcdrain() that changes nothing, and with SIGTTOU at its default: the
// system then stops the whole group, as a shell expects of a job that wants
// its terminal, and the call returns once the shell has continued it, in
// the foreground or not. Meanwhile the program's other signals come through,
// and each takes its default action at once, as nothing of the terminal's
// is changed yet. False when the program can never become the foreground
// job this way: SIGTTOU is ignored or blocked by whoever started it, or its
// group is orphaned (the access fails instead). waited tells whether the
// program was in the background: whoever had the terminal meanwhile may
// have written over the screen.
bool claim_foreground(int fd, signal_takeover &signals, bool &waited) {
  waited = false;
  for (;;) {
    pid_t job = ::tcgetpgrp(fd);
    if (job == ::getpgrp())
      return true;
    if (job < 0 || !signals.ours(SIGTTOU))
      return false;
    waited = true;
    int done = 0;
    signals.with_default(
        SIGTTOU, [&] { done = ::tcdrain(fd); }, true);
    if (done != 0 && errno != EINTR)
      return false;
    for (int sig; (sig = signals.take_caught()) != 0;)
      if (sig != SIGCONT)
        signals.act_as_default(sig);
  }
}

// Lines typed ahead of a key wait, complete with their Enter, belong to the
// line reads, as they would had the program read them a moment earlier:
// while the terminal is still in line mode, where nothing but a complete
// line (or the end of the input, Ctrl-D) is ever ready to be read, whatever
// is ready is taken into the input. What is typed at the wait, or ahead of
// it without Enter, answers it. They are not added to the record of the
// screen: the terminal echoed them as they were typed, before the screen
// was last cleared.
void take_typed_lines(int fd, input &in) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0)
      return;
    std::size_t room = 0;
    unsigned char *at = in.spare(room);
    if (room == 0)
      return;
    ssize_t got = ::read(fd, at, room);
    if (got > 0) {
      in.added(static_cast<std::size_t>(got));
    } else if (got == 0) {
      in.ends_after();
      return;
    } else if (errno != EINTR) {
      return;
    }
  }
}

// Single-key mode on the terminal a key is read from, for the length of one
// key wait. The destructor puts the modes back, so the terminal is left as
// it was found on every way out of the wait.
class terminal_mode {
public:
  explicit terminal_mode(int fd) : fd_(fd) {}
  ~terminal_mode() { leave(); }

  terminal_mode(const terminal_mode &) = delete;
  terminal_mode &operator=(const terminal_mode &) = delete;

  // Takes the terminal for the wait: waits to be its foreground job, learns
  // the modes to put back, takes the lines typed ahead on standard input
  // into in, and enters single-key mode, repainting the screen if the
  // program had to wait in the background. False when the terminal cannot
  // be had.
  bool start(signal_takeover &signals, output &out, input &in) {
    bool waited = false;
    known_ = claim_foreground(fd_, signals, waited) &&
             ::tcgetattr(fd_, &saved_) == 0;
    if (known_ && fd_ == STDIN_FILENO && (saved_.c_lflag & ICANON) != 0)
      take_typed_lines(fd_, in);
    if (!enter())
      return false;
    if (waited)
      repaint(out);
    return true;
  }

  // Unechoed, one byte at a time, and without output flow control, so that
  // Ctrl-S and Ctrl-Q are keys like any other. Signals from the keyboard
  // stay on, so that Ctrl-C, Ctrl-\ and Ctrl-Z work here as they do
  // anywhere else.
  bool enter() {
    if (!known_)
      return false;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~IXON;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    if (raw_)
      state.changed_mode = this;
    return raw_;
  }

  // Puts back the modes found when the wait began.
  void leave() {
    if (!raw_)
      return;
    raw_ = false;
    state.changed_mode = nullptr;
    if (::tcsetattr(fd_, TCSANOW, &saved_) != 0)
      warn("cannot restore the terminal's modes");
  }

  // The program has been continued, after a stop of any kind. Whoever had
  // the terminal meanwhile set its own modes and wrote over the screen, so
  // single-key mode is entered again and the screen repainted, once the
  // program is the foreground job again. False when the terminal cannot be
  // had any more.
  bool resume(signal_takeover &signals, output &out) {
    raw_ = false; // the modes are no longer ours to put back
    state.changed_mode = nullptr;
    bool waited = false;
    if (!claim_foreground(fd_, signals, waited) || !enter())
      return false;
    repaint(out);
    return true;
  }

private:
  int fd_;
  termios saved_{};
  bool known_ = false, raw_ = false;
};

void restore_terminal() {
  if (state.changed_mode != nullptr)
    state.changed_mode->leave();
}

// One key wait: the signals taken over, then single-key mode, each given
// back in turn when it ends.
class key_wait {
public:
  key_wait(int fd, output &out, input &in)
      : fd_(fd), mode_(fd), out_(out), in_(in) {}

  bool start() { return mode_.start(signals_, out_, in_); }

  // Reads one byte, waiting at most timeout_ms (forever when negative).
  // Returns the byte, or -1 when none came in time or the terminal is gone.
  // A signal that arrives meanwhile is acted on here.
  int next_byte(int timeout_ms) {
    while (!gone_) {
      pollfd ready{fd_, POLLIN, 0};
      timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
      int n = ::ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &limit,
                      signals_.wait_mask());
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
      gone_ = true; // hangup or a read error: there is no key to wait for
    }
    return -1;
  }

private:
  // Acts on the signals caught during the wait, in the order of the list:
  // a continue resumes single-key mode; a signal that ends or stops the
  // program puts the terminal back first, then takes its default action.
  void take_signals() {
    for (int sig; !gone_ && (sig = signals_.take_caught()) != 0;) {
      if (sig == SIGCONT) {
        resume();
        continue;
      }
      mode_.leave();
      signals_.act_as_default(sig);
      // A stop returns here, continued, with SIGCONT waiting to be let
      // through when it is ours: the next ppoll() takes it and resumes.
      // When it is not ours, resume now. A stop that never happened (the
      // system does not stop an orphaned group, which no shell watches)
      // left nothing for a continue to mend: the wait goes on as it was.
      bool stopped = is_stop(sig) && signal_takeover::pending(SIGCONT);
      if (is_stop(sig) && !signals_.ours(SIGCONT))
        resume();
      else if (!stopped)
        gone_ = !mode_.enter();
    }
  }

  void resume() { gone_ = !mode_.resume(signals_, out_); }

  int fd_;
  signal_takeover signals_; // first taken, last given back
  terminal_mode mode_;
  output &out_;
  input &in_;
  bool gone_ = false; // the terminal cannot be had: no key will come
};

// The rule of the terminal's text, as the locale says (LC_ALL, LC_CTYPE,
// LANG): the terminal tools that users know take it from there. A locale
// that is named but not installed (as in containers and small installs) is
// taken by its name, as terminal multiplexers take it, from the first of
// those variables that is set. For UTF-8 by its name, the columns then come
// from the C library's own UTF-8 locale.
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
    std::setlocale(LC_CTYPE, "C.UTF-8");
  return text;
}

// Whether standard input is the terminal of standard output, echoing what
// is typed on it; echoctl tells whether it echoes controls as ^X.
bool input_echoes(bool &echoctl) {
  struct stat in {
  }, out{};
  termios modes{};
  if (!state.in_terminal || ::fstat(STDIN_FILENO, &in) != 0 ||
      ::fstat(STDOUT_FILENO, &out) != 0 || in.st_rdev != out.st_rdev ||
      ::tcgetattr(STDIN_FILENO, &modes) != 0 || (modes.c_lflag & ECHO) == 0)
    return false;
#ifdef ECHOCTL // not in POSIX, but Linux, the BSDs and macOS have it
  echoctl = (modes.c_lflag & ECHOCTL) != 0;
#endif
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

// At a terminal, its charset's rule says what a character is, for the
// words cut, the listing and the keys alike. Through pipes the locale is
// never loaded: words are cut as UTF-8, and written as stored.
streams setup() {
  static char out[1 << 20], screen[1 << 16];
  static unsigned char in[1 << 16];
  if (state.tty >= 0)
    ::close(state.tty);
  state = console_state();
  hold_standard_fds();
  streams s;
  s.terminal = ::isatty(STDOUT_FILENO);
  state.in_terminal = ::isatty(STDIN_FILENO);
  // The locale matters only to a terminal: its charset, its keys and its
  // columns. A script piped through the program never loads it.
  s.text = charset::rule::utf8();
  if (s.terminal) {
    load_clear();
    state.text = s.text = terminal_charset();
    state.echoes = input_echoes(state.echoctl);
    state.screen.use(screen, sizeof screen);
    state.records = true;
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

// A terminal is read only once it is readable, so that one left in a
// non-canonical mode that returns at once with nothing (MIN 0, as a program
// that crashed may leave it) makes the program wait, as any other does. A
// read that then returns nothing is the end of the input (Ctrl-D at the
// start of a line, or a hangup); in a non-canonical mode only a hangup is.
std::size_t read_in(unsigned char *buf, std::size_t n) {
  short found = 0;
  for (;;) {
    if (state.in_terminal)
      found = wait_ready(STDIN_FILENO, POLLIN, "standard input");
    ssize_t got = ::read(STDIN_FILENO, buf, n);
    if (got > 0) {
      if (state.echoes) // what the terminal echoed stands on the screen
        state.screen.add_echo(reinterpret_cast<const char *>(buf),
                              static_cast<std::size_t>(got), state.echoctl);
      return static_cast<std::size_t>(got);
    }
    if (got == 0) {
      termios modes{};
      if (!state.in_terminal || (found & POLLHUP) != 0 ||
          ::tcgetattr(STDIN_FILENO, &modes) != 0 ||
          (modes.c_lflag & ICANON) != 0)
        return 0;
    } else if (errno == EAGAIN) {
      wait_ready(STDIN_FILENO, POLLIN, "standard input");
    } else if (errno != EINTR) {
      fail("standard input");
    }
  }
}

// What reaches the screen goes on its record, but for the bytes up to and
// with the last clear.
void write_out(const char *p, std::size_t n) {
  if (state.records) {
    std::size_t skip = state.unrecorded < n ? state.unrecorded : n;
    state.unrecorded -= skip;
    state.screen.add(p + skip, n - skip);
  }
  write_all(p, n);
}

void finish_text() {}

// The screen shows nothing after a clear: what is buffered up to here never
// reaches the record.
void clear(output &out) {
  state.screen.restart();
  put_clear(out);
  state.unrecorded = out.buffered();
}

int wait_key(output &out, input &in) {
  int fd = key_fd();
  if (fd < 0)
    return no_key;
  key_wait wait(fd, out, in);
  if (!wait.start())
    return no_key;
  return read_key([&](int ms) { return wait.next_byte(ms); }, state.text);
}

} // namespace sys
} // namespace console
