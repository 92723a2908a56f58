// The console's part that is the same on every system: the buffered streams
// and their reading rules, the visible form of element text, and when output
// is written out. Everything that touches the system goes through
// console_sys.h.
#include "console.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "console_sys.h"

namespace console {

output cout;
input cin;

namespace {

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

// How many bytes a UTF-8 lead byte says its character has; 1 for any other
// byte, which stands alone.
std::size_t char_length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Where word[0..len) must be cut so that it ends with a whole character: the
// start of its last character when the limit has cut that one short, else
// len. Only a character whose lead byte promises more bytes than follow it
// is cut; a stray continuation byte after a whole character cuts nothing.
std::size_t whole_chars(const char *word, std::size_t len) {
  for (std::size_t i = len; i > 0 && len - i < 4;) {
    unsigned char c = static_cast<unsigned char>(word[--i]);
    if (!is_continuation(c))
      return len - i < char_length(c) ? i : len;
  }
  return len;
}

// The length of the well-formed UTF-8 character of two or more bytes at p,
// with its code point in cp; 0 when the bytes at p are not one (a stray
// continuation byte, an overlong form, a surrogate, a cut character).
std::size_t utf8_char(const unsigned char *p, unsigned &cp) {
  static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  std::size_t n = char_length(p[0]);
  if (n == 1 || p[0] < 0xC2 || p[0] > 0xF4)
    return 0;
  cp = p[0] & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if (!is_continuation(p[i]))
      return 0; // also stops at the terminating NUL
    cp = cp << 6 | (p[i] & 0x3F);
  }
  if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return 0;
  return n;
}

// Where the last screenful of text begins: as many whole lines from its end
// as the screen has rows, counting a line longer than the screen is wide as
// the rows it wraps onto.
std::size_t screenful_start(const char *text, std::size_t n, sys::size screen) {
  if (screen.rows <= 0 || screen.cols <= 0)
    return 0;
  long rows = 0;
  std::size_t end = n;
  for (;;) {
    std::size_t start = end, chars = 0;
    for (; start > 0 && text[start - 1] != '\n'; --start)
      chars += !is_continuation(static_cast<unsigned char>(text[start - 1]));
    long need =
        chars == 0 ? 1 : static_cast<long>((chars - 1) / screen.cols + 1);
    if (rows + need > screen.rows && rows > 0)
      return end + 1; // the line after this one is the first that fits
    rows += need;
    if (start == 0)
      return 0;
    end = start - 1;
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Standard output
// ---------------------------------------------------------------------------

void output::reset(bool terminal) {
  len_ = mark_ = screen_len_ = 0;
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
    if (terminal_)
      remember(p, n);
    sys::write_out(p, n);
  }
}

void output::flush() {
  std::size_t n = len_;
  if (terminal_)
    remember(buf_ + mark_, n - mark_);
  len_ = mark_ = 0;
  sys::write_out(buf_, n);
}

// Adds text to the record of the screen, keeping only its latest part. The
// oldest text is dropped a quarter of the record at a time, so that a long
// listing moves the record seldom.
void output::remember(const char *p, std::size_t n) {
  const std::size_t cap = sizeof screen_;
  if (n >= cap) {
    std::memcpy(screen_, p + n - cap, cap);
    screen_len_ = cap;
    return;
  }
  if (screen_len_ + n > cap) {
    std::size_t drop = screen_len_ + n - cap;
    if (drop < cap / 4)
      drop = screen_len_ < cap / 4 ? screen_len_ : cap / 4;
    std::memmove(screen_, screen_ + drop, screen_len_ - drop);
    screen_len_ -= drop;
  }
  std::memcpy(screen_ + screen_len_, p, n);
  screen_len_ += n;
}

void output::cleared() {
  screen_len_ = 0;
  mark_ = len_;
}

void output::repaint() {
  flush();
  std::size_t start = screenful_start(screen_, screen_len_, sys::screen_size());
  std::size_t n = screen_len_ - start;
  std::memmove(screen_, screen_ + start, n);
  screen_len_ = n;
  sys::clear(*this);
  mark_ = len_; // the clear itself is not part of what the screen shows
  flush();
  sys::write_out(screen_, n);
}

output &output::operator<<(shown element) {
  if (!terminal_)
    return *this << element.text;
  // On a terminal, controls are written in the form that the terminal uses
  // to echo them (^[ for ESC, ^G for BEL, ^? for DEL), and C1 controls in
  // the form cat -v uses (M-^[ for CSI), whether they come as a UTF-8
  // character or as a byte that is no part of one. Every other character,
  // and every other byte, is written as stored.
  const unsigned char *p =
      reinterpret_cast<const unsigned char *>(element.text);
  const unsigned char *run = p;
  while (*p != '\0') {
    unsigned cp = *p;
    std::size_t n = cp >= 0x80 ? utf8_char(p, cp) : 1;
    if (n == 0) {
      n = 1;
      cp = *p;
    }
    bool c0 = (cp < 0x20 && !is_space(static_cast<int>(cp))) || cp == 0x7F;
    bool c1 = cp >= 0x80 && cp <= 0x9F;
    if (c0 || c1) {
      put(reinterpret_cast<const char *>(run),
          static_cast<std::size_t>(p - run));
      const char visible[] = {'M', '-', '^',
                              static_cast<char>((cp & 0x7F) ^ 0x40)};
      put(c1 ? visible : visible + 2, c1 ? 4 : 2);
      run = p + n;
    }
    p += n;
  }
  put(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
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
  std::size_t n = sys::read_in(buf_, sizeof buf_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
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
          len = whole_chars(word, len);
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
  cout.reset(sys::setup());
  cin.reset();
}

void clrscr() {
  if (!cout.terminal())
    return;
  sys::clear(cout);
  cout.cleared();
}

int getch() {
  if (!cout.terminal())
    return 0; // nobody is looking at a screen: nothing to wait for
  cout.flush();
  return sys::wait_key();
}

} // namespace console
