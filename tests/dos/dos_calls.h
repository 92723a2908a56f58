// What the DOS tools of the tests ask of DOS and the BIOS, and of memory
// outside their own segment: one home for the calls, so that each tool
// says only what it does with them. Built with the program's own runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dos_calls {

// The offset of p in the tool's one segment, which DS, ES and SS all hold.
inline unsigned short offset_of(const void *p) {
  return static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(p));
}

inline unsigned short own_segment() {
  unsigned short cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

struct result {
  unsigned short ax, bx, cx, dx, es;
  bool failed; // the carry flag: ax holds DOS's error code
};

// INT 21h with the registers given, ES as es (by default the tool's own).
inline result dos(unsigned short ax, unsigned short bx = 0,
                  unsigned short cx = 0, unsigned short dx = 0,
                  unsigned short es = own_segment()) {
  result r;
  asm volatile("pushw %%es\n\t"
               "movw %[es], %%es\n\t"
               "int $0x21\n\t"
               "movw %%es, %[es]\n\t"
               "popw %%es"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx),
                 "=@ccc"(r.failed), [es] "+r"(es)
               :
               : "memory", "cc");
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  return r;
}

// INT 10h with AX, BX, CX and DX as given. Some BIOSes lose BP in the
// scroll calls, so it is kept.
inline void video(unsigned short ax, unsigned short bx = 0,
                  unsigned short cx = 0, unsigned short dx = 0) {
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc", "si", "di");
}

// INT 16h with AX and CX as given; returns AX, and the zero flag in zero.
inline unsigned short keyboard(unsigned short ax, unsigned short cx,
                               bool &zero) {
  asm volatile("int $0x16"
               : "+a"(ax), "+c"(cx), "=@ccz"(zero)
               :
               : "memory", "cc");
  return ax;
}

// A word or byte at seg:off, anywhere in memory, and a fill of paragraphs.
inline unsigned short peek_word(unsigned short seg, unsigned short off) {
  unsigned short v;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %%es:(%%bx), %0\n\t"
               "popw %%es"
               : "=r"(v)
               : "r"(seg), "b"(off)
               : "memory");
  return v;
}

inline unsigned char peek_byte(unsigned short seg, unsigned short off) {
  return static_cast<unsigned char>(peek_word(seg, off) & 0xFF);
}

inline void poke_word(unsigned short seg, unsigned short off,
                      unsigned short v) {
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %0, %%es:(%%bx)\n\t"
               "popw %%es"
               :
               : "r"(v), "r"(seg), "b"(off)
               : "memory");
}

inline void fill_paragraphs(unsigned short seg, unsigned long paras,
                            unsigned char byte) {
  while (paras > 0) {
    unsigned short n =
        paras > 0x0FFF ? 0x0FFF : static_cast<unsigned short>(paras);
    unsigned short bytes = static_cast<unsigned short>(n * 16);
    asm volatile("pushw %%es\n\tmovw %0, %%es\n\txorw %%di, %%di\n\t"
                 "rep stosb\n\tpopw %%es"
                 : "+r"(seg), "+c"(bytes)
                 : "a"(byte)
                 : "di", "memory", "cc");
    seg = static_cast<unsigned short>(seg + n);
    paras -= n;
  }
}

// The segment of the first memory control block: the word before DOS's
// list of lists (INT 21h function 52h).
inline unsigned short first_mcb() {
  result r = dos(0x5200);
  return peek_word(r.es, static_cast<unsigned short>(r.bx - 2));
}

// The parameter block of EXEC (function 4Bh): the environment to copy (0:
// the caller's own), then far pointers to the command tail and the two
// FCBs; after a load alone (function 4B01h), DOS adds where the program's
// stack and first instruction are.
struct __attribute__((packed)) exec_block {
  unsigned short environment;
  unsigned short tail_offset, tail_segment;
  unsigned short fcb1_offset, fcb1_segment;
  unsigned short fcb2_offset, fcb2_segment;
  unsigned short sp, ss, ip, cs;
};

// How a loader may start a program otherwise than DOS does: the end of its
// block that its PSP claims (the word at PSP:2), and DS, ES and SS at its
// first instruction (SP as DOS gave it). A value below 0 leaves DOS's own.
struct start_as {
  long end_after_psp = -1; // PSP:2 as paragraphs past the PSP
  long end = -1;           // PSP:2 as a segment, whatever the PSP
  long ds = -1, es = -1, ss = -1;
  bool as_dos() const {
    return end_after_psp < 0 && end < 0 && ds < 0 && es < 0 && ss < 0;
  }
};

// Where the program of run_loaded() starts, and what it starts with; the
// loader's stack, put back when the program has ended.
extern "C" {
[[gnu::used]] inline unsigned short loaded_entry[2], loaded_ss, loaded_sp,
    loaded_ds, loaded_es;
[[gnu::used]] inline unsigned long loader_esp;
void run_loaded();
void loaded_ended();
}

