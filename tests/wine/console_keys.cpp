// console_keys PROGRAM STEP...
//
// Runs PROGRAM at this console and types into it as a person would, by
// writing key events into the console's input (WriteConsoleInputW), so
// that the tests can type keys the terminal cannot send: a key whose event
// repeats it many times, or a long run of keys that arrives all at once.
// Each STEP is one of
//   =ROW=TEXT  wait until the console's row ROW (from 0) shows TEXT, trailing
//              blanks aside;
//   >KEYS      type KEYS, written in one call: each character is a press of
//              its key (a character outside the BMP is two presses, one for
//              each half of its surrogate pair, as the console delivers
//              them), and {Name} presses a named key: Enter, Backspace, Esc,
//              Left, Right, Up, Down, Home, End, Delete, and Shift and Ctrl,
//              which go down and up alone; {N*c} is one event that repeats
//              the key of c N times;
//   .          wait until PROGRAM has taken every event typed so far out of
//              the console's input;
//   <TEXT      (before PROGRAM starts) PROGRAM's standard input is a pipe
//              that holds TEXT, \n standing for a line feed, and then ends,
//              as a script given to it is;
//   !          start PROGRAM here, so that the keys typed before are typed
//              ahead of it; without this step it starts before the first;
//   ?          wait for PROGRAM to end, then write what is left in the
//              console's input, as a shell would find it, on a line of its
//              own: "left:[KEYS]", each press of a key as >KEYS writes it
//              (a named key as {Name}, any other key as {vk N}).
// Then it waits for PROGRAM to end and exits with its status. A step that
// cannot be done ends PROGRAM and exits with status 3 and a message.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

namespace {

HANDLE child = nullptr;

[[noreturn]] void fail(const wchar_t *what, const wchar_t *detail) {
  std::fwprintf(stderr, L"console_keys: %ls: %ls\n", what, detail);
  if (child != nullptr)
    TerminateProcess(child, 3);
  std::exit(3);
}

HANDLE open_console(const wchar_t *name) {
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    fail(name, L"cannot open it");
  return h;
}

void press(std::vector<INPUT_RECORD> &events, WORD vk, wchar_t ch,
           WORD repeat = 1) {
  DWORD state = 0;
  if (vk == 0) {
    SHORT scan = VkKeyScanW(ch);
    if (scan != -1) {
      vk = LOBYTE(scan);
      state = (HIBYTE(scan) & 1) ? SHIFT_PRESSED : 0;
    }
  }
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode =
      static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  events.push_back(r);
  r.Event.KeyEvent.bKeyDown = FALSE;
  r.Event.KeyEvent.wRepeatCount = 1;
  events.push_back(r);
}

struct named_key {
  const wchar_t *name;
  WORD vk;
  wchar_t ch;
};

const named_key named_keys[] = {
    {L"Enter", VK_RETURN, L'\r'}, {L"Backspace", VK_BACK, L'\b'},
    {L"Esc", VK_ESCAPE, 0x1B},    {L"Left", VK_LEFT, 0},
    {L"Right", VK_RIGHT, 0},      {L"Up", VK_UP, 0},
    {L"Down", VK_DOWN, 0},        {L"Home", VK_HOME, 0},
    {L"End", VK_END, 0},          {L"Delete", VK_DELETE, 0},
    {L"Shift", VK_SHIFT, 0},      {L"Ctrl", VK_CONTROL, 0},
};

// How >KEYS writes a press of the key of r.
std::wstring key_name(const KEY_EVENT_RECORD &k) {
  for (const named_key &n : named_keys)
    if (k.wVirtualKeyCode == n.vk)
      return L"{" + std::wstring(n.name) + L"}";
  if (k.uChar.UnicodeChar != 0)
    return std::wstring(1, k.uChar.UnicodeChar);
  return L"{vk " + std::to_wstring(k.wVirtualKeyCode) + L"}";
}

// The key events that keys stands for.
std::vector<INPUT_RECORD> parse_keys(const std::wstring &keys) {
  std::vector<INPUT_RECORD> events;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != L'{') {
      press(events, 0, keys[i]);
      continue;
    }
    std::size_t end = keys.find(L'}', i);
    if (end == std::wstring::npos)
      fail(L"no } after {", keys.c_str());
    std::wstring name = keys.substr(i + 1, end - i - 1);
    i = end;
    std::size_t star = name.find(L'*');
    if (star != std::wstring::npos && star + 2 == name.size()) {
      unsigned long n = std::wcstoul(name.c_str(), nullptr, 10);
      if (n == 0 || n > 0xFFFF)
        fail(L"a repeat count out of range", name.c_str());
      press(events, 0, name[star + 1], static_cast<WORD>(n));
      continue;
    }
    const named_key *key = nullptr;
    for (const named_key &k : named_keys)
      if (name == k.name)
        key = &k;
    if (key == nullptr)
      fail(L"no such key", name.c_str());
    press(events, key->vk, key->ch);
  }
  return events;
}

void type(HANDLE in, const std::wstring &keys) {
  std::vector<INPUT_RECORD> events = parse_keys(keys);
  DWORD done = 0;
  if (!WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()),
                          &done) ||
      done != events.size())
    fail(L"WriteConsoleInputW", keys.c_str());
}

