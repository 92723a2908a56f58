// The console: the program's standard streams, the screen clear and the
// single-key wait.
//
// Output goes to one buffer that is written out when the program is about
// to wait (for a line of input or for a key), when the buffer is full, and
// at exit; systems whose screen is not a stream (the Windows console, the
// DOS screen) also write it out before a clear. So a script piped through
// the program costs few system calls, and a person at the terminal still
// sees every prompt before it is answered.
//
// This is the only part of the program that knows about terminals. This
// file and console.cpp are the same on every system; what differs (raw reads
// and writes, the clear, the key wait, signals, the size of the buffers and
// the kind of text) sits behind console_sys.h, in one file per system.
#pragma once

#include <cstddef>
#include <cstring>

#include "byte_blocks.h"

namespace console {

// What getch() returns for a key that types no character of its own (an
// arrow, a function key); any other key returns its character's code.
constexpr int no_char = 0;
// What getch() returns when there is no key to wait for.
constexpr int no_key = -1;

// Element text as the user typed it, stored in N bytes that a NUL ends
// within. Written to a terminal, its control characters, and the bytes that
// begin no character of the terminal's charset, are shown in a visible form
// (ESC as ^[, the C1 control CSI as M-^[; see charset.h), so that an element
// can never act on the screen; written anywhere else, it goes out as stored.
template <std::size_t N> struct shown {
  explicit shown(const char (&stored)[N]) : text(stored) {}
  const char (&text)[N];
};

// Blank, tab, line feed, vertical tab, form feed, carriage return: what every
// read skips first, and what ends a word. Each file that uses it has its
// own, which a 16-bit build calls the short way where it is not inlined.
static inline bool is_space(int c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') < 5;
}

// Standard output, buffered.
class output {
public:
  output &operator<<(const char *text) {
    put(text, std::strlen(text));
    return *this;
  }
  template <std::size_t N> output &operator<<(shown<N> element) {
    put_shown(element.text);
    return *this;
  }

  // Writes out what is buffered, before the program waits, clears the
  // screen or ends. A write error ends the program with a message and
  // status 1: output that was lost is never reported as success.
  void flush();

  // Takes standard output as it now is: whether it is a terminal, and the
  // storage for the buffer. What was buffered is dropped.
  void reset(bool terminal, char *buf, std::size_t size);
  bool terminal() const { return terminal_; }

  // Bytes as they stand: the program's texts, made in their system's form
  // (console_text.h), and the system's own sequences (a clear).
  void write(const char *p, std::size_t n) { put(p, n); }

private:
  // Inline, so that the length of a literal is known where it is written.
  void put(const char *p, std::size_t n) {
    if (n > size_ - len_)
      return put_long(p, n);
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void put_long(const char *p, std::size_t n);

  // Element text: the bytes at its start that go out as they stand (up to
  // its NUL; at a terminal, up to the first byte that is not printable
  // ASCII, which the charset's rule must look at) are found eight bytes at
  // a time, the text's N bytes copied whole and its end taken from them
  // after, with no length counted first. The rest, and all of a text that
  // the buffer's room cannot take whole, goes to put_rest().
  template <std::size_t N> void put_shown(const char (&text)[N]) {
    std::size_t n = 0;
    if constexpr (byte_blocks::wide && N >= byte_blocks::size) {
      if (size_ - len_ >= N) {
        const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
        std::memcpy(buf_ + len_, text, N);
        if (!terminal_) {
          len_ += byte_blocks::first_below<N>(t, 1); // a NUL ends it within N
          return;
        }
        n = byte_blocks::first_unprintable<N>(t);
        len_ += n;
        if (text[n] == '\0')
          return;
      }
    }
    put_rest(text + n);
  }
  void put_rest(const char *text);
  void write_buffer();

  char *buf_ = nullptr;
  std::size_t size_ = 0, len_ = 0;
  bool terminal_ = false;
};

// Standard input, read in large blocks. Reads follow the rules of formatted
// stream input: each skips leading whitespace; a read that finds no number
// where one is wanted fails; a read that meets the end of the input leaves
// the stream at its end. Once failed, every read fails at once without taking
// input, until clear().
class input {
public:
  // How many of a long word's bytes past the last one kept the cut may look
  // at: a character that the limit cuts is judged whole, up to its own end
  // (charset.h says it of every charset).
  static constexpr std::size_t cut_look = 7;

  // Reads an integer with an optional sign, in a base chosen by how it
  // begins: 0x or 0X for hexadecimal, any other leading 0 for octal, else
  // decimal. A number too large for a short is consumed whole and yields
  // SHRT_MAX or SHRT_MIN. On failure n is unchanged.
  //
  // The common choice, one digit and the whitespace after it (a line feed
  // first), is taken here at once; any other number, and one that the buffer's
  // end cuts after its first digit, read_number() reads.
  input &operator>>(short &n) {
    std::size_t at;
    if (!start(at))
      return *this;
    const unsigned char *p = buf_ + at;
    if (end_ - at >= 2 && static_cast<unsigned>(p[0] - '0') < 10 &&
        (p[1] == '\n' || is_space(p[1]))) {
      n = static_cast<short>(p[0] - '0');
      pos_ = at + 1;
      return *this;
    }
    pos_ = at;
    return read_number(n);
  }

