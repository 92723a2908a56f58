// What DOS gives the program: standard input from a file or typed at the
// console, each case fed one read at a time, as DOS gives it; what a key
// that the BIOS holds is, and how the key wait at the console takes it;
// and the keys typed before the program started that it holds for the
// waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_dos_text.h"
#include "named_case.h"

using console::sys::bios_key;
using console::sys::dos_input;
using console::sys::key_path;
using console::sys::keys_before_start;
using console::sys::path_of;
using testing_support::case_name;
using testing_support::named_case;

namespace {

struct read : named_case {
  bool console;
  std::vector<std::string> reads;
  std::string kept;
  bool ended = false;
};

class DosInput : public ::testing::TestWithParam<read> {};

TEST_P(DosInput, KeepsTheText) {
  dos_input in(GetParam().console);
  std::string kept;
  for (std::string r : GetParam().reads) {
    if (in.ended())
      break; // nothing more is read
    std::size_t n =
        in.take(reinterpret_cast<unsigned char *>(r.data()), r.size());
    kept += r.substr(0, n);
  }
  EXPECT_EQ(kept, GetParam().kept);
  EXPECT_EQ(in.ended(), GetParam().ended);
}

using namespace std::string_literals;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, DosInput, ::testing::Values(
    read{{"TypedLine"}, true, {"1 apple\r\n"}, "1 apple\n"},
    read{{"LineThatFillsTheRead"}, true, {"xx\r", "3\r\n"}, "xx\n3\n"},
    read{{"DosLfInTheNextRead"}, true, {"xx\r", "\n", "3\r\n"}, "xx\n3\n"},
    read{{"CtrlJIsALineFeed"}, true, {"1 a\nb\r\n"}, "1 a\nb\n"},
    read{{"CtrlZAtTheStart"}, true, {"\x1A\r\n", "4\r\n"}, "", true},
    read{{"CtrlZStartingALaterRead"}, true, {"3\r\n", "\x1A\r\n"}, "3\n",
         true},
    read{{"CtrlZStartingALaterLineOfOneRead"}, true, {"3\r\n\x1A\r\n4\r\n"},
         "3\n", true},
    read{{"CtrlZInsideALineIsText"}, true, {"a\x1A\r\n"}, "a\x1A\n"},
    read{{"CtrlZAfterCtrlJInsideALineIsText"}, true, {"1 ab\n\x1A" "cd\r\n"},
         "1 ab\n\x1A" "cd\n"},
    read{{"CtrlZAfterBlanksIsText"}, true, {" \x1A\r\n"}, " \x1A\n"},
    read{{"KeyInsideAWordIsDropped"}, true, {"a\0Kb\r\n"s}, "ab\n"},
    read{{"KeyAtTheStartOfAWordIsDropped"}, true, {"1\r\n", "\0Kabc\r\n"s},
         "1\nabc\n"},
    read{{"KeyWithNoScanCodeIsDropped"}, true, {"a\0\0b\r\n"s}, "ab\n"},
    read{{"KeySplitBetweenReads"}, true, {"a\0"s, "Kb\r\n"}, "ab\n"},
    read{{"ScanCodeThatIsACrEndsNoLine"}, true, {"a\0\rb\r\n"s}, "ab\n"},
    read{{"KeyBeforeCtrlZAtTheStart"}, true, {"\0K\x1A\r\n"s}, "", true},
    read{{"E0IsACharacter"}, true, {"\xE0" "b\xE0\r\n"}, "\xE0" "b\xE0\n"}),
    case_name());

INSTANTIATE_TEST_SUITE_P(File, DosInput, ::testing::Values(
    read{{"BytesAsTheyStand"}, false, {"1 a\r\n\x1A\0Kb\n"s, "\r\x1A"},
         "1 a\r\n\x1A\0Kb\n\r\x1A"s},
    read{{"CtrlZAtTheStart"}, false, {"\x1A\n4\n"}, "\x1A\n4\n"}),
    case_name());
// clang-format on

// A read that ends with a key's first code: the system takes the second,
// which DOS still holds, and says so, and the next read is text from its
// first byte. Left to the next read, the second code is dropped there.
TEST(DosInput, ReadThatEndsInsideAKey) {
  using namespace std::string_literals;
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken by the system" : "left to the next read");
    dos_input in(true);
    std::string first = "3  \0"s, second = taken ? "4\r\n" : "K4\r\n";
    std::size_t n =
        in.take(reinterpret_cast<unsigned char *>(first.data()), first.size());
    EXPECT_EQ(first.substr(0, n), "3  ");
    EXPECT_TRUE(in.inside_key());
    if (taken)
      in.key_taken();
    n = in.take(reinterpret_cast<unsigned char *>(second.data()),
                second.size());
    EXPECT_EQ(second.substr(0, n), "4\n");
    EXPECT_FALSE(in.inside_key());
  }
}