std::wstring row_text(HANDLE out, SHORT row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info))
    fail(L"GetConsoleScreenBufferInfo", L"failed");
  std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
  DWORD got = 0;
  if (!ReadConsoleOutputCharacterW(
          out, &text[0], static_cast<DWORD>(text.size()), {0, row}, &got))
    fail(L"ReadConsoleOutputCharacterW", L"failed");
  text.resize(got);
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

void wait_for_row(HANDLE out, const std::wstring &step) {
  std::size_t eq = step.find(L'=');
  if (eq == std::wstring::npos)
    fail(L"no = after the row", step.c_str());
  SHORT row = static_cast<SHORT>(std::wcstol(step.c_str(), nullptr, 10));
  std::wstring text = step.substr(eq + 1);
  for (int waited = 0; row_text(out, row) != text; waited += 10) {
    if (waited > 20000 || WaitForSingleObject(child, 10) == WAIT_OBJECT_0)
      fail(L"the screen never showed", step.c_str());
  }
}

void wait_until_taken(HANDLE in) {
  for (int waited = 0;; waited += 10) {
    DWORD queued = 0;
    if (!GetNumberOfConsoleInputEvents(in, &queued))
      fail(L"GetNumberOfConsoleInputEvents", L"failed");
    if (queued == 0)
      return;
    if (waited > 20000 || WaitForSingleObject(child, 10) == WAIT_OBJECT_0)
      fail(L"the typing was never taken", L".");
  }
}

// PROGRAM's standard input: a pipe that holds text and then ends.
HANDLE script_pipe(const std::wstring &text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
      bytes += '\n';
      ++i;
    } else if (text[i] < 0x80) {
      bytes += static_cast<char>(text[i]);
    } else {
      fail(L"a script that is not ASCII", text.c_str());
    }
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  DWORD done = 0;
  if (!CreatePipe(&read, &write, &inherit, 1 << 16) ||
      !SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0) ||
      !WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                 nullptr) ||
      done != bytes.size() || !CloseHandle(write))
    fail(L"cannot make the script's pipe", text.c_str());
  return read;
}

void start(const wchar_t *program, HANDLE script) {
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  if (script != nullptr) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
      fail(L"CONOUT$", L"cannot open it");
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = script;
    start.hStdOutput = start.hStdError = out;
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, script != nullptr,
                      0, nullptr, nullptr, &start, &process))
    fail(L"cannot start", program);
  child = process.hProcess;
  CloseHandle(process.hThread);
  if (script != nullptr) {
    CloseHandle(script);
    CloseHandle(start.hStdOutput);
  }
}

// Once PROGRAM has ended: what it left in the console's input.
void show_left(HANDLE in, HANDLE out) {
  if (WaitForSingleObject(child, INFINITE) != WAIT_OBJECT_0)
    fail(L"cannot wait for", L"the program");
  std::wstring left = L"\r\nleft:[";
  for (;;) {
    DWORD queued = 0, got = 0;
    INPUT_RECORD r;
    if (!GetNumberOfConsoleInputEvents(in, &queued))
      fail(L"GetNumberOfConsoleInputEvents", L"failed");
    if (queued == 0)
      break;
    if (!ReadConsoleInputW(in, &r, 1, &got))
      fail(L"ReadConsoleInputW", L"failed");
    if (got == 1 && r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown)
      for (WORD n = 0; n < r.Event.KeyEvent.wRepeatCount; ++n)
        left += key_name(r.Event.KeyEvent);
  }
  left += L"]\r\n";
  DWORD done = 0;
  if (!WriteConsoleW(out, left.data(), static_cast<DWORD>(left.size()), &done,
                     nullptr))
    fail(L"WriteConsoleW", L"failed");
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: console_keys PROGRAM STEP...\n");
    return 2;
  }
  HANDLE in = open_console(L"CONIN$"), out = open_console(L"CONOUT$");
  HANDLE script = nullptr;
  bool started_later = false;
  for (int i = 2; i < argc; ++i)
    started_later = started_later || std::wstring(argv[i]) == L"!";
  if (!started_later)
    start(argv[1], script);
  for (int i = 2; i < argc; ++i) {
    std::wstring step = argv[i];
    if (step.size() > 0 && step[0] == L'<' && child == nullptr)
      script = script_pipe(step.substr(1));
    else if (step == L"!" && child == nullptr)
      start(argv[1], script);
    else if (step.size() > 0 && step[0] == L'>')
      type(in, step.substr(1));
    else if (step.size() > 0 && step[0] == L'=' && child != nullptr)
      wait_for_row(out, step.substr(1));
    else if (step == L"." && child != nullptr)
      wait_until_taken(in);
    else if (step == L"?" && child != nullptr)
      show_left(in, out);
    else
      fail(L"no such step here", argv[i]);
  }
  if (child == nullptr)
    fail(L"never started", argv[1]);
  DWORD status = 3;
  if (WaitForSingleObject(child, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child, &status))
    fail(L"cannot wait for", argv[1]);
  return static_cast<int>(status);
}
