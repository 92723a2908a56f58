#include "console.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <err.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <term.h>

namespace console {

output cout;
input cin;

namespace {

// ---------------------------------------------------------------------------
// Low-level I/O
// ---------------------------------------------------------------------------

// Waits until fd is ready, for a descriptor that was left non-blocking by
// whoever started the program.
void wait_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// Writes all of p to standard output. Output that cannot be written ends the
// program with a message and status 1: it is never reported as success.
void write_out(const char *p, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(STDOUT_FILENO, p, n);
    if (done >= 0) {
      p += done;
      n -= static_cast<std::size_t>(done);
    } else if (errno == EAGAIN) {
      wait_ready(STDOUT_FILENO, POLLOUT);
    } else if (errno != EINTR) {
      err(1, "standard output");
    }
  }
}

// Blank, tab, line feed, vertical tab, form feed, carriage return.
bool is_space(int c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') < 5;
}

// The second and later bytes of a UTF-8 character are 10xxxxxx.
bool is_continuation(int c) {
  return (c & 0xC0) == 0x80;
}

// The value of c as a digit in base, or -1.
int digit_value(int c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Where the last character of word[0..len) starts when it is a multi-byte
// UTF-8 character; len when its bytes do not form such a start.
std::size_t last_char_start(const char *word, std::size_t len) {
  std::size_t i = len;
  while (i > 0 && len - i < 4) {
    unsigned char c = static_cast<unsigned char>(word[--i]);
    if (!is_continuation(c))
      return c >= 0xC0 ? i : len;
  }
  return len;
}

// ---------------------------------------------------------------------------
// Screen clear
// ---------------------------------------------------------------------------

// The bytes that clear this terminal, worked out once at start.
char clear_seq[128];
std::size_t clear_len = 0;

// tputs() hands the expanded sequence over one byte at a time.
int collect_clear(int c) {
  if (clear_len < sizeof clear_seq)
    clear_seq[clear_len++] = static_cast<char>(c);
  return c;
}

// Takes the clear sequence from the terminal's description. A terminal that
// has none (a hardcopy or dumb terminal) gets nothing; when the terminal is
// unknown, the ANSI sequence that nearly every emulator understands.
void load_clear() {
  clear_len = 0;
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) {
    static const char ansi[] = "\033[H\033[2J";
    std::memcpy(clear_seq, ansi, sizeof ansi - 1);
    clear_len = sizeof ansi - 1;
    return;
  }
  char name[] = "clear";
  const char *cap = tigetstr(name);
  if (cap != nullptr && cap != reinterpret_cast<char *>(-1))
    tputs(cap, 1, collect_clear);
  del_curterm(cur_term);
}

// ---------------------------------------------------------------------------
// Key wait
// ---------------------------------------------------------------------------

// The signals that end or stop a program from the keyboard or from outside.
// During a key wait the terminal is in single-key mode, so each of them is
// caught, the terminal put back, and the signal's own action then taken.
const int wait_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

volatile sig_atomic_t caught_signal = 0;

// Only records the signal: the wait acts on it outside the handler, where it
// is safe to change the terminal's modes and the signal's disposition.
void on_signal(int sig) {
  caught_signal = sig;
}

// Without SA_RESTART, so that the signal interrupts the wait's ppoll().
void catch_signal(int sig) {
  struct sigaction catcher {};
  catcher.sa_handler = on_signal;
  sigemptyset(&catcher.sa_mask);
  sigaction(sig, &catcher, nullptr);
}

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
// the wait; the terminating signals put it back too before they act.
class key_mode {
public:
  explicit key_mode(int fd) : fd_(fd) {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : wait_signals)
      sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    wait_mask_ = old_mask_;

    caught_signal = 0;
    for (std::size_t i = 0; i < count; ++i) {
      int sig = wait_signals[i];
      sigaction(sig, nullptr, &old_actions_[i]);
      // A signal that whoever started the program ignores or blocks is left
      // that way.
      if (old_actions_[i].sa_handler == SIG_IGN || sigismember(&old_mask_, sig))
        continue;
      catch_signal(sig);
      sigdelset(&wait_mask_, sig);
    }

    active_ = ::tcgetattr(fd_, &saved_) == 0 && enter();
  }

