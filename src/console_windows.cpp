// The console on Windows: the standard handles, and the Win32 console API
// for text, the clear and the key wait.
//
// At the console, lines are read as UTF-16 and kept as UTF-8, and text is
// written as UTF-16, so words list as typed whatever the console's code
// page. Through pipes and files, bytes pass unchanged, with no line-end
// translation. The console's modes and code pages are never changed: the key
// wait reads key events, which needs no change of mode, so there is nothing
// to put back on any way out, Ctrl-C, Ctrl-Break and a closed window
// included.
#include "console_sys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "console.h"
#include "console_windows_text.h"

namespace console {
namespace sys {

namespace {

// The size of each stream buffer, and of the record of the screen.
constexpr std::size_t buffer_size = 1 << 16;
// Text goes to the console this many bytes at a time.
constexpr std::size_t write_chunk = 4096;
// How long the second half of a key's surrogate pair may take to arrive
// after its first, in milliseconds.
constexpr DWORD pair_ms = 100;

// Everything the console learns at start and keeps. setup() makes it afresh,
// so that calling setup() again starts the streams afresh.
struct console_state {
  HANDLE in = nullptr, out = nullptr;
  bool in_console = false, out_console = false;
  WORD start_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  line_decoder decoder;
  text_encoder out_encoder, err_encoder;
  // The console a key is read from when standard input is not the console:
  // opened at the first wait; INVALID_HANDLE_VALUE when there is none.
  HANDLE conin = nullptr;
};

console_state state;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Writes the whole of p to a handle, as UTF-16 when it is the console. A
// write that reports success with nothing written fails with a write fault,
// never with "The operation completed successfully".
bool write_handle(HANDLE h, bool console, text_encoder &encoder, const char *p,
                  std::size_t n) {
  while (n > 0) {
    DWORD chunk = n > write_chunk ? write_chunk : static_cast<DWORD>(n),
          done = 0;
    if (console) {
      static char16_t wide[text_encoder::max_units(write_chunk)];
      std::size_t units = encoder.encode(p, chunk, wide);
      const wchar_t *w = reinterpret_cast<const wchar_t *>(wide);
      while (units > 0) {
        DWORD wrote = 0;
        if (!WriteConsoleW(h, w, static_cast<DWORD>(units), &wrote, nullptr))
          return false;
        if (wrote == 0) {
          SetLastError(ERROR_WRITE_FAULT); // nothing written, no reason given
          return false;
        }
        w += wrote;
        units -= wrote;
      }
      done = chunk;
    } else if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0) {
      if (done == 0 && GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_WRITE_FAULT); // nothing written, no reason given
      return false;
    }
    p += done;
    n -= done;
  }
  return true;
}

// Ends the program with a message in one line, "stackmenu: what: reason",
// the reason in the system's words for error.
[[noreturn]] void fail(const char *what, DWORD error) {
  char reason[512] = "";
  DWORD len =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reason, sizeof reason, nullptr);
  while (len > 0 && (reason[len - 1] == '\n' || reason[len - 1] == '\r' ||
                     reason[len - 1] == ' '))
    reason[--len] = '\0';
  if (len == 0)
    std::snprintf(reason, sizeof reason, "error %lu",
                  static_cast<unsigned long>(error));
  char line[640];
  int n = std::snprintf(line, sizeof line, "stackmenu: %s: %s\n", what, reason);
  if (n > 0) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    write_handle(err, is_console(err), state.err_encoder, line,
                 static_cast<std::size_t>(n) < sizeof line
                     ? static_cast<std::size_t>(n)
                     : sizeof line - 1);
  }
  std::exit(1);
}

// The key-event records that answer a key wait: a key going down, other
// than a modifier alone.
bool answers_wait(const INPUT_RECORD &r) {
  if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown)
    return false;
  switch (r.Event.KeyEvent.wVirtualKeyCode) {
  case VK_SHIFT:
  case VK_CONTROL:
  case VK_MENU:
  case VK_LSHIFT:
  case VK_RSHIFT:
  case VK_LCONTROL:
  case VK_RCONTROL:
  case VK_LMENU:
  case VK_RMENU:
  case VK_CAPITAL:
  case VK_NUMLOCK:
  case VK_SCROLL:
  case VK_LWIN:
  case VK_RWIN:
    return false;
  default:
    return true;
  }
}

