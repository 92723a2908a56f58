// The console: the program's standard streams, the screen clear and the
// single-key wait.
//
// Output goes to one buffer that is written out only when the program is
// about to wait (for a line of input or for a key) and at exit, so a script
// piped through the program costs few system calls, and a person at the
// terminal still sees every prompt before it is answered.
//
// This is the only part of the program that knows about terminals. This
// file and console.cpp are the same on every system; what differs (raw reads
// and writes, the clear, the key wait, signals) sits behind console_sys.h, in
// one file per system.
#pragma once

#include <cstddef>
#include <cstring>

namespace console {

// Element text as the user typed it. Written to a terminal, its control
// characters are shown in a visible form (ESC as ^[, the C1 control CSI as
// M-^[), so that an element can never act on the screen; written anywhere
// else, it goes out as stored.
struct shown {
  const char *text;
};

// Standard output, buffered.
class output {
public:
  output &operator<<(const char *text) {
    put(text, std::strlen(text));
    return *this;
  }
  output &operator<<(shown element);

  // Writes out what is buffered. A write error ends the program with a
  // message and status 1: output that was lost is never reported as success.
  void flush();

  // Empties the buffer and takes standard output as it now is.
  void reset(bool terminal);
  bool terminal() const { return terminal_; }

  // Bytes for the terminal itself, such as a clear sequence.
  void control(const char *p, std::size_t n) { put(p, n); }

  // On a terminal, the screen holds what was written since the last clear.
  // cleared() starts that record afresh; repaint() clears the screen and
  // writes the last screenful of it again, for a program that was stopped
  // while the shell wrote over its screen.
  void cleared();
  void repaint();

private:
  // Inline, so that the length of a literal is known where it is written.
  void put(const char *p, std::size_t n) {
    if (n > sizeof buf_ - len_)
      return put_long(p, n);
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void put_long(const char *p, std::size_t n);
  void remember(const char *p, std::size_t n);

  char buf_[1 << 16];
  std::size_t len_ = 0;
  bool terminal_ = false;
  // What the screen shows: the text written out since the last clear (its
  // latest part when there was more), and where in buf_ such text begins.
  char screen_[1 << 16];
  std::size_t screen_len_ = 0, mark_ = 0;
};

// Standard input, read in large blocks. Reads follow the rules of formatted
// stream input: each skips leading whitespace; a read that finds no number
// where one is wanted fails; a read that meets the end of the input leaves
// the stream at its end. Once failed, every read fails at once without taking
// input, until clear().
class input {
public:
  // Reads an integer with an optional sign in decimal, octal (leading 0) or
  // hexadecimal (leading 0x). A number too large for a short is consumed
  // whole and yields SHRT_MAX or SHRT_MIN. On failure n is unchanged.
  input &operator>>(short &n);

  // Reads one word, up to the next whitespace. At most N-1 bytes are kept
  // (never half of a UTF-8 character) and a NUL ends the kept text; the rest
  // of the word is read and dropped. On failure the word is empty.
  template <std::size_t N> input &operator>>(char (&word)[N]) {
    read_word(word, N);
    return *this;
  }

  explicit operator bool() const { return !failed_; }
  bool fail() const { return failed_; }
  bool eof() const { return eof_; }
  void clear() { failed_ = false; }

  // Drops the rest of the current line, its line break included.
  void ignore_line();

  // Empties the buffer and forgets any failure or end of input.
  void reset();

private:
  bool skip_space();
  // The next byte without taking it, or -1 at the end of the input.
  int peek() { return pos_ < end_ ? buf_[pos_] : refill(); }
  int refill();
  bool fill();
  void read_word(char *word, std::size_t size);

  unsigned char buf_[1 << 16];
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
};

extern output cout;
extern input cin;

// Sets up the standard streams. Called once at start, before any other use of
// the console; calling it again starts the streams afresh.
void setup();

// Clears the screen and homes the cursor. Writes nothing when standard output
// is not a terminal.
void clrscr();

// Waits for one key, unechoed and without Enter, and returns its first byte.
// Returns 0 at once when nobody is looking at a terminal: standard output is
// not a terminal, or there is no terminal to read a key from.
int getch();

} // namespace console
