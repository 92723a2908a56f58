// COUNT21 REPORT PROGRAM
//
// A DOS tool of the benchmark: runs PROGRAM (a .COM, with the standard
// streams this tool was given) and counts the reads and writes it asks DOS
// for (INT 21h functions 3Fh and 40h), and the BIOS's clock ticks (18.2 a
// second) that it took. REPORT gets "reads N", "writes N", "ticks N" and
// "status N", a line each.
#include "dos_calls.h"

using namespace dos_calls;

extern "C" {
unsigned long reads = 0, writes = 0; // function 3Fh and 40h calls seen
unsigned short old_int21[2] = {};    // offset and segment of DOS's handler
void int21_hook();
}

// Counts a read or a write, then goes on to DOS as if it had been called
// directly: the flags and registers that DOS sees are the caller's, but for
// the flags that the count changes, which DOS sets for itself.
asm(".text\n"
    ".globl int21_hook\n"
    "int21_hook:\n"
    "  cmpb $0x40, %ah\n"
    "  jne 1f\n"
    "  addl $1, %cs:writes\n"
    "1:\n"
    "  cmpb $0x3f, %ah\n"
    "  jne 2f\n"
    "  addl $1, %cs:reads\n"
    "2:\n"
    "  ljmpw *%cs:old_int21\n");

namespace {

// The BIOS's count of clock ticks since midnight, at 0040:006Ch.
unsigned long ticks() {
  return peek_word(0x40, 0x6C) |
         static_cast<unsigned long>(peek_word(0x40, 0x6E)) << 16;
}

} // namespace

int main() {
  unsigned short psp = own_segment();
  static char tail[128];
  char *words[2];
  if (arguments(tail, words, 2) != 2) {
    write_text(2, "usage: COUNT21 REPORT PROGRAM\r\n");
    return 2;
  }
  dos(0x4A00, 0x1000, 0, 0, psp); // this tool keeps its own segment

  result old = dos(0x3521);
  old_int21[0] = old.bx;
  old_int21[1] = old.es;
  dos(0x2521, 0, 0, offset_of(reinterpret_cast<const void *>(int21_hook)));

  unsigned long start = ticks();
  bool ran = exec(words[1]);
  unsigned long took = ticks() - start;
  unsigned long counted_reads = reads, counted_writes = writes;

  // DOS's own handler back, from its segment and offset.
  asm volatile("pushw %%ds\n\t"
               "movw %1, %%ds\n\t"
               "int $0x21\n\t"
               "popw %%ds"
               :
               : "a"(0x2521), "r"(old_int21[1]), "d"(old_int21[0])
               : "memory", "cc");
  int status = ran ? dos(0x4D00).ax & 0xFF : 255;

  static char report[128] = "reads ";
  append_decimal(report, counted_reads);
  append(report, "\r\nwrites ");
  append_decimal(report, counted_writes);
  append(report, "\r\nticks ");
  append_decimal(report, took);
  append(report, "\r\nstatus ");
  append_decimal(report, static_cast<unsigned>(status));
  append(report, "\r\n");
  result out = dos(0x3C00, 0, 0, offset_of(words[0]));
  if (!out.failed) {
    write_text(out.ax, report);
    dos(0x3E00, out.ax);
  }
  return status;
}
