// SEGCHECK REPORT ERRORS PROGRAM [HOLE] [OPTION ...]
//
// A DOS tool of the tests: runs PROGRAM (a .COM) with its standard error in
// the file ERRORS, and checks that it wrote nothing outside the memory DOS
// gave it. DOSBox does not enforce a real-mode segment's limit, as a 386
// does, nor the end of a program's block, so a write past either would
// reach the memory above, unseen.
//
// Before the run, the memory the program will be given, and all the free
// memory above it, is filled with a pattern. Without HOLE, the program is
// loaded into all of the free memory, as DOS loads a .COM, and all memory
// from 64 KiB above its PSP to the end of that must still hold the pattern
// after it has ended. With HOLE (paragraphs, in hexadecimal), the program is
// loaded into a hole of that size with a guard block right above it and
// the rest of memory taken: the guard's control block and every byte above
// the hole must be as they were. DOSBox itself starts a .COM with its stack
// at PSP:FFFEh whatever the size of its block, and writes a zero word there
// and the far address that it returns to the program through below it;
// those six bytes, from PSP:FFFAh, are not held against the program.
//
// With an option, the program is loaded first and then started as a loader
// other than DOS may start it (all numbers in hexadecimal):
//   END+N   its PSP claims that its block ends N paragraphs past the PSP
//           (the word at PSP:2);
//   END=S   its PSP claims that its block ends at segment S;
//   DS=S, ES=S, SS=S   DS, ES or SS holds S at its first instruction;
//   OVER=FILE    its standard output is FILE, opened as it is, at its
//           start: what the program does not write over stays.
// Where the PSP claims less than the block, nothing past what it claims
// may be written either.
//
// REPORT gets one line each: "status N", the program's exit status;
// "beyond clean" or "beyond written at XXXXX" with the first linear address
// found changed; "chain intact" or "chain broken at XXXX", for DOS's chain
// of memory control blocks after the run; "block XXXX", the paragraphs of
// the program's block; "stack N", the most bytes that the program's stack
// took of the room the runtime keeps for it at the top of its block.
// SEGCHECK's own exit status is the program's.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos_calls.h"

using namespace dos_calls;

namespace {

constexpr unsigned char pattern = 0xA5;
constexpr unsigned short guard_paras = 0x10;

unsigned long linear(unsigned short seg, unsigned short off = 0) {
  return static_cast<unsigned long>(seg) * 16 + off;
}

// The first byte in paragraphs [seg, seg + paras) that does not hold the
// pattern, as a linear address, bar the six from skip; 0 when all hold it.
unsigned long first_changed(unsigned short seg, unsigned long paras,
                            unsigned long skip) {
  for (; paras > 0; ++seg, --paras)
    for (unsigned short i = 0; i < 16; ++i) {
      unsigned long at = linear(seg, i);
      if (skip != 0 && at >= skip && at < skip + 6)
        continue;
      if (peek_byte(seg, i) != pattern)
        return at;
    }
  return 0;
}

// A memory control block: its signature ('M', or 'Z' for the last), its
// owner and its size in paragraphs.
struct mcb {
  unsigned char signature;
  unsigned short owner, paras;
};

mcb mcb_at(unsigned short seg) {
  return {peek_byte(seg, 0), peek_word(seg, 1), peek_word(seg, 3)};
}

// Follows DOS's chain of memory control blocks to its last; returns 0 when
// it is whole, else the segment of the first block that is not one.
unsigned short broken_chain() {
  unsigned short seg = first_mcb();
  for (int n = 0; n < 4096; ++n) {
    mcb m = mcb_at(seg);
    if (m.signature == 'Z')
      return 0;
    if (m.signature != 'M')
      return seg;
    seg = static_cast<unsigned short>(seg + m.paras + 1);
  }
  return seg;
}

// Memory this tool takes for the run: a block of paras, or as much as
// there is with paras 0. Returns its segment, with its size in paras.
unsigned short take(unsigned short &paras) {
  if (paras == 0)
    paras = dos(0x4800, 0xFFFF).bx; // fails, and says how much there is
  result r = dos(0x4800, paras);
  return r.failed ? 0 : r.ax;
}

// The options after HOLE, into how; false for one that is not known.
bool options(char *words[], int n, start_as &how, const char *&over) {
  for (int i = 0; i < n; ++i) {
    const char *w = words[i];
    auto is = [&](const char *name) {
      return std::memcmp(w, name, std::strlen(name)) == 0;
    };
    long v = 0;
    if (is("END+"))
      v = how.end_after_psp = hex_value(w + 4);
    else if (is("END="))
      v = how.end = hex_value(w + 4);
    else if (is("DS="))
      v = how.ds = hex_value(w + 3);
    else if (is("ES="))
      v = how.es = hex_value(w + 3);
    else if (is("SS="))
      v = how.ss = hex_value(w + 3);
    else if (is("OVER="))
      over = w + 5;
    else
      return false;
    if (v < 0 || v > 0xFFFF)
      return false;
  }
  return true;
}

} // namespace