  ~key_mode() {
    if (active_)
      leave();
    for (std::size_t i = 0; i < count; ++i)
      sigaction(wait_signals[i], &old_actions_[i], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  key_mode(const key_mode &) = delete;
  key_mode &operator=(const key_mode &) = delete;

  bool active() const { return active_; }

  // Reads one byte, waiting at most timeout_ms (forever when negative).
  // Returns the byte, or -1 when none came in time or the terminal is gone.
  // A terminating signal that arrives meanwhile ends the program here.
  int next_byte(int timeout_ms) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
      int ready =
          ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask_);
      if (ready < 0 && errno == EINTR) {
        take_signal();
        continue;
      }
      if (ready <= 0)
        return -1;
      unsigned char c;
      ssize_t n = ::read(fd_, &c, 1);
      if (n == 1)
        return c;
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      return -1; // hangup or a read error: there is no key to wait for
    }
  }

private:
  static constexpr std::size_t count =
      sizeof wait_signals / sizeof *wait_signals;

  // Unechoed, one byte at a time. Signals from the keyboard stay on, so that
  // Ctrl-C, Ctrl-\ and Ctrl-Z work here as they do anywhere else.
  bool enter() {
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }

  // Puts back the modes found when the wait began.
  void leave() {
    if (::tcsetattr(fd_, TCSANOW, &saved_) != 0)
      warn("cannot restore the terminal's modes");
  }

  // Acts on a signal caught during the wait, with the terminal put back
  // first. A stop leaves the terminal in its usual mode while the program is
  // stopped, and single-key mode returns when it continues. Any other signal
  // ends the program by that same signal, so its parent sees what happened.
  void take_signal() {
    int sig = caught_signal;
    caught_signal = 0;
    if (sig == 0)
      return;
    leave();
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    std::signal(sig, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(sig); // a stop returns here once the program is continued
    sigprocmask(SIG_BLOCK, &just, nullptr);
    catch_signal(sig);
    enter();
  }

  int fd_;
  termios saved_{};
  bool active_ = false;
  sigset_t old_mask_{}, wait_mask_{};
  struct sigaction old_actions_[count] {};
};

// Reads the bytes of one key, so that no part of it reaches the next read:
// an escape sequence (ESC [ ... final, ESC O x), Alt with a key (ESC x), a
// lone Esc, or a whole UTF-8 character. Returns the key's first byte.
int read_key(key_mode &mode) {
  int first = mode.next_byte(-1);
  if (first < 0)
    return 0;
  int c = first;
  if (first == 0x1B) {
    c = mode.next_byte(sequence_ms);
    if (c == '[') {
      // Control sequence: parameter and intermediate bytes, then one final
      // byte. The Linux console's F1-F5 add one byte after a second '['.
      c = mode.next_byte(sequence_ms);
      if (c == '[') {
        mode.next_byte(sequence_ms);
        return first;
      }
      while (c >= 0x20 && c <= 0x3F)
        c = mode.next_byte(sequence_ms);
      return first;
    }
    if (c == 'O') {
      mode.next_byte(sequence_ms);
      return first;
    }
    if (c < 0)
      return first; // a lone Esc
    // Alt with a key: the key may itself be a UTF-8 character.
  }
  if (c >= 0xC0) {
    // A lead byte tells how many continuation bytes follow; a byte that is
    // not one ends the character early.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    while (more > 0 && is_continuation(mode.next_byte(sequence_ms)))
      --more;
  }
  return first;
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
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Standard output
// ---------------------------------------------------------------------------

void output::reset(bool terminal) {
  len_ = 0;
  terminal_ = terminal;
}

// What does not fit in the buffer: write out the buffer, then keep the text,
// or write it straight out when it is larger than the whole buffer.
void output::put_long(const char *p, std::size_t n) {
  flush();
  if (n < sizeof buf_) {
    std::memcpy(buf_, p, n);
    len_ = n;
  } else {
    write_out(p, n);
  }
}

void output::flush() {
  std::size_t n = len_;
  len_ = 0;
  write_out(buf_, n);
}

output &output::operator<<(shown element) {
  if (!terminal_)
    return *this << element.text;
  // On a terminal, control characters are written as the terminal echoes
  // them while they are typed: ^[ for ESC, ^G for BEL, ^? for DEL.
  const char *run = element.text;
  for (const char *p = run;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool control = (c < 0x20 && !is_space(c)) || c == 0x7F;
    if (c != '\0' && !control)
      continue;
    put(run, static_cast<std::size_t>(p - run));
    if (c == '\0')
      break;
    char caret[2] = {'^', static_cast<char>(c ^ 0x40)};
    put(caret, 2);
    run = p + 1;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Standard input
// ---------------------------------------------------------------------------

void input::reset() {
  pos_ = end_ = 0;
  eof_ = failed_ = false;
}

// Refills the buffer. This is where the program waits for input, so all
// output is written out first.
bool input::fill() {
  cout.flush();
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf_, sizeof buf_);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EAGAIN)
      wait_ready(STDIN_FILENO, POLLIN);
    else if (errno != EINTR)
      err(1, "standard input");
  }
}

