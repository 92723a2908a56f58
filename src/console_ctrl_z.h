// Ctrl-Z at the start of a typed line is the end of the input, as at every
// DOS and Windows console; anywhere else in a line it is text. A line
// starts after the character that ends the one before it: the LF of the
// Windows console's CR LF (console_windows_text.h), the CR at the DOS
// console (console_dos_text.h), where a Ctrl-J typed inside a line ends no
// line and DOS's LF after the CR is dropped before this rule sees it. Plain
// standard C++: the Windows and DOS builds compile it into their programs,
// and the host build's tests drive it through theirs
// (tests/windows_text_test.cpp, tests/dos_text_test.cpp).
#pragma once

namespace console {
namespace sys {

template <unsigned LineEnd> class ctrl_z_at_line_start {
public:
  // Takes the next character typed; true when it ends the input. Once the
  // input has ended, every character ends it.
  bool ends(unsigned c) {
    if (c == 0x1A && line_start_)
      ended_ = true;
    else
      line_start_ = c == LineEnd;
    return ended_;
  }

  bool ended() const { return ended_; }

private:
  bool line_start_ = true, ended_ = false;
};

// The Windows console's lines end with CR LF.
using ctrl_z_rule = ctrl_z_at_line_start<'\n'>;

} // namespace sys
} // namespace console
