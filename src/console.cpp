// The console's part that is the same on every system: the buffered streams
// and their reading rules, the visible form of element text, and when output
// is written out. Everything that touches the system goes through
// console_sys.h.
#include "console.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "console_sys.h"
#include "utf8.h"

namespace console {

output cout;
input cin;

namespace {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
bool is_space(int c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') < 5;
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

// How a line of text (without its line break) lies on rows of cols columns,
// as the terminal wraps it: a character that does not fit in what is left
// of a row goes to the next one, and a line that exactly fills its last row
// does not move on until something more is written.
struct layout {
  long rows = 1;          // the rows the line takes
  std::size_t offset = 0; // where row `wanted` (from 0) begins in the line
};

layout lay_out(const char *text, std::size_t n, int cols, long wanted) {
  layout l;
  int col = 0;
  for (std::size_t i = 0; i < n;) {
    char c = text[i];
    std::size_t len = 1;
    if (c == '\r') {
      col = 0;
    } else if (c == '\t') {
      if (col < cols) {
        int stop = (col / 8 + 1) * 8;
        col = stop < cols ? stop : cols - 1;
      }
    } else {
      int w = sys::char_width(text + i, n - i, len);
      if (w > 0 && col + w > cols) {
        if (l.rows++ == wanted)
          l.offset = i;
        col = 0;
      }
      col += w;
    }
    i += len;
  }
  return l;
}

// Where the last screenful of text begins: as many of its last rows as the
// screen has, a line longer than the screen is wide counting as the rows it
// wraps onto. The first of them may be the last rows of a longer line.
std::size_t screenful_start(const char *text, std::size_t n, sys::size screen) {
  if (screen.rows <= 0 || screen.cols <= 0)
    return 0;
  long rows = 0;
  std::size_t end = n;
  for (;;) {
    std::size_t start = end;
    while (start > 0 && text[start - 1] != '\n')
      --start;
    long need = lay_out(text + start, end - start, screen.cols, -1).rows;
    if (rows + need > screen.rows) {
      long hidden = rows + need - screen.rows; // rows above the screen's top
      if (hidden == need)
        return end + 1; // the line after this one is the first on the screen
      return start +
             lay_out(text + start, end - start, screen.cols, hidden).offset;
    }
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

void output::reset(bool terminal, const text_rules &text, char *buf,
                   std::size_t size, char *screen, std::size_t screen_size) {
  buf_ = buf;
  size_ = size;
  screen_ = screen;
  screen_size_ = screen_size;
  len_ = mark_ = screen_len_ = 0;
  terminal_ = terminal;
  text_ = text;
}

// What does not fit in the buffer: write out the buffer, then keep the text,
// or write it straight out when it is larger than the whole buffer.
void output::put_long(const char *p, std::size_t n) {
  flush();
  if (n < size_) {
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
  const std::size_t cap = screen_size_;
  if (cap == 0)
    return; // this system keeps no record of the screen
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

void output::echoed(const char *p, std::size_t n) {
  if (terminal_)
    write_visibly(p, n, true);
}

output &output::operator<<(shown element) {
  if (!terminal_)
    return *this << element.text;
  write_visibly(element.text, std::strlen(element.text), false);
  return *this;
}

// Writes text to the terminal (or, with to_record, straight into the record
// of the screen) with its controls in the form that the terminal uses to
// echo them (^[ for ESC, ^G for BEL, ^? for DEL), and C1 controls in the
// form cat -v uses (M-^[ for CSI): a C1 control comes as a UTF-8 character
// where the screen reads UTF-8, or as a byte that stands alone where the
// screen takes such bytes as controls. Every other character, and every
// other byte, is written as it stands.
void output::write_visibly(const char *text, std::size_t n, bool to_record) {
  auto emit = [&](const char *p, std::size_t len) {
    if (to_record)
      remember(p, len);
    else
      put(p, len);
  };
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + n, *run = p;
  while (p < end) {
    char32_t cp = *p;
    std::size_t len = 0;
    if (text_.screen_utf8 && cp >= 0x80)
      len = utf8::decode(p, static_cast<std::size_t>(end - p), cp);
    bool control;
    if (len > 1) {
      control = cp <= 0x9F;
    } else {
      len = 1;
      cp = *p;
      control = (cp < 0x20 && !is_space(static_cast<int>(cp))) ||
                (cp == 0x7F && text_.del) ||
                (cp >= 0x80 && cp <= 0x9F && text_.c1_bytes);
    }
    if (control) {
      emit(reinterpret_cast<const char *>(run),
           static_cast<std::size_t>(p - run));
      const char visible[] = {'M', '-', '^',
                              static_cast<char>((cp & 0x7F) ^ 0x40)};
      if (cp >= 0x80)
        emit(visible, 4);
      else
        emit(visible + 2, 2);
      run = p + len;
    }
    p += len;
  }
  emit(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
}

// ---------------------------------------------------------------------------
// Standard input
// ---------------------------------------------------------------------------

void input::reset(const text_rules &text, bool echoes, unsigned char *buf,
                  std::size_t size) {
  buf_ = buf;
  size_ = size;
  utf8_ = text.utf8;
  echoes_ = echoes;
  pos_ = end_ = 0;
  eof_ = failed_ = false;
}

// Refills the buffer. This is where the program waits for input, so all
// output is written out first; what the terminal echoed meanwhile is part
// of the screen from then on.
bool input::fill() {
  cout.flush();
  std::size_t n = sys::read_in(buf_, size_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  if (echoes_)
    cout.echoed(reinterpret_cast<const char *>(buf_), n);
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
        if (utf8_ && utf8::is_continuation(*p))
          len = utf8::whole_prefix(word, len);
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
  sys::streams s = sys::setup();
  cout.reset(s.terminal, s.text, s.out, s.out_size, s.screen, s.screen_size);
  cin.reset(s.text, s.echoes, s.in, s.in_size);
}

void clrscr() {
  if (!cout.terminal())
    return;
  sys::clear(cout);
  cout.cleared();
}

int getch() {
  if (!cout.terminal())
    return no_key; // nobody is looking at a screen: nothing to wait for
  cout.flush();
  return sys::wait_key(cout);
}

} // namespace console