struct key : named_case {
  unsigned short code; // as the enhanced keyboard's service shows it
  int getch_value;
  key_path path; // with an enhanced keyboard
};

class BiosKey : public ::testing::TestWithParam<key> {};

// What a key returns, and how the wait takes it: a key that types a
// character, and the key 0000h, as one code of DOS's console input; a key
// that types none as two, 00h and its scan code; and a key that only the
// enhanced keyboard makes, which DOS's console may throw away, from the
// BIOS. Without an enhanced keyboard nothing is thrown away: every key
// comes through DOS.
TEST_P(BiosKey, ReturnsItsCharacterAndIsTakenWhole) {
  const key &k = GetParam();
  bios_key b{k.code};
  EXPECT_EQ(b.getch_value(), k.getch_value);
  EXPECT_EQ(path_of(b, true), k.path);
  EXPECT_EQ(path_of(b, false),
            b.is_pair() ? key_path::dos_two_codes : key_path::dos_one_code);
}

constexpr key_path one = key_path::dos_one_code, two = key_path::dos_two_codes,
                   bios = key_path::bios;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, BiosKey, ::testing::Values(
    key{{"Letter"}, 0x1E61, 'a', one},
    key{{"Enter"}, 0x1C0D, '\r', one},
    key{{"Esc"}, 0x011B, 0x1B, one},
    key{{"Backspace"}, 0x0E08, 0x08, one},
    key{{"KeypadEnter"}, 0xE00D, '\r', one},
    key{{"KeypadSlash"}, 0xE02F, '/', one},
    key{{"CodePageLetterE0"}, 0x00E0, 0xE0, one},
    key{{"NoScanCode"}, 0x0000, 0, one},
    key{{"Arrow"}, 0x4B00, 0, two},
    key{{"GreyArrow"}, 0x48E0, 0, two},
    key{{"F1"}, 0x3B00, 0, two},
    key{{"CtrlAt"}, 0x0300, 0, two},
    key{{"AltQ"}, 0x1000, 0, two},
    key{{"AltEquals"}, 0x8300, 0, two},
    key{{"CtrlPgUpTheLastOldScanCode"}, 0x8400, 0, two},
    key{{"F11"}, 0x8500, 0, bios},
    key{{"F12"}, 0x8600, 0, bios},
    key{{"ShiftF11"}, 0x8700, 0, bios},
    key{{"CtrlF12"}, 0x8A00, 0, bios},
    key{{"AltF12"}, 0x8C00, 0, bios},
    key{{"CtrlUp"}, 0x8D00, 0, bios},
    key{{"CtrlGreyUp"}, 0x8DE0, 0, bios},
    key{{"CtrlTab"}, 0x9400, 0, bios},
    key{{"AltGreyLeft"}, 0x9B00, 0, bios},
    key{{"AltKeypadEnter"}, 0xA600, 0, bios},
    key{{"AltEsc"}, 0x0100, 0, bios},
    key{{"AltBackspace"}, 0x0E00, 0, bios},
    key{{"AltOpenBracket"}, 0x1A00, 0, bios},
    key{{"AltCloseBracket"}, 0x1B00, 0, bios},
    key{{"AltSemicolon"}, 0x2700, 0, bios},
    key{{"AltQuote"}, 0x2800, 0, bios},
    key{{"AltBackquote"}, 0x2900, 0, bios},
    key{{"AltBackslash"}, 0x2B00, 0, bios},
    key{{"AltComma"}, 0x3300, 0, bios},
    key{{"AltPeriod"}, 0x3400, 0, bios},
    key{{"AltSlash"}, 0x3500, 0, bios},
    key{{"AltKeypadStar"}, 0x3700, 0, bios},
    key{{"AltKeypadMinus"}, 0x4A00, 0, bios},
    key{{"KeypadFive"}, 0x4C00, 0, bios},
    key{{"AltKeypadPlus"}, 0x4E00, 0, bios}),
    case_name());
// clang-format on

// The keys 0000h at the head of the BIOS's buffer at start, which DOSBox's
// device query would throw away, and nothing else, are held; with input
// from a file each answers one wait, the first ones; at the console none
// does.
TEST(KeysBeforeStart, HeldForTheWaitsWithInputFromAFile) {
  EXPECT_TRUE(keys_before_start::at_risk(bios_key{0x0000}));
  for (unsigned short other : {0x0300, 0x1E61, 0x00E0, 0x8500})
    EXPECT_FALSE(keys_before_start::at_risk(bios_key{other})) << other;
  for (bool console : {false, true}) {
    SCOPED_TRACE(console ? "at the console" : "input from a file");
    keys_before_start held;
    EXPECT_FALSE(held.answers_wait());
    held.take(bios_key{0});
    held.take(bios_key{0});
    held.input_is_console(console);
    EXPECT_EQ(held.answers_wait(), !console);
    EXPECT_EQ(held.answers_wait(), !console);
    EXPECT_FALSE(held.answers_wait());
  }
}

} // namespace