  // Reads one word, up to the next whitespace. At most N-1 bytes are kept
  // (never half of a character of the text's charset) and a NUL ends the
  // kept text; the rest of the word is read and dropped. On failure the
  // word is empty.
  //
  // Where a word ends is found eight bytes at a time where registers hold
  // them: the first byte not above the blank, which ends the word if it is
  // whitespace (a NUL or another control is part of the word). The common
  // word, ended by whitespace within N bytes that the buffer holds, is
  // taken here, in one window of N bytes, copied whole; every other word,
  // read_word() takes, a buffer at a time, by the same scan
  // (word_length()).
  template <std::size_t N> input &operator>>(char (&word)[N]) {
    static_assert(N >= 2, "a word keeps at least one byte and its NUL");
    std::size_t at;
    if (!start(at)) {
      word[0] = '\0';
      return *this;
    }
    if constexpr (byte_blocks::wide && N >= byte_blocks::size) {
      const unsigned char *p = buf_ + at;
      if (end_ - at >= N) {
        std::size_t n = byte_blocks::first_below<N>(p, ' ' + 1);
        if (n < N && is_space(p[n])) {
          std::memcpy(word, p, N); // a constant size: a few moves, no count
          word[n] = '\0';
          pos_ = at + n;
          return *this;
        }
      }
    }
    pos_ = at;
    read_word(word, N - 1);
    return *this;
  }

  explicit operator bool() const { return !failed_; }
  bool eof() const { return eof_; }
  void clear() { failed_ = false; }

  // Drops the rest of the current line, its line break included.
  void ignore_line();

  // Takes standard input afresh, reading into buf: forgets what was
  // buffered, and any failure or end of input.
  void reset(unsigned char *buf, std::size_t size);

private:
  // Where a read's text starts, in at: past the whitespace before it, read
  // on for only when the buffer ends first (skip_space()). False, the read
  // failed, when the input ends before any text, or the stream has failed
  // before. pos_ is left as it was unless the buffer was read afresh.
  bool start(std::size_t &at) {
    if (failed_)
      return false;
    at = pos_;
    if (skip_blanks(at))
      return true;
    if (skip_space()) {
      at = pos_;
      return true;
    }
    failed_ = true;
    return false;
  }
  // Moves at past the whitespace there in what is buffered; true when
  // other text follows it before the buffer's end.
  bool skip_blanks(std::size_t &at) const {
    for (; at < end_; ++at)
      if (!is_space(buf_[at]))
        return true;
    return false;
  }
  input &read_number(short &n);
  bool skip_space();
  bool more();
  void read_word(char *word, std::size_t limit);
  // The next byte without taking it, or -1 at the end of the input.
  int peek() { return pos_ < end_ || more() ? buf_[pos_] : -1; }
  bool fill();

  unsigned char *buf_ = nullptr;
  std::size_t size_ = 0, pos_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
};

extern output cout;
extern input cin;

// Sets up the standard streams. Called once at start, before any other use of
// the console; calling it again starts the streams afresh.
void setup();

// Clears the screen and homes the cursor. Writes nothing when standard output
// is not a terminal: that is told inline, where the menu asks, and only a
// terminal's clear is a call.
void clear_terminal();
inline void clrscr() {
  if (cout.terminal())
    clear_terminal();
}

// Waits for one key, unechoed and without Enter, and returns its character's
// code, or no_char for a key that types none. Returns no_key at once when
// nobody is looking at a terminal: standard output is not a terminal, or
// there is no terminal to read a key from.
int getch();

// ---------------------------------------------------------------------------
// What the screen shows
// ---------------------------------------------------------------------------

// A screen's text, written again from the program's own state. The dialogue
// says what each of its screens shows by a painter, which writes to a screen
// the texts that the dialogue wrote after that screen's clear, in the same
// order. A system on which another program may write over the screen (a
// shell, while the program is stopped) draws it again from them; the others
// never ask.
class screen {
public:
  // Takes each text as it comes: p[0..n), the program's own; or, with
  // stored, element text as stored, which a NUL ends within its n bytes.
  using taker = void (*)(void *to, const char *p, std::size_t n, bool stored);

  screen(taker take, void *to) : take_(take), to_(to) {}
  void write(const char *p, std::size_t n) { take_(to_, p, n, false); }
  template <std::size_t N> screen &operator<<(shown<N> element) {
    take_(to_, element.text, N, true);
    return *this;
  }

private:
  taker take_;
  void *to_;
};

using painter = void (*)(screen &s);

// The painter of what the screen shows now; null before the first screen.
inline painter now_shown = nullptr;

// What the screen shows from now on, as p writes it: the dialogue says so
// right where it writes a screen, after its clear. Inline, a store, as it
// comes with every screen.
inline void shows(painter p) {
  now_shown = p;
}

// Writes to s what the screen shows, as the dialogue last said.
inline void paint(screen &s) {
  if (now_shown != nullptr)
    now_shown(s);
}

} // namespace console
