// The bytes the program writes to a terminal, where a rendered screen
// cannot show them: the clear sequence by terminal type, and element text
// in its visible form, charset by charset, with the keys of a charset that
// has no C1 controls.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "locales.h"
#include "named_case.h"
#include "process.h"
#include "transcript.h"

using testing_support::case_name;
using testing_support::named_case;

namespace {

// A command on a new pseudo-terminal of its own, with TERM set to term
// (unset when null) and LC_ALL to locale (found in the folder locpath, when
// one is given), read and typed at from the test.
class pty_session {
public:
  pty_session(const char *term, bool echo = true,
              std::vector<std::string> command = {testing_support::program()},
              const char *locale = "C.UTF-8", const std::string &locpath = "") {
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (term != nullptr)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
      setenv("LC_ALL", locale, 1);
      if (!locpath.empty())
        setenv("LOCPATH", locpath.c_str(), 1);
      termios modes{};
      tcgetattr(0, &modes);
      if (!echo)
        modes.c_lflag &= ~ECHO;
      tcsetattr(0, TCSANOW, &modes);
      std::vector<char *> argv;
      for (std::string &a : command)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    EXPECT_GT(pid_, 0);
  }

  ~pty_session() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  void type(const std::string &text) {
    EXPECT_EQ(write(master_, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
  }

  // Reads until what reached the screen contains text, for up to ten
  // seconds; false when it never does.
  bool expect(const std::string &text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out_.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      read_some(100);
    }
    seen_ = out_.find(text, seen_) + text.size();
    return true;
  }

  const std::string &output() const { return out_; }

  // Waits for up to ten seconds until the terminal is out of line mode, as
  // a key wait puts it; false when it never is.
  bool awaits_key() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    termios modes{};
    // The master's modes are those of the terminal the command has.
    while (tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      read_some(10);
    }
    return true;
  }

  // Whether the command ends within ten seconds, reading what it writes
  // meanwhile; its exit status goes into status.
  bool ends(int &status) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      read_some(10);
    }
    pid_ = -1;
    return true;
  }

  // Everything that reached the screen until the command ended, and its
  // exit status.
  std::string finish(int &status) {
    while (read_some(10000)) {
    }
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return out_;
  }

private:
  // False once the terminal is hung up (EIO after the command exited) or
  // nothing came in timeout_ms.
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
      return false;
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    if (n <= 0)
      return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  std::size_t seen_ = 0;
};

