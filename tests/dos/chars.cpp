// CHARS.COM, a DOS program of the tests: shows every one of the 256
// characters of the code page, grey on black, character c on row c / 32,
// column c % 32 of a blank screen with no cursor, and waits for a key. The
// tests read the glyphs of the font from this screen, to read every other
// screen by them.
#include "dos_calls.h"

namespace {

// Writes a character and its attribute at a cell of the text screen, in the
// video memory: at B000h in the monochrome mode (7, as the BIOS data area
// says at 40:49h), at B800h in the others.
void put_cell(unsigned row, unsigned col, unsigned char c, unsigned char attr) {
  unsigned short video =
      dos_calls::peek_byte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
  dos_calls::poke_word(video, static_cast<unsigned short>((row * 80 + col) * 2),
                       static_cast<unsigned short>(attr << 8 | c));
}

} // namespace

int main() {
  dos_calls::video(0x0100, 0, 0x2000); // no cursor
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 80; ++col)
      put_cell(row, col, ' ', 0x07);
  for (unsigned c = 0; c < 256; ++c)
    put_cell(c / 32, c % 32, static_cast<unsigned char>(c), 0x07);
  bool ignored;
  dos_calls::keyboard(0x0000, 0, ignored); // wait for a key
  return 0;
}
