// The key reader of the POSIX console, fed the bytes that terminals send: a
// key is taken whole, so that no byte of it is left for the next read, and
// getch()'s code for it is its character, or no_char for a key that types
// none.
#include <gtest/gtest.h>

#include <string>

#include "console_posix_keys.h"
#include "named_case.h"

using console::no_char;
using console::no_key;
using console::sys::read_key;
using testing_support::case_name;
using testing_support::named_case;

namespace {

// The bytes of a terminal's input, handed out one at a time; a wait for
// more than there is times out.
struct typed_bytes {
  std::string bytes;
  std::size_t pos = 0;
  int operator()(int) {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
  }
};

struct key : named_case {
  std::string bytes;  // what the key sends, then what was typed after it
  std::size_t length; // how many of them are the key
  int code;
  bool utf8 = true;
};

class ReadKey : public ::testing::TestWithParam<key> {};

TEST_P(ReadKey, TakesTheWholeKeyAndNothingAfterIt) {
  const key &k = GetParam();
  typed_bytes input{k.bytes};
  EXPECT_EQ(read_key(input, k.utf8), k.code);
  EXPECT_EQ(input.pos, k.length);
}

// Each is followed by a 3, the next choice typed, which must be left alone.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, ReadKey, ::testing::Values(
    key{{"Letter"}, "x3", 1, 'x'},
    key{{"Enter"}, "\r3", 1, '\r'},
    key{{"CtrlC"}, "\x03" "3", 1, 0x03},
    key{{"Up"}, "\x1b[A3", 3, no_char},
    key{{"F5"}, "\x1b[15~3", 5, no_char},
    key{{"ShiftF5"}, "\x1b[15;2~3", 7, no_char},
    key{{"LinuxConsoleF1"}, "\x1b[[A3", 4, no_char},
    key{{"F1InSs3Form"}, "\x1bOP3", 3, no_char},
    key{{"ShiftF1InSs3Form"}, "\x1bO1;2P3", 6, no_char},
    key{{"AltUpRxvtStyle"}, "\x1b\x1b[A3", 4, no_char},
    key{{"EightBitCsiUp"}, "\x9b" "A3", 2, no_char},
    key{{"EightBitSs3F1"}, "\x8f" "P3", 2, no_char},
    key{{"LoneEsc"}, "\x1b", 1, 0x1B},
    key{{"AltEsc"}, "\x1b\x1b", 2, 0x1B},
    key{{"AltLetter"}, "\x1bx3", 2, 'x'},
    key{{"AltLetterOfTwoBytes"}, "\x1b\xc3\xa9" "3", 3, 0xE9},
    key{{"TwoByteCharacter"}, "\xc3\xa9" "3", 2, 0xE9},
    key{{"ThreeByteCharacter"}, "\xe2\x82\xac" "3", 3, 0x20AC},
    key{{"FourByteCharacter"}, "\xf0\x9f\x98\x80" "3", 4, 0x1F600},
    key{{"CharacterCutShortByTime"}, "\xe2\x82", 2, 0xE2},
    key{{"ByteBeyondUnicodeStandsAlone"}, "\xf5" "3", 1, 0xF5},
    key{{"StrayContinuationStandsAlone"}, "\xa9" "3", 1, 0xA9},
    key{{"EightBitKeyboardByteIsACharacter"}, "\xe9" "3", 1, 0xE9, false}),
    case_name());
// clang-format on

TEST(Keys, NoByteAtAllIsNoKey) {
  typed_bytes none{""};
  EXPECT_EQ(read_key(none, true), no_key);
}

} // namespace