// The slow side of peek(): the buffer is used up.
int input::refill() {
  if (eof_ || !fill())
    return EOF;
  return buf_[pos_];
}

// Skips whitespace; false when the input ends first.
bool input::skip_space() {
  int c;
  while ((c = peek()) != EOF && is_space(c))
    ++pos_;
  return c != EOF;
}

void input::ignore_line() {
  while (peek() != EOF) {
    const void *nl = std::memchr(buf_ + pos_, '\n', end_ - pos_);
    if (nl != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const unsigned char *>(nl) -
                                      buf_) +
             1;
      return;
    }
    pos_ = end_;
  }
}

input &input::operator>>(short &n) {
  if (failed_)
    return *this;
  if (!skip_space()) {
    failed_ = true;
    return *this;
  }
  int c = peek();
  bool negative = c == '-';
  if (c == '+' || c == '-') {
    ++pos_;
    c = peek();
  }
  int base = 10;
  bool digits = false;
  if (c == '0') {
    ++pos_;
    c = peek();
    base = 8;
    digits = true;
    if (c == 'x' || c == 'X') {
      ++pos_;
      c = peek();
      base = 16;
      digits = false; // "0x" needs a hexadecimal digit after it
    }
  }
  long value = 0;
  for (int d; (d = digit_value(c, base)) >= 0; c = peek()) {
    ++pos_;
    digits = true;
    if (value <= SHRT_MAX + 1L)
      value = value * base + d; // past the range of a short, only consume
  }
  if (!digits) {
    failed_ = true;
    return *this;
  }
  if (negative)
    value = -value;
  n = static_cast<short>(value < SHRT_MIN   ? SHRT_MIN
                         : value > SHRT_MAX ? SHRT_MAX
                                            : value);
  return *this;
}

void input::read_word(char *word, std::size_t size) {
  std::size_t len = 0;
  word[0] = '\0';
  if (failed_)
    return;
  if (!skip_space()) {
    failed_ = true;
    return;
  }
  // The word is taken a buffer's worth at a time, scanned in place; its
  // bytes are copied while they are kept, then only skipped.
  bool keeping = true;
  do {
    const unsigned char *p = buf_ + pos_, *stop = buf_ + end_;
    for (; keeping && p < stop && !is_space(*p); ++p) {
      if (*p == '\0') {
        keeping = false;
      } else if (len == size - 1) {
        // Full. A character cut in two by the limit is left out whole.
        keeping = false;
        if (is_continuation(*p))
          len = last_char_start(word, len);
      } else {
        word[len++] = static_cast<char>(*p);
      }
    }
    while (p < stop && !is_space(*p))
      ++p;
    pos_ = static_cast<std::size_t>(p - buf_);
  } while (pos_ == end_ && refill() != EOF);
  word[len] = '\0';
}

// ---------------------------------------------------------------------------
// Setup, screen clear and key wait
// ---------------------------------------------------------------------------

void setup() {
  hold_standard_fds();
  bool terminal = ::isatty(STDOUT_FILENO);
  cout.reset(terminal);
  cin.reset();
  if (terminal)
    load_clear();
}

void clrscr() {
  if (cout.terminal_)
    cout.put(clear_seq, clear_len);
}

int getch() {
  if (!cout.terminal())
    return 0; // nobody is looking at a screen: nothing to wait for
  cout.flush();
  int fd = key_fd();
  if (fd < 0)
    return 0;
  key_mode mode(fd);
  if (!mode.active())
    return 0;
  return read_key(mode);
}

} // namespace console
