// FLOOR, a DOS program of the benchmark: the floor that STACKMEN.COM is
// held against, copying its standard input to its standard output in
// reads and writes of 512 bytes, so that given what the program wrote it
// writes the same bytes, as few writes as a buffer of 512 bytes allows.
#include "dos_calls.h"

using namespace dos_calls;

int main() {
  static char buf[512];
  for (;;) {
    result r = dos(0x3F00, 0, sizeof buf, offset_of(buf));
    if (r.failed || r.ax == 0)
      return r.failed ? 1 : 0;
    result w = dos(0x4000, 1, r.ax, offset_of(buf));
    if (w.failed || w.ax != r.ax)
      return 1;
  }
}
