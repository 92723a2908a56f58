// SEGCHECK REPORT ERRORS PROGRAM
//
// A DOS tool of the tests: runs PROGRAM (a .COM) with its standard error in
// the file ERRORS, and checks that it wrote nothing past the end of its own
// 64 KiB segment. DOSBox does not enforce a real-mode segment's limit, as a
// 386 does, so an offset past FFFFh would reach the memory above instead,
// unseen.
//
// Before the run, every paragraph of free memory is filled with a pattern.
// The program is loaded there, into all of it, as DOS loads a .COM; after
// it has ended, its PSP is found by what DOS put in it, and all memory from
// 64 KiB above that to the end of the block must still hold the pattern.
// REPORT gets "status N" with the program's exit status, and "beyond clean"
// or "beyond written at XXXXX" with the first linear address found changed.
// SEGCHECK's own exit status is the program's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char pattern = 0xA5;

unsigned short offset_of(const void *p) {
  return static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(p));
}

struct result {
  unsigned short ax, bx;
  bool failed;
};

// INT 21h with the registers given, ES as es.
result dos(unsigned short ax, unsigned short bx, unsigned short cx,
           unsigned short dx, unsigned short es) {
  result r;
  asm volatile("pushw %%es\n\t"
               "movw %[es], %%es\n\t"
               "int $0x21\n\t"
               "popw %%es"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(r.failed)
               : [es] "r"(es)
               : "memory", "cc");
  r.ax = ax;
  r.bx = bx;
  return r;
}

unsigned short own_segment() {
  unsigned short cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// A word or byte at seg:off, and a fill of paragraphs.
unsigned short peek_word(unsigned short seg, unsigned short off) {
  unsigned short v;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %%es:(%%bx), %0\n\t"
               "popw %%es"
               : "=r"(v)
               : "r"(seg), "b"(off)
               : "memory");
  return v;
}

unsigned char peek_byte(unsigned short seg, unsigned short off) {
  return static_cast<unsigned char>(peek_word(seg, off) & 0xFF);
}

void fill_paragraphs(unsigned short seg, unsigned long paras) {
  while (paras > 0) {
    unsigned short n =
        paras > 0x0FFF ? 0x0FFF : static_cast<unsigned short>(paras);
    unsigned short bytes = static_cast<unsigned short>(n * 16);
    asm volatile("pushw %%es\n\tmovw %0, %%es\n\txorw %%di, %%di\n\t"
                 "rep stosb\n\tpopw %%es"
                 : "+r"(seg), "+c"(bytes)
                 : "a"(pattern)
                 : "di", "memory", "cc");
    seg = static_cast<unsigned short>(seg + n);
    paras -= n;
  }
}

// The first paragraph from seg on, of paras, holding a byte other than the
// pattern, with that byte's offset in it in at; 0 when all hold it.
unsigned short scan_paragraphs(unsigned short seg, unsigned long paras,
                               unsigned short &at) {
  for (; paras > 0; ++seg, --paras)
    for (unsigned short i = 0; i < 16; ++i)
      if (peek_byte(seg, i) != pattern) {
        at = i;
        return seg;
      }
  return 0;
}

void write_text(unsigned short handle, const char *text) {
  dos(0x4000, handle, static_cast<unsigned short>(std::strlen(text)),
      offset_of(text), own_segment());
}

void hex(char *out, unsigned long value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    out[i] = "0123456789ABCDEF"[value & 0xF];
  out[digits] = '\0';
}

// The words of the command tail, in the PSP at 80h.
int arguments(char *tail, char *words[], int most) {
  int n = 0;
  for (char *p = tail; *p != '\0' && n < most;) {
    while (*p == ' ')
      ++p;
    if (*p == '\0')
      break;
    words[n++] = p;
    while (*p != ' ' && *p != '\0')
      ++p;
    if (*p == ' ')
      *p++ = '\0';
  }
  return n;
}

// The parameter block of EXEC (function 4Bh): the environment to copy (0:
// this program's own), then far pointers to the command tail and the two
// FCBs.
struct __attribute__((packed)) exec_block {
  unsigned short environment;
  unsigned short tail_offset, tail_segment;
  unsigned short fcb1_offset, fcb1_segment;
  unsigned short fcb2_offset, fcb2_segment;
};

unsigned long saved_esp;