// The program on a terminal of type term, with "4" and Enter typed before
// it reads: all that reached the screen.
std::string exit_screen(const char *term) {
  pty_session s(term);
  // Typed before the program reads: the terminal echoes it at once and
  // holds it until then.
  s.type("4\n");
  int status = -1;
  std::string out = s.finish(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

// What terminfo's own tool writes to clear a terminal of type term, on the
// same kind of pseudo-terminal, its padding included (without the extra
// that clears the scrollback, which the program does not ask for).
std::string tput_clear(const char *term) {
  pty_session tput(term, true, {"tput", "-x", "clear"});
  int status = -1;
  std::string clear = tput.finish(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << term;
  return clear;
}

// The menu's first line, as the terminal shows it: its line break is CR LF.
const std::string menu_start =
    transcript::menu.substr(0, transcript::menu.find('\n')) + "\r\n";

struct terminal_type : named_case {
  const char *term;  // TERM, or null to leave it unset
  bool known;        // terminfo describes it: its clear is what tput writes
  const char *clear; // otherwise, the clear the program writes
};

class Clear : public ::testing::TestWithParam<terminal_type> {};

// Every menu follows the terminal's own clear sequence: the one terminfo
// gives, padding and all; none for a terminal that cannot clear; the ANSI
// sequence for a terminal that terminfo does not know.
TEST_P(Clear, PrecedesTheMenu) {
  const terminal_type &t = GetParam();
  std::string clear = t.known ? tput_clear(t.term) : t.clear;
  std::string out = exit_screen(t.term);
  EXPECT_NE(out.find(clear + menu_start), std::string::npos)
      << ::testing::PrintToString(out);
  if (clear.empty()) {
    EXPECT_EQ(out.find('\x1b'), std::string::npos)
        << ::testing::PrintToString(out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, Clear,
    ::testing::Values(
        terminal_type{{"Xterm"}, "xterm", true, nullptr},
        terminal_type{{"Screen"}, "screen", true, nullptr},
        terminal_type{{"LinuxConsole"}, "linux", true, nullptr},
        // vt100's clear asks for padding after it.
        terminal_type{{"Vt100Padded"}, "vt100", true, nullptr},
        terminal_type{{"Dumb"}, "dumb", false, ""},
        terminal_type{{"Unknown"}, "no-such-term", false, "\x1b[H\x1b[2J"},
        terminal_type{{"Unset"}, nullptr, false, "\x1b[H\x1b[2J"}),
    case_name());

TEST(Clear, Vt100sIsPadded) {
  EXPECT_GT(tput_clear("vt100").size(), 128u)
      << "vt100's clear is no longer padded: the table shows no padding";
}

struct element {
  std::string typed, shown;
};

std::string repeat(const std::string &text, int times) {
  std::string r;
  for (int i = 0; i < times; ++i)
    r += text;
  return r;
}

// Words of 19 bytes, one for each place of a character among letters: the
// character typed as typed, stored in length bytes and shown as shown. The
// listing looks for the first byte that the charset must see eight bytes
// at a time, and so meets it at every place of its blocks.
std::vector<element> at_every_place(const std::string &typed,
                                    std::size_t length,
                                    const std::string &shown) {
  std::vector<element> words;
  for (std::size_t at = 0; at + length <= 19; ++at) {
    std::string before(at, 'b'), after(19 - length - at, 'a');
    words.push_back({before + typed + after, before + shown + after});
  }
  return words;
}

struct charset : named_case {
  const char *locale;
  std::vector<element> elements;
  // The locale as made for the test, where the machine seldom has it.
  const testing_support::made_locale *made = nullptr;
};

class Listing : public ::testing::TestWithParam<charset> {};

// A listed element reaches the terminal as its charset reads it: every
// character as typed; a control in a visible form, C1 controls included,
// of one byte or, in UTF-8, as a character of two; a byte that begins no
// character in its visible form. Where the locale is the C one, every byte
// 80-9F is a C1 control, inside a UTF-8 letter too, and every other byte is
// written as typed. A word longer than 19 bytes keeps no half of a
// character at its end. The terminal does not echo, so all that reaches it
// is the program's.
TEST_P(Listing, ControlsAreWrittenVisiblyAndTheRestAsTyped) {
  std::string locpath;
  if (GetParam().made != nullptr) {
    locpath = testing_support::locale_path(*GetParam().made);
    if (locpath.empty())
      GTEST_SKIP() << testing_support::why_not_made(*GetParam().made);
  }
  pty_session s("xterm", false, {testing_support::program()}, GetParam().locale,
                locpath);
  std::string expected;
  for (const element &e : GetParam().elements) {
    ASSERT_TRUE(s.expect(transcript::choice_prompt));
    s.type("1 " + e.typed + "\n");
    expected = "\r\n" + e.shown + expected;
  }
  ASSERT_TRUE(s.expect(transcript::choice_prompt));
  s.type("3\n");
  ASSERT_TRUE(s.expect(expected)) << ::testing::PrintToString(s.output());
  s.type("k");
  ASSERT_TRUE(s.expect(transcript::choice_prompt));
  s.type("4\n");
  int status = -1;
  s.finish(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Ctrl-V makes the terminal take the DEL as a character, not an erase.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, Listing, ::testing::Values(
    charset{{"Utf8"}, "C.UTF-8", {
        {"c0\x1b[2J\x07\x16\x7f",     "c0^[[2J^G^?"},
        {"csi\x9b" "31m",             "csiM-^[31m"},
        {"utf8csi\xc2\x9b" "31m",     "utf8csiM-^[31m"},
        {"ss3\x8f" "P",               "ss3M-^OP"},
        {"nel\xc2\x85\x80\x9f",       "nelM-^EM-^@M-^_"},
        {"a\xc2\x9f" "b",             "aM-^_b"},
        {"text\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\xa0",
         "text\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\xa0"},
        {"bytes\xa9\xff\xc3",         "bytesM-)M-^?M-C"},
        {"overlong\xc0\x9b",          "overlongM-@M-^["},
        {"cut" + repeat("\xc3\xa9", 9), "cut" + repeat("\xc3\xa9", 8)},
        {repeat("a", 18) + "\xe2\x82\x41", repeat("a", 18) + "M-b"}}},
    // A control of one byte, DEL and a C1 control of two, at every place.
    charset{{"Utf8ControlAtEveryPlace"}, "C.UTF-8",
            at_every_place("\x01", 1, "^A")},
    charset{{"Utf8DelAtEveryPlace"}, "C.UTF-8",
            at_every_place("\x16\x7f", 1, "^?")},
    charset{{"Utf8C1AtEveryPlace"}, "C.UTF-8",
            at_every_place("\xc2\x9b", 2, "M-^[")},
    // An 8-bit terminal takes the second byte of these letters as the C1
    // controls OSC and RI: the first would set the window's title.
    charset{{"EightBit"}, "C", {
        {"c0\x1b[2J\x07\x16\x7f",     "c0^[[2J^G^?"},
        {"csi\x9b" "31m",             "csiM-^[31m"},
        {"\xc4\x9d" "2;pwned\xc5\x9c", "\xc4M-^]2;pwned\xc5M-^\\"},
        {"ri\xc4\x8d",                "ri\xc4M-^M"},
        {"euro\xe2\x82\xac",          "euro\xe2M-^B\xac"},
        {"text\xc3\xa9\xc2\xa0\xff",   "text\xc3\xa9\xc2\xa0\xff"}}},
    // ISO 8859 keeps 80-9F as its C1 controls, and every other byte is a
    // letter or sign.
    charset{{"Latin1"}, "de_DE.ISO-8859-1", {
        {"\xe9t\xe9\xa0\xff",         "\xe9t\xe9\xa0\xff"},
        {"csi\x9b" "31m\x85",          "csiM-^[31mM-^E"},
        {"a\x9f" "b",                  "aM-^_b"},
        {"del\x16\x7f",               "del^?"}},
        &testing_support::latin1_locale},
    // KOI8-R has no C1: 80-9F are box drawing and signs.
    charset{{"Koi8r"}, "ru_RU.KOI8-R", {
        {"\x80\x99\x9b\xc1\xff",      "\x80\x99\x9b\xc1\xff"},
        {"esc\x1b[1m",                "esc^[[1m"}},
        &testing_support::koi8_r_locale},
    // Kanji and kana, of two bytes, from the lead bytes 81-9F among them.
    charset{{"ShiftJis"}, "ja_JP.SJIS", {
        {"\x8a\xbf\x8e\x9a\x83\x4a\x83\x69", "\x8a\xbf\x8e\x9a\x83\x4a\x83\x69"},
        {"kana\xb1\xdf",              "kana\xb1\xdf"},
        {"nochar\x80\xa0\xfd",        "nocharM-^@M- M-}"},
        {"esc\x1b[1m",                "esc^[[1m"},
        {"aa" + repeat("\x8a\xbf", 9), "aa" + repeat("\x8a\xbf", 8)}},
        &testing_support::shift_jis_locale},
    // SS2 and SS3 begin characters; the other bytes 80-9F are C1.
    charset{{"EucJp"}, "ja_JP.EUC-JP", {
        {"\x8e\xb6\x8e\xc5",          "\x8e\xb6\x8e\xc5"},
        {"\xa4\xa2\x8f\xb0\xa1",       "\xa4\xa2\x8f\xb0\xa1"},
        {"csi\x9b" "1m",              "csiM-^[1m"},
        {"aa" + repeat("\xa4\xa2", 9), "aa" + repeat("\xa4\xa2", 8)},
        {repeat("x", 18) + "\x8f\xb0\x41", repeat("x", 18) + "M-^O"}},
        &testing_support::euc_jp_locale},
    charset{{"Gb18030"}, "zh_CN.GB18030", {
        {"\xd6\xd0\x81\x30\x84\x36",   "\xd6\xd0\x81\x30\x84\x36"},
        {"aa" + repeat("\xd6\xd0", 9), "aa" + repeat("\xd6\xd0", 8)},
        {repeat("a", 17) + "\x81\x30\x84\x36", repeat("a", 17)}},
        &testing_support::gb18030_locale},
    // A trail byte may be ASCII here (7E).
    charset{{"Big5"}, "zh_TW.BIG5", {
        {"\xa4\xa4\xba\x7e",          "\xa4\xa4\xba\x7e"},
        {"aa" + repeat("\xba\x7e", 9), "aa" + repeat("\xba\x7e", 8)}},
        &testing_support::big5_locale}),
    case_name());
// clang-format on

// A byte typed alone at a key wait, then, as a person types, the exit
// choice (a moment later, within the time that the rest of a key may take):
// the byte is the key alone, and what is typed after it is the next choice.
// In KOI8-R the byte 9B is a sign (the lower half of an integral), not the
// 8-bit CSI; a lead byte that the next byte cannot continue (UTF-8's C3,
// Shift-JIS's 82, EUC-JP's SS3) is cut short by it, and that next byte is
// no part of the key.
struct typed_at_wait : testing_support::named_case {
  const testing_support::made_locale *locale; // null: C.UTF-8
  std::string key;
};

class KeyWait : public ::testing::TestWithParam<typed_at_wait> {};

TEST_P(KeyWait, TakesTheKeyAloneAndLeavesTheNextChoice) {
  const typed_at_wait &c = GetParam();
  std::string locpath;
  if (c.locale != nullptr) {
    locpath = testing_support::locale_path(*c.locale);
    if (locpath.empty())
      GTEST_SKIP() << testing_support::why_not_made(*c.locale);
  }
  pty_session s("xterm", false, {testing_support::program()},
                c.locale != nullptr ? c.locale->name : "C.UTF-8", locpath);
  ASSERT_TRUE(s.expect(transcript::choice_prompt));
  s.type("3\n");
  ASSERT_TRUE(s.awaits_key());
  s.type(c.key);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  s.type("4\n");
  int status = -1;
  EXPECT_TRUE(s.ends(status)) << "the key took what was typed after it";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, KeyWait, ::testing::Values(
    typed_at_wait{{"Koi8r9BIsAKeyOfItsOwn"}, &testing_support::koi8_r_locale,
                  "\x9b"},
    typed_at_wait{{"Utf8LeadCutShort"}, nullptr, "\xc3"},
    typed_at_wait{{"Utf8CharacterCutShort"}, nullptr, "\xe2\x82"},
    typed_at_wait{{"ShiftJisLeadCutShort"},
                  &testing_support::shift_jis_locale, "\x82"},
    typed_at_wait{{"EucJpSs3CutShort"}, &testing_support::euc_jp_locale,
                  "\x8f"}),
    testing_support::case_name());
// clang-format on

} // namespace
