// PAINT.COM [50], a DOS program of the tests: leaves the screen in colours
// that the program must keep. The screen is blanked grey on black, an X in
// white on red stands in the top-left corner, and the cursor on row 10,
// column 20, in a cell whose colours are yellow on blue: those are the
// colours under the cursor, the ones that the program's clear must use.
// With 50, the screen first gets 50 rows (the VGA's 8x8 font), so that a
// clear of 25 rows would leave half of it.
namespace {

// INT 10h with AX, BX, CX and DX as given.
void video(unsigned short ax, unsigned short bx, unsigned short cx,
           unsigned short dx) {
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc", "si", "di");
}

// Whether the command tail, in the PSP at 80h, holds a 5.
bool fifty_rows() {
  unsigned char length, first = 0;
  asm volatile("movb (0x80), %0" : "=q"(length));
  for (unsigned short i = 0; i < length; ++i) {
    unsigned char c;
    asm volatile("movb 0x81(%1), %0" : "=q"(c) : "b"(i));
    if (c == '5')
      first = c;
  }
  return first != 0;
}

} // namespace

int main() {
  int last_row = 24;
  if (fifty_rows()) {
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
