// The console's part that is the same on every system: the buffered streams
// and their reading rules, the visible form of element text, and when output
// is written out. Everything that touches the system goes through
// console_sys.h.
#include "console.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>

#include "charset.h"
#include "console_sys.h"

namespace console {

output cout;
input cin;

namespace {

// What the system side said of the streams at setup(): the rule of their
// text's charset, which output and input both follow, and their buffers.
sys::streams streams;
const charset::rule &rules = streams.text;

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

} // namespace

// ---------------------------------------------------------------------------
// Standard output
// ---------------------------------------------------------------------------

void output::reset(bool terminal, char *buf, std::size_t size) {
  buf_ = buf;
  size_ = size;
  len_ = 0;
  terminal_ = terminal;
}

void output::flush() {
  write_buffer();
  sys::finish_text();
}

// What does not fit in the rest of the buffer: the buffer is written out and
// the text starts it afresh, so that a text put at once goes out in one
// write. No text is as long as a buffer: the longest is the menu, under 150
// bytes with CR LF line ends, and the smallest buffer is 512 (DOS's); the
// other texts are words of 20 bytes or less, a visible form of 4, an ANSI
// clear of 7, and a terminal's own clear, which comes a byte at a time.
void output::put_long(const char *p, std::size_t n) {
  assert(n <= size_);
  write_buffer();
  std::memcpy(buf_, p, n);
  len_ = n;
}

void output::write_buffer() {
  std::size_t n = len_;
  len_ = 0;
  sys::write_out(buf_, n);
}

// Writes text to the terminal as the charset's rule shows it.
void output::write_visibly(const char *text) {
  charset::write_visibly(rules, text,
                         [this](const char *p, std::size_t n) { put(p, n); });
}

// ---------------------------------------------------------------------------
// Standard input
// ---------------------------------------------------------------------------

void input::reset(unsigned char *buf, std::size_t size) {
  buf_ = buf;
  size_ = size;
  pos_ = end_ = 0;
  eof_ = failed_ = false;
}

// Refills the buffer. This is where the program waits for input, so all
// output is written out first.
bool input::fill() {
  cout.flush();
  std::size_t n = sys::read_in(buf_, size_);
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
  for (;;) {
    pos_ = space_end();
    if (pos_ < end_)
      return true;
    if (refill() == EOF)
      return false;
  }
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

input &input::read_number(short &n) {
  if (failed_)
    return *this;
  if (!skip_space()) {
    failed_ = true;
    return *this;
  }
  if (one_digit(n))
    return *this;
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
  // The common word, short and ended by whitespace within the buffer,
  // found and copied in one scan: bytes above the blank are never
  // whitespace or NUL.
  {
    const unsigned char *p = buf_ + pos_, *q = p;
    const unsigned char *stop = end_ - pos_ < size ? buf_ + end_ : p + size;
    while (q < stop && (*q > ' ' || (*q != '\0' && !is_space(*q))))
      ++q;
    if (q < stop && *q != '\0') {
      std::size_t n = static_cast<std::size_t>(q - p);
      std::memcpy(word, p, n);
      word[n] = '\0';
      pos_ += n;
      return;
    }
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
        len = rules.whole_prefix(word, len, *p);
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
  streams = sys::setup();
  cout.reset(streams.terminal, streams.out, streams.out_size);
  cin.reset(streams.in, streams.in_size);
}

void clear_terminal() {
  sys::clear(cout);
}

int getch() {
  if (!cout.terminal())
    return no_key; // nobody is looking at a screen: nothing to wait for
  cout.flush();
  return sys::wait_key(cout);
}

} // namespace console
