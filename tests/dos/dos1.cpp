// DOS1 PROGRAM
//
// A DOS tool of the tests: runs PROGRAM (a .COM) on a DOS that answers as
// DOS 1 does. DOS 1 has the functions of INT 21h up to 2Eh, and answers any
// other with AL=0 and nothing done, its version (30h) among them: it has
// no handles, no memory blocks, no exit with a status. While PROGRAM runs,
// INT 21h is this tool's, which passes the functions up to 2Eh to DOS as
// they stand and answers every other as DOS 1 does. Everything else is the
// DOS that runs the tool: PROGRAM's PSP, its memory, INT 20h, the console
// and the redirections. A program that ends through an exit that DOS 1
// lacks (function 4Ch) runs on past it, as it would there, and never
// comes back here. This tool's exit status is PROGRAM's, as DOS gives
// it once INT 21h is DOS's again.
#include "dos_calls.h"

using namespace dos_calls;

extern "C" {
// DOS's own INT 21h, as offset and segment, and whether the next call goes
// to it whatever its function (the EXEC that starts the program).
[[gnu::used]] unsigned short dos_vector[2];
[[gnu::used]] volatile unsigned char pass_next;
void dos1_int21();
}

asm(".text\n"
    "dos1_int21:\n"
    "  cmpb $0, %cs:pass_next\n"
    "  jne 2f\n"
    "  cmpb $0x2e, %ah\n"
    "  jbe 1f\n"
    "  movb $0, %al\n"
    "  iretw\n"
    "2:\n"
    "  movb $0, %cs:pass_next\n"
    "1:\n"
    "  ljmpw *%cs:dos_vector\n");

namespace {

// Sets INT 21h's vector, in the interrupt table, with no interrupt between
// its two words.
void set_int21(unsigned short offset, unsigned short segment) {
  asm volatile("cli" ::: "memory");
  poke_word(0, 0x84, offset);
  poke_word(0, 0x86, segment);
  asm volatile("sti" ::: "memory");
}

} // namespace

int main() {
  char tail[128];
  char *words[2];
  if (arguments(tail, words, 2) != 1) {
    write_text(2, "usage: DOS1 PROGRAM\r\n");
    return 2;
  }
  // This tool keeps its own segment, and no more: the rest is PROGRAM's.
  dos(0x4A00, 0x1000, 0, 0, own_segment());
  dos_vector[0] = peek_word(0, 0x84);
  dos_vector[1] = peek_word(0, 0x86);
  set_int21(offset_of(reinterpret_cast<void *>(dos1_int21)), own_segment());
  pass_next = 1;
  bool ran = exec(words[0]);
  set_int21(dos_vector[0], dos_vector[1]);
  return ran ? dos(0x4D00).ax & 0xFF : 255;
}
