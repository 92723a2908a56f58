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
#include "console_windows_wait.h"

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
// Console input events are read and written at most this many (40 KiB) at
// a time: older Windows carried a console call's data through a buffer of
// 64 KiB.
constexpr DWORD event_chunk = 2048;

// The key wait's names for the keys that only modify or lock others.
static_assert(vk::shift == VK_SHIFT && vk::control == VK_CONTROL &&
                  vk::menu == VK_MENU && vk::capital == VK_CAPITAL &&
                  vk::lwin == VK_LWIN && vk::rwin == VK_RWIN &&
                  vk::numlock == VK_NUMLOCK && vk::scroll == VK_SCROLL &&
                  vk::lshift == VK_LSHIFT && vk::rshift == VK_RSHIFT &&
                  vk::lcontrol == VK_LCONTROL && vk::rcontrol == VK_RCONTROL &&
                  vk::lmenu == VK_LMENU && vk::rmenu == VK_RMENU,
              "virtual-key codes");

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
  // How many of the events at the head of the console's input the last
  // wait gave back, as keys or as input behind lines, for the next wait.
  std::size_t ahead = 0;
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

// The console input events a key wait holds: those queued when it began,
// and those that come while it waits, until it gives back to the console
// the ones that are the line reads'. It grows as needed, so that a wait
// holds as many events as were typed ahead; without the memory for them,
// the program ends with a message, as typed input would otherwise be lost.
class held_events {
public:
  held_events() = default;
  held_events(const held_events &) = delete;
  held_events &operator=(const held_events &) = delete;
  ~held_events() { std::free(events_); }

  INPUT_RECORD &operator[](std::size_t i) { return events_[i]; }
  std::size_t size() const { return size_; }
  void resize(std::size_t n) { size_ = n; } // never beyond size()

