// How a terminal lays the program's screen out on its rows, so that a
// screen drawn again from the program's own state (console.h) shows what it
// showed: which row each character of the screen's text lands on, and which
// rows its last screenful holds. A character that does not fit in what is
// left of a row goes to the next one, and a line that exactly fills its row
// does not move on until something more is written; a character wider than
// a whole row (a wide one at one column) stays at the start of its row and
// leaves the cursor there, as tmux draws it. What a character is, is the
// charset's rule (charset.h); how many columns it takes, the system's to
// say. Plain C++, tested by a table.
#pragma once

#include <cstddef>

#include "charset.h"
#include "console.h"

namespace console {

// The rows of a screen cols columns wide, as text is written to it from its
// top left corner.
class rows_of_text {
public:
  explicit rows_of_text(int cols) : cols_(cols) {}

  // A character of w columns: the row it stands on.
  long put(int w) {
    if (w > 0 && col_ > 0 && col_ + w > cols_) {
      ++row_;
      col_ = 0;
    }
    if (w <= cols_)
      col_ += w;
    return row_;
  }
  // A line break: the row that the next line begins on.
  long line_break() {
    col_ = 0;
    return ++row_;
  }
  long row() const { return row_; }

private:
  int cols_, col_ = 0;
  long row_ = 0;
};

// The first row of a text whose last character stands on row last that a
// screen of rows shows: as many of the text's last rows as it has.
constexpr long first_shown_row(long last, int rows) {
  return rows > 0 && last >= rows ? last - rows + 1 : 0;
}

// The last screenful of a screen's text on rows of cols columns. The text
// comes twice, piece by piece as it was written: first to be measured, then,
// after draw(), to be drawn, when put(p, n) takes the pieces of it that the
// screen's last rows show. widths(code) is how many columns the character
// of that code takes on the terminal.
template <class Widths, class Put> class last_screenful {
public:
  last_screenful(int rows, int cols, const charset::rule &text, Widths widths,
                 Put put)
      : rows_(rows), cols_(cols), layout_(cols), text_(text), widths_(widths),
        put_(put) {}

  // A piece of the text: the program's own, whose only control is the line
  // feed; or, with stored, element text up to its NUL, shown as the
  // terminal gets it (charset.h).
  void add(const char *p, std::size_t n, bool stored) {
    if (stored)
      charset::write_visibly(
          text_, p, [this](const char *q, std::size_t m) { add_shown(q, m); });
    else
      add_shown(p, n);
  }

  // The text has been measured: from here on it is drawn.
  void draw() {
    first_ = first_shown_row(layout_.row(), rows_);
    layout_ = rows_of_text(cols_);
    drawing_ = true;
  }

private:
  // Text as it reaches the screen, a character at a time. A line break is
  // written only inside what is shown: the first row shown starts at the
  // screen's top.
  void add_shown(const char *p, std::size_t n) {
    const unsigned char *c = reinterpret_cast<const unsigned char *>(p);
    for (std::size_t i = 0, len = 1; i < n; i += len) {
      len = 1;
      if (c[i] == '\n') {
        if (layout_.line_break() > first_ && drawing_)
          put_(p + i, 1);
        continue;
      }
      int w = 1; // ASCII, and a byte that is no character, as shown
      if (c[i] >= 0x80) {
        charset::found f = text_.at(c + i, n - i);
        if (f.is == charset::what::text) {
          len = f.length;
          w = widths_(f.code);
        }
      }
      if (layout_.put(w) >= first_ && drawing_)
        put_(p + i, len);
    }
  }

  int rows_, cols_;
  rows_of_text layout_;
  const charset::rule &text_;
  Widths widths_;
  Put put_;
  long first_ = 0;
  bool drawing_ = false;
};

// Draws, through put(p, n), the last screenful on rows of cols columns of
// what the screen shows, as the dialogue's painter writes it (console.h):
// the painter writes it twice, to be measured and then drawn.
template <class Widths, class Put>
void draw_last_screenful(int rows, int cols, const charset::rule &text,
                         Widths widths, Put put) {
  using drawing = last_screenful<Widths, Put>;
  drawing drawn(rows, cols, text, widths, put);
  screen s([](void *to, const char *p, std::size_t n,
              bool stored) { static_cast<drawing *>(to)->add(p, n, stored); },
           &drawn);
  paint(s);
  drawn.draw();
  paint(s);
}

} // namespace console
