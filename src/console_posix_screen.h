// What a terminal's screen shows of the program, kept so that the screen
// can be drawn again after a stop, when the shell has written over it: the
// text written since the last clear, with what the terminal echoed of the
// lines typed meanwhile, and where the last screenful of it begins. Plain
// C++ on the C library's locale functions, so that it is tested as it is.
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace console {
namespace sys {

// How many columns the character at the start of p[0..n) takes on the
// screen, as the terminal counts them by the locale (0 for a combining mark,
// 2 for a wide character); its length in bytes goes into len, at least 1. A
// byte that is no character of the locale's, and a character that it cannot
// print, take one column, as terminals show them.
inline int columns_of(const char *p, std::size_t n, std::size_t &len) {
  std::mbstate_t state{};
  wchar_t c = 0;
  std::size_t got = std::mbrtowc(&c, p, n, &state);
  if (got == 0 || got > n) {
    len = 1;
    return 1;
  }
  len = got;
  int w = ::wcwidth(c);
  return w < 0 ? 1 : w;
}

// How a line of text (without its line break) lies on rows of cols columns,
// as the terminal wraps it: a character that does not fit in what is left
// of a row goes to the next one, and a line that exactly fills its last row
// does not move on until something more is written. A character wider than
// a whole row (a wide one at one column) stays at the start of its row and
// leaves the cursor there, as tmux draws it.
struct line_layout {
  long rows = 1;          // the rows the line takes
  std::size_t offset = 0; // where row `wanted` (from 0) begins in the line
};

inline line_layout lay_out(const char *text, std::size_t n, int cols,
                           long wanted) {
  line_layout l;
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
      int w = columns_of(text + i, n - i, len);
      if (w > 0 && col > 0 && col + w > cols) {
        if (l.rows++ == wanted)
          l.offset = i;
        col = 0;
      }
      if (w <= cols)
        col += w;
    }
    i += len;
  }
  return l;
}

// Where the last screenful of text begins on a screen of rows and cols: as
// many of its last rows as the screen has, a line longer than the screen is
// wide counting as the rows it wraps onto. The first of them may be the
// last rows of a longer line.
inline std::size_t screenful_start(const char *text, std::size_t n, int rows,
                                   int cols) {
  if (rows <= 0 || cols <= 0)
    return 0;
  long used = 0;
  std::size_t end = n;
  for (;;) {
    std::size_t start = end;
    while (start > 0 && text[start - 1] != '\n')
      --start;
    long need = lay_out(text + start, end - start, cols, -1).rows;
    if (used + need > rows) {
      long hidden = used + need - rows; // rows above the screen's top
      if (hidden == need)
        return end + 1; // the line after this one is the first on the screen
      return start + lay_out(text + start, end - start, cols, hidden).offset;
    }
    used += need;
    if (start == 0)
      return 0;
    end = start - 1;
  }
}

// The record itself, in storage that the system hands over. Only its latest
// part is kept when there is more: the oldest text is dropped a quarter of
// the storage at a time, so that a long listing moves the record seldom.
class screen_record {
public:
  void use(char *buf, std::size_t size) {
    buf_ = buf;
    size_ = size;
    len_ = erased_ = 0;
  }

  const char *text() const { return buf_; }
  std::size_t size() const { return len_; }

  // The screen was cleared: it shows nothing.
  void restart() { len_ = 0; }

  // The clear reached the screen while n bytes typed at the terminal waited
  // to be read: the terminal had echoed them before it, and the clear
  // erased them.
  void erased_typed(std::size_t n) { erased_ = n; }

  // Bytes read from the terminal, which echoed them as they were typed:
  // what the last clear did not erase stands on the screen.
  void add_typed(const char *p, std::size_t n, bool echoctl) {
    std::size_t gone = skip_typed(n);
    add_echo(p + gone, n - gone, echoctl);
  }

  // Typed bytes read that the screen does not show (they were typed while
  // the shell had the screen, or unechoed at a key wait), which are only
  // counted off. Returns how many of them the last clear erased.
  std::size_t skip_typed(std::size_t n) {
    std::size_t gone = erased_ < n ? erased_ : n;
    erased_ -= gone;
    return gone;
  }

  // Text that reached the screen.
  void add(const char *p, std::size_t n) {
    if (size_ == 0)
      return;
    if (n >= size_) {
      std::memcpy(buf_, p + n - size_, size_);
      len_ = size_;
      return;
    }
    if (len_ + n > size_) {
      std::size_t drop = len_ + n - size_;
      if (drop < size_ / 4)
        drop = len_ < size_ / 4 ? len_ : size_ / 4;
      std::memmove(buf_, buf_ + drop, len_ - drop);
      len_ -= drop;
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }

  // A line that the terminal echoed as it was typed, in the form it echoed
  // it: with echoctl, a control character other than tab and line feed as
  // ^X (a carriage return that was not made a line feed, ^M), DEL as ^?.
  void add_echo(const char *p, std::size_t n, bool echoctl) {
    const char *run = p, *end = p + n;
    for (; echoctl && p < end; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if ((c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n')
        continue;
      add(run, static_cast<std::size_t>(p - run));
      const char caret[] = {'^', static_cast<char>(c ^ 0x40)};
      add(caret, 2);
      run = p + 1;
    }
    add(run, static_cast<std::size_t>(end - run));
  }

  // Keeps only the last screenful, on a screen of rows and cols.
  void keep_screenful(int rows, int cols) {
    std::size_t start = screenful_start(buf_, len_, rows, cols);
    std::memmove(buf_, buf_ + start, len_ - start);
    len_ -= start;
  }

private:
  char *buf_ = nullptr;
  std::size_t size_ = 0, len_ = 0;
  std::size_t erased_ = 0; // typed bytes still to read that a clear erased
};

} // namespace sys
} // namespace console