// The low half of a surrogate pair whose high half a key wait has just
// taken: a character outside the BMP comes as two key presses, one for each
// half, and both are one key. Key releases and other events before it are
// taken with it; any other key is left for the next read. 0 when no low
// half comes.
char16_t low_half(HANDLE h) {
  for (;;) {
    if (WaitForSingleObject(h, pair_ms) != WAIT_OBJECT_0)
      return 0;
    INPUT_RECORD r;
    DWORD got = 0;
    if (!PeekConsoleInputW(h, &r, 1, &got) || got == 0)
      return 0;
    bool down = r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown;
    char16_t u = down ? r.Event.KeyEvent.uChar.UnicodeChar : 0;
    if (down && !is_low_surrogate(u))
      return 0;
    if (!ReadConsoleInputW(h, &r, 1, &got))
      return 0;
    if (down)
      return u;
  }
}

// The console input a key is read from: standard input when it is the
// console, else the console itself. Null when there is none.
HANDLE key_handle() {
  if (state.in_console)
    return state.in;
  if (state.conin == nullptr) {
    HANDLE h = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    state.conin = is_console(h) ? h : INVALID_HANDLE_VALUE;
  }
  return state.conin == INVALID_HANDLE_VALUE ? nullptr : state.conin;
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

streams setup() {
  static char out[buffer_size], screen[buffer_size];
  static unsigned char in[buffer_size];
  if (state.conin != nullptr && state.conin != INVALID_HANDLE_VALUE)
    CloseHandle(state.conin);
  state = console_state();
  state.in = GetStdHandle(STD_INPUT_HANDLE);
  state.out = GetStdHandle(STD_OUTPUT_HANDLE);
  state.in_console = is_console(state.in);
  state.out_console = is_console(state.out);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (state.out_console && GetConsoleScreenBufferInfo(state.out, &info))
    state.start_attributes = info.wAttributes;

  streams s;
  s.terminal = state.out_console;
  s.use(out, screen, in);
  return s;
}

std::size_t read_in(unsigned char *buf, std::size_t n) {
  // A closed standard input reads as empty.
  if (state.in == nullptr || state.in == INVALID_HANDLE_VALUE)
    return 0;
  if (!state.in_console) {
    DWORD got = 0;
    if (ReadFile(state.in, buf, static_cast<DWORD>(n), &got, nullptr))
      return got;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
      return 0; // the writer has closed its end: the input has ended
    fail("standard input", error);
  }
  // At the console: as many units as fit in buf once made UTF-8.
  static char16_t wide[buffer_size / 3];
  std::size_t room = (n - 3) / 3; // so that max_bytes(room) <= n
  if (room > sizeof wide / sizeof *wide)
    room = sizeof wide / sizeof *wide;
  for (;;) {
    if (state.decoder.ended())
      return 0;
    DWORD got = 0;
    if (!ReadConsoleW(state.in, wide, static_cast<DWORD>(room), &got,
                      nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED)
        continue; // a Ctrl-C whose handler lets the program go on
      fail("standard input", error);
    }
    if (got == 0)
      return 0;
    std::size_t len =
        state.decoder.decode(wide, got, reinterpret_cast<char *>(buf));
    if (len > 0 || state.decoder.ended())
      return len;
  }
}

void write_out(const char *p, std::size_t n) {
  if (!write_handle(state.out, state.out_console, state.out_encoder, p, n))
    fail("standard output", GetLastError());
}

// Blanks the whole screen buffer in the colours the console had at start,
// homes the cursor and scrolls the window to the top.
void clear(output &out) {
  out.flush();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(state.out, &info))
    return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                static_cast<DWORD>(info.dwSize.Y),
        done = 0;
  COORD home = {0, 0};
  FillConsoleOutputCharacterW(state.out, L' ', cells, home, &done);
  FillConsoleOutputAttribute(state.out, state.start_attributes, cells, home,
                             &done);
  SMALL_RECT window = info.srWindow;
  window.Bottom = static_cast<SHORT>(window.Bottom - window.Top);
  window.Top = 0;
  SetConsoleWindowInfo(state.out, TRUE, &window);
  SetConsoleCursorPosition(state.out, home);
}

size screen_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(state.out, &info))
    return {25, 80};
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

// The program is never stopped here, so nothing is repainted: a character is
// one column.
int char_width(const char *p, std::size_t n, std::size_t &len) {
  len = 1;
  while (len < n && utf8::is_continuation(static_cast<unsigned char>(p[len])))
    ++len;
  return 1;
}

int wait_key(output &) {
  HANDLE h = key_handle();
  if (h == nullptr)
    return no_key;
  for (;;) {
    INPUT_RECORD r;
    DWORD got = 0;
    if (!ReadConsoleInputW(h, &r, 1, &got))
      return no_key; // the console is gone: there is no key to wait for
    if (got != 1 || !answers_wait(r))
      continue;
    char16_t u = r.Event.KeyEvent.uChar.UnicodeChar;
    if (!is_high_surrogate(u))
      return u;
    char16_t low = low_half(h);
    return low != 0 ? static_cast<int>(join_surrogates(u, low)) : u;
  }
}

} // namespace sys
} // namespace console
