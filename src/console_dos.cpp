// The console on MS-DOS: handles 0 to 2 through DOS (INT 21h), the key wait
// through DOS's direct console input or the BIOS keyboard (INT 16h), and the
// clear through the BIOS video services (INT 10h). Nothing else of the
// system is used.
//
// The program is a real-mode .COM: code, data, buffers, free store and
// stack all share one 64 KiB segment, so the buffers here are small. Lines
// are written with CR LF, as every DOS program writes them; text is the
// console's code page, one byte a character, and only the C0 controls act
// on the screen (ANSI.SYS and DOSBox's console act on ESC). No console
// state is changed, so nothing needs putting back on any way out: Ctrl-C
// and Ctrl-Break are left to DOS.
#include "console_sys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "console_ctrl_z.h"

namespace console {
namespace sys {

namespace {

// The size of each stream buffer.
constexpr std::size_t buffer_size = 512;

// The output buffer, with room behind its text for a CR before each of its
// line feeds: DOS writes lines with CR LF, and the text is widened here in
// place, so that each buffer goes out in one write.
char out_buffer[2 * buffer_size];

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
// code in the low one.
unsigned short bios_keyboard(unsigned short ax) {
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
  return ax;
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
// with DOS's error code in error.
bool write_handle(unsigned short h, const char *p, std::size_t n,
                  unsigned short &error) {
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
  bool in_console = false;         // standard input is the keyboard
  bool enhanced_keys = false;      // the BIOS reads the enhanced keyboard
  unsigned char attributes = 0x07; // the colours under the cursor at start
  ctrl_z_rule ctrl_z;              // for lines typed at the console
  bool after_cr = false;           // a typed line's CR was the last byte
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
  static unsigned char in[buffer_size];
  state = console_state();
  unsigned short out_info = device_info(1), in_info = device_info(0);
  state.in_console =
      (in_info & (is_device | console_in)) == (is_device | console_in);
  // The BIOS data area says whether an enhanced keyboard is there (bit 4
  // of the byte at 96h), whose BIOS has the services that read its keys.
  state.enhanced_keys = (bios_data(0x96) & 0x10) != 0;

  streams s;
  s.terminal =
      (out_info & (is_device | console_out)) == (is_device | console_out);
  if (s.terminal) {
    unsigned short bx = static_cast<unsigned short>(current_screen().page) << 8;
    state.attributes =
        static_cast<unsigned char>(bios_video(0x0800, bx) >> 8); // AH
  }
  s.text = charset::rule::c0_only();
  s.out = out_buffer;
  s.out_size = buffer_size;
  s.in = in;
  s.in_size = sizeof in;
  return s;
}

// At the console, a typed line ends at its CR, which reads as a line feed,
// and the LF that DOS adds after it is dropped where it comes: DOS leaves
// it out when the line fills the read. Ctrl-Z at the start of a line ends
// the input. In a file, CR, LF and Ctrl-Z are bytes like any other.
std::size_t read_in(unsigned char *buf, std::size_t n) {
  if (state.ctrl_z.ended())
    return 0;
  result r = dos(0x3F00, 0, static_cast<unsigned short>(n), offset_of(buf));
  if (r.failed) {
    if (r.ax == 0x06)
      return 0; // a closed standard input reads as empty
    fail("standard input", r.ax);
  }
  std::size_t got = r.ax;
  if (!state.in_console)
    return got;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < got; ++i) {
    unsigned char c = buf[i];
    bool lf_of_cr = c == '\n' && state.after_cr;
    state.after_cr = c == '\r';
    if (lf_of_cr)
      continue;
    if (c == '\r')
      c = '\n';
    if (state.ctrl_z.ends(c))
      break;
    buf[kept++] = c;
  }
  return kept;
}

// The last line feed in p[0..n), found from the end with the string
// instructions; null when there is none.
const char *last_feed(const char *p, std::size_t n) {
  if (n == 0)
    return nullptr;
  const char *at = p + n - 1;
  bool found;
  asm volatile("std\n\taddr32 repne scasb\n\tcld"
               : "+D"(at), "+c"(n), "=@ccz"(found)
               : "a"('\n')
               : "memory", "cc");
  return found ? at + 1 : nullptr;
}

// Widens the first n bytes of the output buffer in place, a CR before each
// line feed, into the room behind them; returns the widened length. The
// text between the feeds moves in one copy each, from the last feed back.
std::size_t widen(std::size_t n) {
  std::size_t feeds = 0;
  for (const char *at = out_buffer, *end = out_buffer + n;
       (at = static_cast<const char *>(std::memchr(at, '\n', end - at))); ++at)
    ++feeds;
  std::size_t widened = n + feeds;
  char *to = out_buffer + widened;
  for (const char *end = out_buffer + n; feeds > 0; --feeds) {
    const char *feed = last_feed(out_buffer, end - out_buffer);
    std::size_t after = static_cast<std::size_t>(end - (feed + 1));
    to -= after;
    std::memmove(to, feed + 1, after);
    *--to = '\n';
    *--to = '\r';
    end = feed;
  }
  return widened;
}

// Every line feed goes out as CR LF, in one write for each buffer: its text
// is widened in place, into the room behind it. Text from anywhere else (a
// text longer than the whole buffer, which comes only after the buffer was
// written out) is copied into the buffer and widened there, a buffer's
// worth at a time.
void write_out(const char *p, std::size_t n) {
  do {
    std::size_t len = n < buffer_size ? n : buffer_size;
    if (p != out_buffer)
      std::memcpy(out_buffer, p, len);
    unsigned short error = 0;
    if (!write_handle(1, out_buffer, widen(len), error))
      fail("standard output", error);
    p += len;
    n -= len;
  } while (n > 0);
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

// A key that sends two codes is taken whole. DOS's console input gives such
// a key (an arrow, a function key) as 00h and then its scan code, which DOS
// holds ready; the one key that has no scan code, 0000h (what the BIOS
// leaves for Ctrl-Break), comes as 00h alone, so the second code is taken
// only when one waits. The BIOS gives both codes at once, with 00h or, for
// the keys that only the enhanced keyboard has, E0h below the scan code;
// its enhanced service (10h) gives every key of that keyboard, F11 and F12
// among them, where the old one (00h) drops them.
int wait_key(output &, input &) {
  if (!state.in_console) {
    // Standard input is a file: a key is the keyboard's, never the file's.
    unsigned short key = bios_keyboard(state.enhanced_keys ? 0x1000 : 0x0000);
    unsigned char c = key & 0xFF;
    return c == 0 || (c == 0xE0 && key >> 8 != 0) ? no_char : c;
  }
  unsigned char c = dos(0x0700, 0, 0, 0).ax & 0xFF;
  if (c != 0)
    return c;
  if ((dos(0x0B00, 0, 0, 0).ax & 0xFF) != 0)
    dos(0x0700, 0, 0, 0); // the scan code, which waits
  return no_char;
}

} // namespace sys
} // namespace console
