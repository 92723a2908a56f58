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

HANDLE in_handle = nullptr, out_handle = nullptr;
bool in_console = false, out_console = false;
WORD start_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
line_decoder decoder;
text_encoder out_encoder, err_encoder;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Writes the whole of p to a handle, as UTF-16 when it is the console.
bool write_handle(HANDLE h, bool console, text_encoder &encoder, const char *p,
                  std::size_t n) {
  while (n > 0) {
    DWORD chunk = n > 4096 ? 4096 : static_cast<DWORD>(n), done = 0;
    if (console) {
      static char16_t wide[text_encoder::max_units(4096)];
      std::size_t units = encoder.encode(p, chunk, wide);
      const wchar_t *w = reinterpret_cast<const wchar_t *>(wide);
      while (units > 0) {
        DWORD wrote = 0;
        if (!WriteConsoleW(h, w, static_cast<DWORD>(units), &wrote, nullptr) ||
            wrote == 0)
          return false;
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
    write_handle(err, is_console(err), err_encoder, line,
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

// The console input a key is read from: standard input when it is the
// console, else the console itself. Null when there is none.
HANDLE key_handle() {
  static HANDLE conin = nullptr;
  if (in_console)
    return in_handle;
  if (conin == nullptr) {
    conin = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (conin == INVALID_HANDLE_VALUE || !is_console(conin))
      conin = INVALID_HANDLE_VALUE;
  }
  return conin == INVALID_HANDLE_VALUE ? nullptr : conin;
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

bool setup() {
  in_handle = GetStdHandle(STD_INPUT_HANDLE);
  out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  in_console = is_console(in_handle);
  out_console = is_console(out_handle);
  decoder = line_decoder();
  out_encoder = text_encoder();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out_console && GetConsoleScreenBufferInfo(out_handle, &info))
    start_attributes = info.wAttributes;
  return out_console;
}

std::size_t read_in(unsigned char *buf, std::size_t n) {
  // A closed standard input reads as empty.
  if (in_handle == nullptr || in_handle == INVALID_HANDLE_VALUE)
    return 0;
  if (!in_console) {
    DWORD got = 0;
    if (ReadFile(in_handle, buf, static_cast<DWORD>(n), &got, nullptr))
      return got;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
      return 0; // the writer has closed its end: the input has ended
    fail("standard input", error);
  }
  // At the console: as many units as fit in buf once made UTF-8.
  static char16_t wide[(1 << 16) / 3];
  std::size_t room = (n - 3) / 3;
  if (room > sizeof wide / sizeof *wide)
    room = sizeof wide / sizeof *wide;
  for (;;) {
    if (decoder.ended())
      return 0;
    DWORD got = 0;
    if (!ReadConsoleW(in_handle, wide, static_cast<DWORD>(room), &got,
                      nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED)
        continue; // a Ctrl-C whose handler lets the program go on
      fail("standard input", error);
    }
    if (got == 0)
      return 0;
    std::size_t len = decoder.decode(wide, got, reinterpret_cast<char *>(buf));
    if (len > 0 || decoder.ended())
      return len;
  }
}

void write_out(const char *p, std::size_t n) {
  if (!write_handle(out_handle, out_console, out_encoder, p, n))
    fail("standard output", GetLastError());
}

// Blanks the whole screen buffer in the colours the console had at start,
// homes the cursor and scrolls the window to the top.
void clear(output &out) {
  out.flush();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_handle, &info))
    return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                static_cast<DWORD>(info.dwSize.Y),
        done = 0;
  COORD home = {0, 0};
  FillConsoleOutputCharacterW(out_handle, L' ', cells, home, &done);
  FillConsoleOutputAttribute(out_handle, start_attributes, cells, home, &done);
  SMALL_RECT window = info.srWindow;
  window.Bottom = static_cast<SHORT>(window.Bottom - window.Top);
  window.Top = 0;
  SetConsoleWindowInfo(out_handle, TRUE, &window);
  SetConsoleCursorPosition(out_handle, home);
}

size screen_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_handle, &info))
    return {25, 80};
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

int wait_key() {
  HANDLE h = key_handle();
  if (h == nullptr)
    return 0;
  for (;;) {
    INPUT_RECORD r;
    DWORD got = 0;
    if (!ReadConsoleInputW(h, &r, 1, &got))
      return 0; // the console is gone: there is no key to wait for
    if (got == 1 && answers_wait(r))
      return r.Event.KeyEvent.uChar.UnicodeChar;
  }
}

} // namespace sys
} // namespace console
