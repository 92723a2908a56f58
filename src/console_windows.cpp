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

// The size of each stream buffer.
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

// Shows a character that a write left cut short at its end, as U+FFFD, once
// nothing can complete it any more.
bool finish_handle(HANDLE h, bool console, text_encoder &encoder) {
  char16_t rest[text_encoder::max_units(0)];
  std::size_t units = console ? encoder.finish(rest) : 0;
  DWORD wrote = 0;
  return units == 0 ||
         WriteConsoleW(h, reinterpret_cast<const wchar_t *>(rest),
                       static_cast<DWORD>(units), &wrote, nullptr);
}

// Ends the program with a message in one line, "stackmenu: what: reason",
// the reason in the system's words for error, in the language of the
// system's messages: asked for as UTF-16, and kept as UTF-8 as all text is.
[[noreturn]] void fail(const char *what, DWORD error) {
  wchar_t wide[512] = L"";
  DWORD units =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     wide, sizeof wide / sizeof *wide, nullptr);
  while (units > 0 && (wide[units - 1] == L'\n' || wide[units - 1] == L'\r' ||
                       wide[units - 1] == L' '))
    --units;
  char reason[line_decoder::max_bytes(sizeof wide / sizeof *wide) + 1];
  line_decoder decoder; // the system's text holds no Ctrl-Z that ends it
  std::size_t len =
      decoder.decode(reinterpret_cast<const char16_t *>(wide), units, reason);
  reason[len] = '\0';
  if (len == 0)
    std::snprintf(reason, sizeof reason, "error %lu",
                  static_cast<unsigned long>(error));
  char line[sizeof reason + 128];
  int n = std::snprintf(line, sizeof line, "stackmenu: %s: %s\n", what, reason);
  if (n > 0) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    bool console = is_console(err);
    write_handle(err, console, state.err_encoder, line,
                 static_cast<std::size_t>(n) < sizeof line
                     ? static_cast<std::size_t>(n)
                     : sizeof line - 1);
    finish_handle(err, console, state.err_encoder);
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

bool is_enter(const INPUT_RECORD &r) {
  return r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
         r.Event.KeyEvent.uChar.UnicodeChar == u'\r';
}

// Lines typed ahead of a key wait, complete with their Enter, belong to the
// line reads, as they would had the program read them a moment earlier:
// the console's queued key events up to the last Enter are taken, as the
// text of whole lines, edited as the console edits a line being typed
// (Backspace takes back a character, Esc the whole line). The console
// never echoed them, as nothing was reading, and they are not echoed now.
// What is typed at the wait, or ahead of it without Enter, answers it.
// Takes as many events as are peeked at once; false when it took none.
bool take_typed_lines_once(HANDLE h, input &in) {
  static INPUT_RECORD queued[512];
  static char16_t text[2 * 512];
  DWORD n = 0;
  if (!PeekConsoleInputW(h, queued, sizeof queued / sizeof *queued, &n))
    return false;
  DWORD lines_end = 0; // the events up to and with the last Enter
  for (DWORD i = 0; i < n; ++i)
    if (is_enter(queued[i]))
      lines_end = i + 1;
  std::size_t len = 0, line_start = 0;
  for (DWORD i = 0; i < lines_end; ++i) {
    const KEY_EVENT_RECORD &k = queued[i].Event.KeyEvent;
    if (queued[i].EventType != KEY_EVENT || !k.bKeyDown)
      continue;
    char16_t c = k.uChar.UnicodeChar;
    for (WORD r = 0;
         r < k.wRepeatCount && len + 2 <= sizeof text / sizeof *text; ++r) {
      if (c == u'\r') {
        text[len++] = u'\r';
        text[len++] = u'\n';
        line_start = len;
      } else if (c == u'\b') {
        if (len > line_start && is_low_surrogate(text[len - 1]))
          --len;
        if (len > line_start)
          --len;
      } else if (c == 0x1B) {
        len = line_start;
      } else if (c != 0) {
        text[len++] = c;
      }
    }
  }
  std::size_t room = 0;
  unsigned char *at = in.spare(room);
  if (lines_end == 0 || room < line_decoder::max_bytes(len))
    return false;
  DWORD taken = 0;
  if (!ReadConsoleInputW(h, queued, lines_end, &taken) || taken != lines_end)
    return false;
  in.added(state.decoder.decode(text, len, reinterpret_cast<char *>(at)));
  if (!state.decoder.ended())
    return true;
  in.ends_after();
  return false;
}

void take_typed_lines(HANDLE h, input &in) {
  while (take_typed_lines_once(h, in)) {
  }
}

} // namespace

// ---------------------------------------------------------------------------
// The calls console.cpp makes
// ---------------------------------------------------------------------------

streams setup() {
  static char out[buffer_size];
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
  s.text = charset::rule::converted_utf8(); // the console's text, as UTF-8
  s.use(out, in);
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

// A character cut at the end of the last write will not be completed now:
// it is shown as U+FFFD.
void finish_text() {
  if (!finish_handle(state.out, state.out_console, state.out_encoder))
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

int wait_key(output &, input &in) {
  HANDLE h = key_handle();
  if (h == nullptr)
    return no_key;
  if (state.in_console)
    take_typed_lines(h, in);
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
