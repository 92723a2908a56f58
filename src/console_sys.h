// The system's side of the console: what differs from one system to the
// next. console.cpp is written against these few calls only; each system has
// one file that provides them (console_posix.cpp, console_windows.cpp), and
// the build picks the one for its target.
#pragma once

#include <cstddef>

#include "console.h"

namespace console {
namespace sys {

// What setup() learns of the standard streams, and the storage they use,
// sized for the system.
struct streams {
  bool terminal = false; // standard output is a screen that a person watches
  bool echoes = false;   // standard input is that screen's keyboard, and the
                         // lines typed there are echoed on the screen
  text_rules text;
  char *out = nullptr; // the output buffer
  std::size_t out_size = 0;
  char *screen = nullptr;      // the record of the screen; none where a program
  std::size_t screen_size = 0; // is never stopped and repainted
  unsigned char *in = nullptr; // the input buffer
  std::size_t in_size = 0;

  // Takes a system's buffers, with the record of the screen or without.
  template <std::size_t O, std::size_t I>
  void use(char (&o)[O], unsigned char (&i)[I]) {
    out = o;
    out_size = O;
    in = i;
    in_size = I;
  }
  template <std::size_t O, std::size_t S, std::size_t I>
  void use(char (&o)[O], char (&s)[S], unsigned char (&i)[I]) {
    use(o, i);
    screen = s;
    screen_size = S;
  }
};

// Makes the standard streams safe to use and learns what they are.
streams setup();

// Reads up to n bytes of standard input, waiting for at least one. Returns 0
// at the end of the input. An error ends the program with a message.
std::size_t read_in(unsigned char *buf, std::size_t n);

// Writes all of p to standard output. An error ends the program with a
// message and status 1: output that was lost is never reported as success.
void write_out(const char *p, std::size_t n);

// Clears the screen and homes the cursor, after everything already written
// to out. A terminal's clear sequence goes into out with the text around it.
void clear(output &out);

// The screen's size in rows and columns, as far as it can be learnt.
struct size {
  int rows, cols;
};
size screen_size();

// How many columns the character at the start of p[0..n) takes on the
// screen, as the terminal counts them (0 for a combining mark, 2 for a wide
// character); its length in bytes goes into len, at least 1.
int char_width(const char *p, std::size_t n, std::size_t &len);

// Waits for one key at the terminal, unechoed and without Enter, and returns
// what getch() returns for it. Text already read into the input buffer never
// answers it. A screen that must be drawn again meanwhile is repainted
// through out.
int wait_key(output &out);

} // namespace sys
} // namespace console
