// The console on MS-DOS: handles 0 to 2 through DOS (INT 21h), the key wait
// through DOS's direct console input or the BIOS keyboard (INT 16h), and the
// clear through the BIOS video services (INT 10h). Nothing else of the
// system is used.
//
// The program is a real-mode .COM: code, data, buffers, free store and
// stack all share one 64 KiB segment, so the buffers here are small. Lines
// are written with CR LF, as every DOS program writes them: the program's
// texts are made so when it is compiled (console_text.h), and element text
// never holds a line feed, so the output goes out as it stands. Text is the
// console's code page, one byte a character, and only the C0 controls act
// on the screen (ANSI.SYS and DOSBox's console act on ESC). What the bytes
// read and the keys taken are, console_dos_text.h says. No console state
// is changed, so nothing needs putting back on any way out: Ctrl-C and
// Ctrl-Break are left to DOS.
#include "console_sys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "console_dos_text.h"

namespace console {
namespace sys {

namespace {

// The size of each stream buffer: a read of standard input takes a typed
// line (which DOS gives up to 127 bytes of) or 512 bytes of a file, a
// sector's worth; output goes out in writes of up to 1 KiB, two sectors.
constexpr std::size_t in_size = 512, out_size = 1024;

// ---------------------------------------------------------------------------
// DOS and BIOS calls
// ---------------------------------------------------------------------------

// The offset of p in the program's one segment, which DS, ES and SS all
// hold: what a DOS or BIOS call takes for a pointer.
unsigned short offset_of(const void *p) {
  return static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(p));
}

struct result {
  unsigned short ax, dx;
  bool failed; // the carry flag: ax holds DOS's error code
};

// INT 21h with AX, BX, CX and DX as given.
result dos(unsigned short ax, unsigned short bx, unsigned short cx,
           unsigned short dx) {
  result r;
  asm volatile("int $0x21"
               : "+a"(ax), "+d"(dx), "=@ccc"(r.failed), "+b"(bx), "+c"(cx)
               :
               : "memory", "cc");
  r.ax = ax;
  r.dx = dx;
  return r;
}

// INT 21h with AH as given and nothing else: DOS's console input and its
// status, which come back in AL.
unsigned char dos_console(unsigned char ah) {
  unsigned short ax = static_cast<unsigned short>(ah << 8);
  asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
  return ax & 0xFF;
}

// INT 10h with AX, BX, CX and DX as given; returns AX, and BX in bx.
unsigned short bios_video(unsigned short ax, unsigned short &bx,
                          unsigned short cx = 0, unsigned short dx = 0) {
  // Some BIOSes lose BP in the scroll call, so it is kept here.
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc", "si", "di");
  return ax;
}

// INT 16h with AX as given: for function 00h or 10h, the next key from the
// BIOS's keyboard buffer, its scan code in the high byte and its character
// code in the low one; for 01h or 11h, the key at the buffer's head, left
// there, with none set when the buffer is empty.
unsigned short bios_keyboard(unsigned short ax, bool &none) {
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory", "cc");
  return ax;
}

// The key at the head of the BIOS's buffer, left there, through the
// enhanced keyboard's service where there is one (the old one takes an
// enhanced keyboard's own keys out of the buffer and throws them away);
// false when the buffer is empty.
bool key_ahead(bool enhanced, bios_key &key) {
  bool none = true;
  key.code = bios_keyboard(enhanced ? 0x1100 : 0x0100, none);
  return !none;
}

// Takes the key at the head of the BIOS's buffer, waiting for one.
bios_key take_bios_key(bool enhanced) {
  bool ignored;
  return {bios_keyboard(enhanced ? 0x1000 : 0x0000, ignored)};
}

// Waits for something to happen: the processor halts until the next
// interrupt (a key's, or the clock's within 55 ms), so that the machine,
// DOSBox or a multitasker rests meanwhile, as in the BIOS's own wait for a
// key.
void idle() {
  asm volatile("sti\n\thlt" : : : "memory");
}

// A byte of the BIOS data area, at segment 40h.
unsigned char bios_data(unsigned short offset) {
  unsigned char value;
  asm volatile("pushw %%es\n\t"
               "movw $0x40, %%ax\n\t"
               "movw %%ax, %%es\n\t"
               "movb %%es:(%%bx), %%al\n\t"
               "popw %%es"
               : "=a"(value)
               : "b"(offset)
               : "memory");
  return value;
}

// What DOS says of handle h: its device information word, or 0 when it
// cannot say (the handle is closed).
unsigned short device_info(unsigned short h) {
  result r = dos(0x4400, h, 0, 0);
  return r.failed ? 0 : r.dx;
}

constexpr unsigned short is_device = 0x80, console_in = 0x01,
                         console_out = 0x02;

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

// DOS's words for its error codes, as its own messages give them.
const char *reason(unsigned short code) {
  switch (code) {
  case 0x01:
    return "Invalid function";
  case 0x04:
    return "Too many open files";
  case 0x05:
    return "Access denied";
  case 0x06:
    return "Invalid handle";
  case 0x1D:
    return "Write fault";
  case 0x1E:
    return "Read fault";
  case 0x27:
    return "Insufficient disk space";
  default:
    return "General failure";
  }
}

// Writes p to handle h as it stands; false when not all of it was written,
// with DOS's error code in error. Nothing is asked of DOS for nothing: a
// write of no bytes would cut a file short at its position.
bool write_handle(unsigned short h, const char *p, std::size_t n,
                  unsigned short &error) {
  if (n == 0)
    return true;
  result r = dos(0x4000, h, static_cast<unsigned short>(n), offset_of(p));
  if (r.failed) {
    error = r.ax;
    return false;
  }
  if (r.ax == n)
    return true;
  error = 0x27; // fewer bytes than asked, and no reason: the disk is full
  return false;
}

// Ends the program with status 1 and a message in one line on standard
// error, "stackmenu: what: reason", the reason in DOS's words.
[[noreturn]] void fail(const char *what, unsigned short code) {
  unsigned short ignored;
  const char *parts[] = {"stackmenu: ", what, ": ", reason(code), "\r\n"};
  for (const char *part : parts)
    write_handle(2, part, std::strlen(part), ignored);
  std::exit(1);
}

// ---------------------------------------------------------------------------
// The console as found at start
// ---------------------------------------------------------------------------

struct console_state {
  bool enhanced_keys = false;      // the BIOS reads the enhanced keyboard
  unsigned char attributes = 0x07; // the colours under the cursor at start
  keys_before_start held;          // keys taken at start, for the waits
  dos_input input{false};          // what the bytes read are
};

console_state state;

// The active display page, and the screen's size as the BIOS reports it in
// its data area: the columns (a word at 4Ah), the rows less one (84h, on
// EGA and later; 25 rows before them) and the page (62h).
struct screen {
  unsigned char page;
  int rows, cols;
};

screen current_screen() {
  int rows = bios_data(0x84) + 1;
  int cols = bios_data(0x4A) | bios_data(0x4B) << 8;
  return {bios_data(0x62), rows > 1 ? rows : 25, cols > 0 ? cols : 80};
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

streams setup() {
  static char out[out_size];
  static unsigned char in[in_size];
  state = console_state();
  // The BIOS data area says whether an enhanced keyboard is there (bit 4
  // of the byte at 96h), whose BIOS has the services that read its keys.
  state.enhanced_keys = (bios_data(0x96) & 0x10) != 0;
  // Keys that the device queries below would lose are taken out of the
  // BIOS's buffer first (console_dos_text.h says which, and what becomes
  // of them).
  for (bios_key head;
       key_ahead(state.enhanced_keys, head) && state.held.at_risk(head);)
    state.held.take(take_bios_key(state.enhanced_keys));
  unsigned short out_info = device_info(1), in_info = device_info(0);
  bool in_console =
      (in_info & (is_device | console_in)) == (is_device | console_in);
  state.input = dos_input(in_console);
  state.held.input_is_console(in_console);

  streams s;
  s.terminal =
      (out_info & (is_device | console_out)) == (is_device | console_out);
  if (s.terminal) {
    unsigned short bx = static_cast<unsigned short>(current_screen().page) << 8;
    state.attributes =
        static_cast<unsigned char>(bios_video(0x0800, bx) >> 8); // AH
  }
  s.text = charset::rule::c0_only();
  s.use(out, in);
  return s;
}

// A read of handle 0, kept as console_dos_text.h says: a typed line with
// its keys left out and its CR as the line feed, or a file's bytes.
std::size_t read_in(unsigned char *buf, std::size_t n) {
  if (state.input.ended())
    return 0;
  result r = dos(0x3F00, 0, static_cast<unsigned short>(n), offset_of(buf));
  if (r.failed) {
    if (r.ax == 0x06)
      return 0; // a closed standard input reads as empty
    fail("standard input", r.ax);
  }
  std::size_t kept = state.input.take(buf, r.ax);
  if (state.input.inside_key()) {
    // The key's second code, still DOS's: taken now, through the console
    // input that gives it without echo, where DOS says that it holds one.
    if (dos_console(0x0B) != 0)
      dos_console(0x07);
    state.input.key_taken();
  }
  return kept;
}

// The text goes out as it stands, in one write: its lines already end
// with CR LF.
void write_out(const char *p, std::size_t n) {
  unsigned short error = 0;
  if (!write_handle(1, p, n, error))
    fail("standard output", error);
}

void finish_text() {}

// Blanks the whole screen in the colours found under the cursor at start,
// then homes the cursor, on the active page.
void clear(output &out) {
  out.flush();
  screen s = current_screen();
  unsigned short bx = static_cast<unsigned short>(state.attributes) << 8;
  bios_video(0x0600, bx, 0x0000,
             static_cast<unsigned short>((s.rows - 1) << 8 | (s.cols - 1)));
  bx = static_cast<unsigned short>(s.page) << 8;
  bios_video(0x0200, bx, 0, 0x0000);
}

// One key, taken whole. With standard input from a file, the key comes
// from the BIOS, whose enhanced service (10h) gives every key of that
// keyboard, F11 and F12 among them, where the old one (00h) drops them. At
// the console, the wait waits until a key is at the head of the BIOS's
// buffer, and looks at it there: it is taken as console_dos_text.h says,
// through DOS's console input or, for a key that DOS's console may throw
// away, from the BIOS.
int wait_key(output &) {
  if (state.held.answers_wait())
    return no_char; // a key 0000h, taken at start
  // With standard input from a file, a key is the keyboard's, never the
  // file's.
  if (state.input.console()) {
    bios_key ahead{0};
    while (!key_ahead(state.enhanced_keys, ahead))
      idle();
    key_path path = path_of(ahead, state.enhanced_keys);
    if (path != key_path::bios) {
      unsigned char c = dos_console(0x07);
      if (path == key_path::dos_two_codes)
        dos_console(0x07);
      return c; // 00h is no_char, for a pair and for the key 0000h alike
    }
  }
  return take_bios_key(state.enhanced_keys).getch_value();
}

} // namespace sys
} // namespace console