int main() {
  unsigned short psp = own_segment();
  static char tail[128];
  char *words[12];
  int n = arguments(tail, words, 12);
  long hole = n >= 4 ? hex_value(words[3]) : 0;
  start_as how;
  const char *over = nullptr;
  if (n < 3 || hole < 0 || !options(words + 4, n > 4 ? n - 4 : 0, how, over)) {
    write_text(2,
               "usage: SEGCHECK REPORT ERRORS PROGRAM [HOLE] [OPTION ...]\r\n");
    return 2;
  }

  // This program keeps its own segment, and no more.
  dos(0x4A00, 0x1000, 0, 0, psp);

  result errors = dos(0x3C00, 0, 0, offset_of(words[1]));
  if (errors.failed)
    return 3;
  dos(0x4600, errors.ax, 2);
  dos(0x3E00, errors.ax);
  if (over != nullptr) {
    result out = dos(0x3D02, 0, 0, offset_of(over));
    if (out.failed)
      return 3;
    dos(0x4600, out.ax, 1);
    dos(0x3E00, out.ax);
  }

  // Where the program goes, and what lies above it: with a hole, the guard
  // and the rest of memory; without, all of it is the program's to take.
  unsigned short hole_paras = static_cast<unsigned short>(hole);
  unsigned short start = take(hole_paras);
  unsigned short guard_size = guard_paras, rest_paras = 0;
  unsigned short guard = hole != 0 ? take(guard_size) : 0;
  unsigned short rest = hole != 0 ? take(rest_paras) : 0;
  if (start == 0 || (hole != 0 && (guard == 0 || rest == 0)))
    return 3;
  fill_paragraphs(start, hole_paras, pattern);
  if (hole != 0) {
    fill_paragraphs(guard, guard_size, pattern);
    fill_paragraphs(rest, rest_paras, pattern);
  }
  dos(0x4900, 0, 0, 0, start);

  bool ran = exec(words[2], how);
  int status = ran ? dos(0x4D00).ax & 0xFF : 255;

  // The program's PSP begins with INT 20h and names this program as its
  // parent; the pattern could never look so. Its control block, freed now,
  // still gives its size.
  unsigned short child = 0;
  for (unsigned short seg = start; seg < start + hole_paras && child == 0;
       ++seg)
    if (peek_word(seg, 0) == 0x20CD && peek_word(seg, 0x16) == psp)
      child = seg;

  static char report[160] = "status ";
  append_decimal(report, static_cast<unsigned>(status));
  append(report, "\r\n");
  if (!ran || child == 0) {
    append(report, "beyond unknown: the program did not run\r\n");
  } else {
    // What the program may use, in paragraphs past its PSP: its block, and
    // no more than its PSP claims (a claim not above the PSP is refused).
    unsigned short block = mcb_at(static_cast<unsigned short>(child - 1)).paras;
    unsigned short claimed =
        static_cast<unsigned short>(peek_word(child, 2) - child);
    unsigned short usable = claimed != 0 && claimed < block ? claimed : block;
    unsigned long dosbox_start = linear(child, 0xFFFA);
    unsigned long changed = 0;
    if (hole == 0) {
      unsigned short beyond = static_cast<unsigned short>(
          child + (usable < 0x1000 ? usable : 0x1000));
      changed = first_changed(
          beyond, static_cast<unsigned long>(start + hole_paras) - beyond,
          dosbox_start);
    } else {
      mcb g = mcb_at(static_cast<unsigned short>(guard - 1));
      mcb r = mcb_at(static_cast<unsigned short>(rest - 1));
      if (g.signature != 'M' || g.owner != psp || g.paras != guard_size)
        changed = linear(static_cast<unsigned short>(guard - 1));
      else if (r.owner != psp || r.paras != rest_paras)
        changed = linear(static_cast<unsigned short>(rest - 1));
      if (changed == 0 && usable < block)
        changed = first_changed(static_cast<unsigned short>(child + usable),
                                block - usable, dosbox_start);
      if (changed == 0)
        changed = first_changed(guard, guard_size, dosbox_start);
      if (changed == 0)
        changed = first_changed(rest, rest_paras, dosbox_start);
    }
    if (changed == 0) {
      append(report, "beyond clean\r\n");
    } else {
      append(report, "beyond written at ");
      append_hex(report, changed, 5);
      append(report, "\r\n");
    }

    // The stack's room, at the top of what the program may use or of the
    // segment: how much of it was written, from the top down to its lowest
    // change. (Both the top and the room are whole paragraphs.)
    unsigned short top = usable >= 0x1000 ? 0x1000 : usable;
    unsigned short room = STACKMENU_DOS_STACK_ROOM / 16;
    unsigned long lowest =
        first_changed(static_cast<unsigned short>(child + top - room), room, 0);
    unsigned long used =
        lowest == 0 ? 0
                    : linear(static_cast<unsigned short>(child + top)) - lowest;
    append(report, "block ");
    append_hex(report, block, 4);
    append(report, "\r\nstack ");
    append_decimal(report, used);
    append(report, "\r\n");
  }
  unsigned short broken = broken_chain();
  if (broken == 0) {
    append(report, "chain intact\r\n");
  } else {
    append(report, "chain broken at ");
    append_hex(report, broken, 4);
    append(report, "\r\n");
  }
  if (hole != 0) {
    dos(0x4900, 0, 0, 0, guard);
    dos(0x4900, 0, 0, 0, rest);
  }

  result out = dos(0x3C00, 0, 0, offset_of(words[0]));
  if (!out.failed) {
    write_text(out.ax, report);
    dos(0x3E00, out.ax);
  }
  return status;
}
