// KEYS [KEY ...] | KEYS ?
//
// A DOS tool of the tests: puts keys in the BIOS keyboard buffer, as if
// they had been typed, for the program run after it to read: each KEY in
// hexadecimal, its scan code in the high byte and its character in the low
// one (INT 16h function 05h), so that keys that cannot be typed through X
// can be pressed too. With ?, writes "no keys left" or "keys left" to
// standard output, as the buffer holds none or some.
#include "dos_calls.h"

using namespace dos_calls;

int main() {
  char tail[128];
  char *words[16];
  int n = arguments(tail, words, 16);
  bool empty = false;
  if (n == 1 && words[0][0] == '?') {
    keyboard(0x1100, 0, empty); // the zero flag: nothing waits
    write_text(1, empty ? "no keys left\r\n" : "keys left\r\n");
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    long key = hex_value(words[i]);
    if (key < 0 || key > 0xFFFF) {
      write_text(2, "usage: KEYS [KEY ...] | KEYS ?\r\n");
      return 2;
    }
    if (keyboard(0x0500, static_cast<unsigned short>(key), empty) & 0xFF)
      return 1; // the buffer is full
  }
  return 0;
}