  // Room for n more events at the end; added() counts those put there.
  INPUT_RECORD *room(std::size_t n) {
    if (n > capacity_ - size_) {
      std::size_t capacity = capacity_ + (capacity_ > n ? capacity_ : n);
      void *p = capacity < SIZE_MAX / sizeof *events_
                    ? std::realloc(events_, capacity * sizeof *events_)
                    : nullptr;
      if (p == nullptr)
        fail("standard input", ERROR_NOT_ENOUGH_MEMORY);
      events_ = static_cast<INPUT_RECORD *>(p);
      capacity_ = capacity;
    }
    return events_ + size_;
  }
  void added(std::size_t n) { size_ += n; }

private:
  INPUT_RECORD *events_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

// Takes every event queued at the console into held, without waiting.
// False when the console is gone.
bool take_queued(HANDLE h, held_events &held) {
  for (;;) {
    DWORD queued = 0, got = 0;
    if (!GetNumberOfConsoleInputEvents(h, &queued))
      return false;
    if (queued == 0)
      return true;
    if (queued > event_chunk)
      queued = event_chunk;
    if (!ReadConsoleInputW(h, held.room(queued), queued, &got))
      return false;
    held.added(got);
  }
}

// Hands the events back to the console input, in order, after anything
// still queued there, for the line reads to edit and echo. Once taken,
// the events are the only copy of what was typed: a console that will not
// take them back ends the program with a message.
void give_back(HANDLE h, held_events &held) {
  for (std::size_t at = 0; at < held.size();) {
    std::size_t left = held.size() - at;
    DWORD n = left > event_chunk ? event_chunk : static_cast<DWORD>(left),
          wrote = 0;
    if (!WriteConsoleInputW(h, &held[at], n, &wrote))
      fail("standard input", GetLastError());
    if (wrote == 0)
      fail("standard input", ERROR_WRITE_FAULT); // no reason given
    at += wrote;
  }
}

key_event event_of(const INPUT_RECORD &r) {
  key_event e;
  if (r.EventType != KEY_EVENT)
    return e;
  const KEY_EVENT_RECORD &k = r.Event.KeyEvent;
  e.key = true;
  e.down = k.bKeyDown;
  e.vk = k.wVirtualKeyCode;
  e.ch = k.uChar.UnicodeChar;
  e.repeat = k.wRepeatCount;
  return e;
}

// Puts r at the end of held when the wait gives it back, with the presses
// the wait left of it.
void keep(const key_wait::verdict &v, const INPUT_RECORD &r,
          held_events &held) {
  if (!v.give_back)
    return;
  INPUT_RECORD *at = held.room(1);
  *at = r;
  if (at->EventType == KEY_EVENT)
    at->Event.KeyEvent.wRepeatCount = v.repeat;
  held.added(1);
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

// Milliseconds on a clock that fine steps keep, for the burst's gap.
class clock_ms {
public:
  clock_ms() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    per_ms_ = f.QuadPart / 1000 > 0 ? f.QuadPart / 1000 : 1;
  }
  long long now() const {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart / per_ms_;
  }

private:
  long long per_ms_;
};

// Offers the events at the end of burst from the first to the wait, and
// keeps those it holds. True when one of those kept is typing, from which
// the burst's gap runs again.
bool offer(key_wait &wait, held_events &burst, std::size_t first) {
  bool typing = false;
  std::size_t kept = first;
  for (std::size_t i = first; i < burst.size(); ++i) {
    key_event e = event_of(burst[i]);
    if (!wait.arrives(e))
      continue;
    typing = typing || extends_burst(e);
    burst[kept++] = burst[i];
  }
  burst.resize(kept);
  return typing;
}

// Reads the burst that answers the wait into burst, which holds what was
// queued after the lines: the console's events up to and with the first
// key pressed, each read as many as it holds together, then whatever
// follows within burst_gap_ms of the last typing. False when the console
// is gone.
bool read_burst(HANDLE h, key_wait &wait, held_events &burst) {
  offer(wait, burst, 0);
  while (!wait.in_burst()) {
    std::size_t at = burst.size();
    DWORD got = 0;
    if (!ReadConsoleInputW(h, burst.room(event_chunk), event_chunk, &got))
      return false;
    burst.added(got);
    offer(wait, burst, at);
  }
  clock_ms clock;
  long long last = clock.now();
  for (;;) {
    long long left = last + burst_gap_ms - clock.now();
    if (left <= 0 ||
        WaitForSingleObject(h, static_cast<DWORD>(left)) != WAIT_OBJECT_0)
      return true;
    std::size_t at = burst.size();
    if (!take_queued(h, burst))
      return false;
    if (offer(wait, burst, at))
      last = clock.now();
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

// The events queued when the wait begins are taken out of the console;
// once the wait is answered, those of whole lines typed ahead, of a burst
// that is input, and whatever followed the answering key go back to it,
// followed by anything typed meanwhile. So the console's own line editing
// edits and echoes them at the prompt that reads them, as if they had been
// typed there, and no line is parsed here. Which events are which,
// console_windows_wait.h says.
int wait_key(output &) {
  HANDLE h = key_handle();
  if (h == nullptr)
    return no_key;
  held_events held;
  if (!take_queued(h, held))
    return no_key; // the console is gone: there is no key to wait for
  bool typed_input = state.in_console && !state.decoder.ended();
  key_wait wait(typed_input, state.ahead);
  for (std::size_t i = 0; i < held.size(); ++i)
    wait.queued(event_of(held[i]));
  if (wait.leaves_lines()) {
    // Given back in order: the keys ahead stay ahead.
    if (take_queued(h, held))
      give_back(h, held);
    return no_key;
  }
  state.ahead = 0;
  // The lines stay where they are; the events after them go to the burst.
  held_events burst;
  std::size_t after = held.size() - wait.lines();
  if (after > 0)
    std::memcpy(burst.room(after), &held[wait.lines()], after * sizeof held[0]);
  burst.added(after);
  held.resize(wait.lines());
  if (!read_burst(h, wait, burst))
    return no_key; // the console is gone: there is no key to wait for
  wait.burst_over();
  for (std::size_t i = 0; i < burst.size(); ++i)
    keep(wait.take(event_of(burst[i])), burst[i], held);
  while (!wait.answered()) {
    if (wait.pairing() && WaitForSingleObject(h, pair_ms) != WAIT_OBJECT_0) {
      wait.no_low_half();
      break;
    }
    INPUT_RECORD r;
    DWORD got = 0;
    if (!ReadConsoleInputW(h, &r, 1, &got))
      return no_key; // the console is gone: there is no key to wait for
    if (got == 1)
      keep(wait.take(event_of(r)), r, held);
  }
  if (wait.keys_go_back())
    state.ahead = held.size();
  // The console being gone, there is nothing to give the events back to.
  if (held.size() > 0 && take_queued(h, held)) {
    if (typed_input)
      state.ahead = left_ahead(
          held.size(), [&](std::size_t i) { return event_of(held[i]); });
    give_back(h, held);
  }
  return wait.key();
}

} // namespace sys
} // namespace console