// Jumps to the loaded program with the registers above. DOS comes back to
// loaded_ended when it ends (the program's PSP names it as the address to
// end at), on a stack of its choosing: the loader's own is put back from CS.
asm(".text\n"
    ".globl run_loaded\n"
    "run_loaded:\n"
    "  pushal\n"
    "  pushw %ds\n"
    "  pushw %es\n"
    "  movl %esp, %cs:loader_esp\n"
    "  cli\n"
    "  movw %cs:loaded_ss, %ss\n"
    "  movw %cs:loaded_sp, %sp\n"
    "  sti\n"
    "  movw %cs:loaded_es, %es\n"
    "  movw %cs:loaded_ds, %ds\n"
    "  ljmpw *%cs:loaded_entry\n"
    ".globl loaded_ended\n"
    "loaded_ended:\n"
    "  movw %cs, %ax\n"
    "  cli\n"
    "  movw %ax, %ss\n"
    "  movl %cs:loader_esp, %esp\n"
    "  sti\n"
    "  popw %es\n"
    "  popw %ds\n"
    "  popal\n"
    "  retl\n");

// Runs program (a path ending in NUL) with an empty command tail and the
// caller's environment and standard handles; false when DOS could not run
// it. As DOS starts it, or loaded first and then started as how says. The
// program may leave every register but CS and IP as it likes: the stack
// and the segment registers are put back from CS.
inline bool exec(const char *program, const start_as &how = {}) {
  static unsigned long saved_esp;
  static char empty_tail[] = {0, '\r'};
  static char fcb[37] = {};
  unsigned short psp = own_segment();
  static exec_block block;
  block = {0,   offset_of(empty_tail),
           psp, offset_of(fcb),
           psp, offset_of(fcb),
           psp, 0,
           0,   0,
           0};
  bool failed;
  unsigned short ax = how.as_dos() ? 0x4B00 : 0x4B01, dx = offset_of(program),
                 bx = offset_of(&block);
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
  if (failed || how.as_dos())
    return !failed;

  // Loaded: its PSP is its CS, which is current now. It ends at
  // loaded_ended, with its PSP's end as asked.
  unsigned short child = block.cs;
  poke_word(child, 0x0A, offset_of(reinterpret_cast<void *>(loaded_ended)));
  poke_word(child, 0x0C, psp);
  if (how.end_after_psp >= 0)
    poke_word(child, 2, static_cast<unsigned short>(child + how.end_after_psp));
  if (how.end >= 0)
    poke_word(child, 2, static_cast<unsigned short>(how.end));
  dos(0x5000, child);
  loaded_entry[0] = block.ip;
  loaded_entry[1] = block.cs;
  loaded_ss = how.ss >= 0 ? static_cast<unsigned short>(how.ss) : block.ss;
  loaded_sp = block.sp;
  loaded_ds = how.ds >= 0 ? static_cast<unsigned short>(how.ds) : child;
  loaded_es = how.es >= 0 ? static_cast<unsigned short>(how.es) : child;
  run_loaded();
  return true;
}

// Writes text to a handle.
inline void write_text(unsigned short handle, const char *text) {
  dos(0x4000, handle, static_cast<unsigned short>(std::strlen(text)),
      offset_of(text));
}

// The words of the command tail, in the PSP at 80h, into tail (of at least
// 128 bytes), each ended with a NUL; returns how many, at most most.
inline int arguments(char *tail, char *words[], int most) {
  unsigned short psp = own_segment();
  unsigned char length = peek_byte(psp, 0x80);
  if (length > 126)
    length = 126;
  for (unsigned short i = 0; i < length; ++i)
    tail[i] = static_cast<char>(
        peek_byte(psp, static_cast<unsigned short>(0x81 + i)));
  tail[length] = '\0';
  int n = 0;
  for (char *p = tail; *p != '\0' && n < most;) {
    while (*p == ' ' || *p == '\t')
      ++p;
    if (*p == '\0' || *p == '\r')
      break;
    words[n++] = p;
    while (*p != ' ' && *p != '\t' && *p != '\0' && *p != '\r')
      ++p;
    if (*p != '\0')
      *p++ = '\0';
  }
  return n;
}

// A number in hexadecimal, as the tests write them; -1 for none.
inline long hex_value(const char *text) {
  long v = 0;
  if (*text == '\0')
    return -1;
  for (; *text != '\0'; ++text) {
    char c = *text;
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0)
      return -1;
    v = v * 16 + d;
  }
  return v;
}

// Appends text, and numbers in hexadecimal or decimal, to the NUL-ended out.
inline void append(char *out, const char *text) {
  std::size_t n = std::strlen(out);
  std::memcpy(out + n, text, std::strlen(text) + 1);
}

inline void append_hex(char *out, unsigned long value, int digits) {
  char d[9];
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    d[i] = "0123456789ABCDEF"[value & 0xF];
  d[digits] = '\0';
  append(out, d);
}

inline void append_decimal(char *out, unsigned long value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  char d[12];
  for (int i = 0; i < n; ++i)
    d[i] = digits[n - 1 - i];
  d[n] = '\0';
  append(out, d);
}

} // namespace dos_calls
