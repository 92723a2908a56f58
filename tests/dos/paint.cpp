// PAINT.COM [50], a DOS program of the tests: leaves the screen in colours
// that the program must keep. The screen is blanked grey on black, an X in
// white on red stands in the top-left corner, and the cursor on row 10,
// column 20, in a cell whose colours are yellow on blue: those are the
// colours under the cursor, the ones that the program's clear must use.
// With 50, the screen first gets 50 rows (the VGA's 8x8 font), so that a
// clear of 25 rows would leave half of it.
#include "dos_calls.h"

using dos_calls::video;

int main() {
  char tail[128];
  char *words[1];
  int last_row = 24;
  if (dos_calls::arguments(tail, words, 1) == 1 && words[0][0] == '5') {
    video(0x1112, 0x0000, 0, 0); // the 8x8 font: 50 rows
    last_row = 49;
  }
  video(0x0600, 0x0700, 0x0000,
        static_cast<unsigned short>(last_row << 8 | 79)); // grey on black
  video(0x0200, 0x0000, 0, 0x0000);                       // the top-left corner
  video(0x0958, 0x004F, 1, 0);                            // an X, white on red
  video(0x0200, 0x0000, 0, 0x0A14);                       // row 10, column 20
  video(0x0920, 0x001E, 1, 0); // a blank, yellow on blue
  return 0;
}
