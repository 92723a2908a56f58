// STACKMEN.COM at the DOS console, in a DOSBox window on an X server of the
// test's own (Xvfb): keys typed with xdotool, and the screen read back off
// screenshots of the window (xwd), each character cell matched against the
// glyphs of the font, learnt first from a screen of all 256 characters
// (CHARS.COM).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dosbox.h"

namespace testing_support {

// The 16 colours of the text screen, by their numbers in an attribute.
enum colour {
  black,
  blue,
  green,
  cyan,
  red,
  magenta,
  brown,
  light_grey,
  dark_grey,
  light_blue,
  light_green,
  light_cyan,
  light_red,
  light_magenta,
  yellow,
  white,
  no_colour = -1
};

// One character cell as read off the screen: its code page character and
// its colours, or not read (a cell that matches no glyph).
struct cell {
  unsigned char ch = ' ';
  colour fg = no_colour, bg = no_colour;
  bool read = false;
};

struct dos_screen {
  std::vector<std::vector<cell>> cells; // 25 rows of 80
  int cursor_row = -1, cursor_col = -1; // where the cursor blinks
  // The rows as text, without the blanks at their ends; a cell that was not
  // read shows as '?'.
  std::vector<std::string> rows() const;
  std::string text() const; // the rows joined with line breaks
};

// Whether this machine can run a DOSBox window here: Xvfb, xdotool and
// xwd are installed. The reason when not.
std::string console_missing();

class dos_console {
public:
  // Runs the batch in a DOSBox window of the machine (DOSBox's machine
  // setting), and returns once the window is there. A DOSBox that cannot
  // open the display at start (as happens now and then under load) is
  // started again. The screen is read by the glyphs of that machine's font.
  explicit dos_console(
      std::vector<std::string> batch,
      std::vector<std::pair<std::string, std::string>> files = {},
      const std::string &machine = "svga_s3");
  ~dos_console();

  // As typed at the keyboard, a key each delay_ms.
  void type(const std::string &text, int delay_ms = 40);
  void key(const std::string &name); // an X key name: Return, Up, F1, ...

  // The screen now. With cursor, it is read over several frames, long
  // enough for the cursor to blink, and the cursor found.
  dos_screen screen(bool cursor = false);
  // Polls the screen until pred holds or the time limit has passed.
  bool wait_for(const std::function<bool(const dos_screen &)> &pred,
                std::chrono::milliseconds limit = std::chrono::seconds(15));
  bool wait_for_row(int row, const std::string &text);
  // Polls until every pixel of the window is of one of these colours,
  // whatever the rows of the screen.
  bool wait_for_colours(const std::vector<colour> &only);

  // Waits for DOSBox to end, as the batch ends it.
  ::testing::AssertionResult finish();
  dosbox &box() { return box_; }
  const std::string &window() const { return window_; }

  // With learn_first false, the screen cannot be read yet: for the one
  // console of each machine that shows the glyphs to learn.
  dos_console(std::vector<std::string> batch,
              std::vector<std::pair<std::string, std::string>> files,
              const std::string &machine, bool learn_first);

private:
  std::string window_, machine_;
  dosbox box_;
};

} // namespace testing_support