// EXEC runs the program, which may leave every register but CS and IP as it
// likes: the stack and the segment registers are put back from CS.
bool exec(const char *program, exec_block *block) {
  bool failed;
  unsigned short ax = 0x4B00, dx = offset_of(program), bx = offset_of(block);
  asm volatile("pushl %%ebp\n\t"
               "movl %%esp, %%cs:%[saved]\n\t"
               "int $0x21\n\t"
               "movw %%cs, %%bx\n\t"
               "movw %%bx, %%ds\n\t"
               "movw %%bx, %%es\n\t"
               "movw %%bx, %%ss\n\t"
               "movl %%cs:%[saved], %%esp\n\t"
               "popl %%ebp"
               : "+a"(ax), "+d"(dx), "+b"(bx),
                 "=@ccc"(failed), [saved] "=m"(saved_esp)
               :
               : "ecx", "esi", "edi", "memory", "cc");
  return !failed;
}

// Appends text to the NUL-terminated out.
void append(char *out, const char *text) {
  std::size_t n = std::strlen(out);
  std::memcpy(out + n, text, std::strlen(text) + 1);
}

void decimal(char *out, unsigned value) {
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0)
    *out++ = digits[--n];
  *out = '\0';
}

} // namespace

int main() {
  unsigned short psp = own_segment();
  char tail[128];
  unsigned char length = peek_byte(psp, 0x80);
  for (unsigned short i = 0; i < length && i < sizeof tail - 1; ++i)
    tail[i] = static_cast<char>(
        peek_byte(psp, static_cast<unsigned short>(0x81 + i)));
  tail[length < sizeof tail ? length : sizeof tail - 1] = '\0';
  char *words[3];
  if (arguments(tail, words, 3) != 3) {
    write_text(2, "usage: SEGCHECK REPORT ERRORS PROGRAM\r\n");
    return 2;
  }

  // This program keeps its own segment, and no more.
  dos(0x4A00, 0x1000, 0, 0, psp);

  result errors = dos(0x3C00, 0, 0, offset_of(words[1]), psp);
  if (errors.failed)
    return 3;
  dos(0x4600, errors.ax, 2, 0, psp);
  dos(0x3E00, errors.ax, 0, 0, psp);

  // The pattern, in all of the free memory that the program will be given.
  result largest = dos(0x4800, 0xFFFF, 0, 0, psp);
  unsigned short paras = largest.bx;
  result block = dos(0x4800, paras, 0, 0, psp);
  if (block.failed)
    return 3;
  unsigned short start = block.ax;
  fill_paragraphs(start, paras);
  dos(0x4900, 0, 0, 0, start);

  static char empty_tail[] = {0, '\r'};
  static char fcb[37] = {};
  exec_block params{0,   offset_of(empty_tail), psp, offset_of(fcb),
                    psp, offset_of(fcb),        psp};
  bool ran = exec(words[2], &params);
  int status = ran ? dos(0x4D00, 0, 0, 0, psp).ax & 0xFF : 255;

  // The program's PSP begins with INT 20h and names this program as its
  // parent; the pattern could never look so.
  unsigned short child = 0;
  for (unsigned short seg = start; seg < start + paras && child == 0; ++seg)
    if (peek_word(seg, 0) == 0x20CD && peek_word(seg, 0x16) == psp)
      child = seg;

  char report[80] = "status ";
  char number[4];
  decimal(number, static_cast<unsigned>(status));
  append(report, number);
  if (!ran || child == 0) {
    append(report, "\r\nbeyond unknown: the program did not run\r\n");
  } else {
    unsigned short beyond = static_cast<unsigned short>(child + 0x1000);
    unsigned short at = 0;
    unsigned short found = scan_paragraphs(
        beyond, static_cast<unsigned long>(start + paras) - beyond, at);
    if (found == 0) {
      append(report, "\r\nbeyond clean\r\n");
    } else {
      char where[8];
      hex(where, static_cast<unsigned long>(found) * 16 + at, 5);
      append(report, "\r\nbeyond written at ");
      append(report, where);
      append(report, "\r\n");
    }
  }
  result out = dos(0x3C00, 0, 0, offset_of(words[0]), psp);
  if (!out.failed) {
    write_text(out.ax, report);
    dos(0x3E00, out.ax, 0, 0, psp);
  }
  return status;
}
