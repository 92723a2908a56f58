// Ctrl-Z at the start of a typed line is the end of the input, as at every
// DOS and Windows console; anywhere else in a line it is text. Plain
// standard C++, tested by the host build's tests (through
// tests/windows_text_test.cpp): the DOS and Windows builds compile the same
// code, but its test runs on the host only.
#pragma once

namespace console {
namespace sys {

class ctrl_z_rule {
public:
  // Takes the next character typed; true when it ends the input. Once the
  // input has ended, every character ends it.
  bool ends(unsigned c) {
    if (c == 0x1A && line_start_)
      ended_ = true;
    line_start_ = c == '\n';
    return ended_;
  }

  bool ended() const { return ended_; }

private:
  bool line_start_ = true, ended_ = false;
};

} // namespace sys
} // namespace console
