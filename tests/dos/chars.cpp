// CHARS.COM, a DOS program of the tests: shows every one of the 256
// characters of the code page, grey on black, character c on row c / 32,
// column c % 32 of a blank screen with no cursor, and waits for a key. The
// tests read the glyphs of the font from this screen, to read every other
// screen by them.
namespace {

// Writes a character and its attribute at a cell of the text screen, in the
// video memory at B800h.
void put_cell(unsigned row, unsigned col, unsigned char c, unsigned char attr) {
  unsigned short cell = static_cast<unsigned short>(attr << 8 | c);
  unsigned short at = static_cast<unsigned short>((row * 80 + col) * 2);
  asm volatile("pushw %%es\n\t"
               "movw $0xB800, %%dx\n\t"
               "movw %%dx, %%es\n\t"
               "movw %%ax, %%es:(%%bx)\n\t"
               "popw %%es"
               : "+a"(cell)
               : "b"(at)
               : "dx", "memory");
}

} // namespace

int main() {
  unsigned short ax = 0x0100, cx = 0x2000; // INT 10h: no cursor
  asm volatile("int $0x10" : "+a"(ax), "+c"(cx) : : "memory", "cc");
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 80; ++col)
      put_cell(row, col, ' ', 0x07);
  for (unsigned c = 0; c < 256; ++c)
    put_cell(c / 32, c % 32, static_cast<unsigned char>(c), 0x07);
  ax = 0x0000; // INT 16h: wait for a key
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
  return 0;
}
