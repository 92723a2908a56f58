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

// How many of the left bytes from p are a word's: up to the first
// whitespace, or all of them. Eight bytes at a time while eight are left,
// a byte not above the blank is found at once, and the scan goes on after
// it when it is a NUL or another control, which are part of the word; the
// last few bytes, at the buffer's end, are taken one by one.
std::size_t word_length(const unsigned char *p, std::size_t left) {
  for (std::size_t n = 0;; ++n) {
    if constexpr (byte_blocks::wide)
      n = static_cast<std::size_t>(
          byte_blocks::skip_to_below(p + n, p + left, ' ' + 1) - p);
    if (n == left || is_space(p[n]))
      return n;
  }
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
// bytes with CR LF line ends, and the smallest output buffer is DOS's, of
// 1,024 bytes; the other texts are words of 20 bytes or less, a visible form
// of 4, an ANSI clear of 7, and a terminal's own clear, which comes a byte at
// a time.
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

// The rest of element text, from the first byte that put_shown() did not
// take: at a terminal as the charset's rule shows it, elsewhere as stored.
void output::put_rest(const char *text) {
  if (terminal_)
    charset::write_visibly(rules, text,
                           [this](const char *p, std::size_t n) { put(p, n); });
  else
    put(text, std::strlen(text));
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

// The slow side of a read that reaches the buffer's end: the next block of
// the input; false at its end, which the stream then stays at.
bool input::more() {
  return !eof_ && fill();
}

// The slow side of start(): the buffer ended in whitespace. False when the
// input ends first; else the text starts at pos_.
bool input::skip_space() {
  while (more()) {
    std::size_t at = pos_;
    bool text = skip_blanks(at);
    pos_ = at;
    if (text)
      return true;
  }
  return false;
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

// Any number but the common one, which operator>>() takes; the whitespace
// before it is skipped, and its first byte is in the buffer.
input &input::read_number(short &n) {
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

// Every word but the common one that operator>>() takes (every word where
// bytes are read one by one), from pos_: one that the buffer's end cuts,
// that is longer than limit bytes, or that has a NUL or another control in
// it. Its bytes are kept up to the limit, and
// past it as many as the cut looks at, to say where a long word must end
// (the charset's rule, which judges a character that the limit cuts up to
// its own end); the rest are dropped. Where the buffer ends first, the
// word goes on in the next one.
void input::read_word(char *word, std::size_t limit) {
  static_assert(cut_look + 1 == charset::max_length,
                "the cut looks at the rest of the longest character");
  unsigned char past[cut_look];
  std::size_t len = 0; // the word's bytes so far, counted to limit + cut_look
  for (;;) {
    const unsigned char *p = buf_ + pos_;
    std::size_t n = word_length(p, end_ - pos_);
    for (std::size_t i = 0; i < n && len < limit + cut_look; ++i, ++len)
      *(len < limit ? reinterpret_cast<unsigned char *>(word) + len
                    : past + (len - limit)) = p[i];
    pos_ += n;
    if (pos_ < end_ || !more())
      break;
  }
  word[len <= limit ? len
                    : rules.whole_prefix(word, limit, past, len - limit)] =
      '\0';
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
