// The system's side of the console: what differs from one system to the
// next. console.cpp is written against these few calls only; each system has
// one file that provides them (console_posix.cpp, console_windows.cpp,
// console_dos.cpp), and the build picks the one for its target.
#pragma once

#include <cstddef>

#include "charset.h"
#include "console.h"

namespace console {
namespace sys {

// What setup() learns of the standard streams, and the storage they use,
// sized for the system.
struct streams {
  bool terminal = false; // standard output is a screen that a person watches
  // What a character is in the text, for the cut of a long word and, on a
  // screen, for what is shown as stored. Each system says; until then, the
  // plainest rule, which needs no decoder.
  charset::rule text = charset::rule::c0_only();
  char *out = nullptr; // the output buffer
  std::size_t out_size = 0;
  unsigned char *in = nullptr; // the input buffer
  std::size_t in_size = 0;

  // Takes a system's buffers.
  template <std::size_t O, std::size_t I>
  void use(char (&o)[O], unsigned char (&i)[I]) {
    out = o;
    out_size = O;
    in = i;
    in_size = I;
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

// The text pauses here: the program is about to wait, clear the screen or
// end, so nothing written later can complete what was written so far. A
// system that holds back the start of a character cut at the end of a write
// shows it now; the others have nothing to do.
void finish_text();

// Clears the screen and homes the cursor, after everything already written
// to out. A terminal's clear sequence goes into out with the text around it.
void clear(output &out);

// Waits for one key at the terminal, unechoed and without Enter, and returns
// what getch() returns for it. Text already read into the input never
// answers it, and neither do whole lines typed ahead of the wait: the system
// keeps those for the line reads that follow. A screen that must be drawn
// again meanwhile is drawn through out.
int wait_key(output &out);

} // namespace sys
} // namespace console
