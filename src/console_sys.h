// The system's side of the console: what differs from one system to the
// next. console.cpp is written against these few calls only; each system has
// one file that provides them (console_posix.cpp, console_windows.cpp), and
// the build picks the one for its target.
#pragma once

#include <cstddef>

namespace console {

class output;

namespace sys {

// Makes the standard streams safe to use and learns what they are. Returns
// true when standard output is a terminal (a console) that a person watches.
bool setup();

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

// Waits for one key at the terminal, unechoed and without Enter, and returns
// its first byte (or character code). Returns 0 when there is no key to wait
// for. Text already read into the input buffer never answers it.
int wait_key();

} // namespace sys
} // namespace console
