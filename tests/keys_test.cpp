// The key reader of the POSIX console, fed the bytes that terminals send: a
// key is taken whole, so that no byte of it is left for the next read, and
// getch()'s code for it is its character, or no_char for a key that types
// none.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "console_posix_keys.h"
#include "locales.h"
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

// The keyboard's charset: UTF-8, one byte a character, or EUC-JP as the
// locale decodes it.
enum class charset { utf8, single_byte, euc_jp };

struct key : named_case {
  std::string bytes;  // what the key sends, then what was typed after it
  std::size_t length; // how many of them are the key
  int code;
  charset keyboard = charset::utf8;
};

class ReadKey : public ::testing::TestWithParam<key> {};

TEST_P(ReadKey, TakesTheWholeKeyAndNothingAfterIt) {
  const key &k = GetParam();
  typed_bytes input{k.bytes};
  switch (k.keyboard) {
  case charset::utf8:
    EXPECT_EQ(read_key(input, console::sys::utf8_keys{}), k.code);
    break;
  case charset::single_byte:
    EXPECT_EQ(read_key(input, console::sys::single_byte_keys{}), k.code);
    break;
  case charset::euc_jp: {
    const std::string &path = testing_support::euc_jp_path();
    if (path.empty())
      GTEST_SKIP() << "skipped: the EUC-JP locale cannot be made here";
    setenv("LOCPATH", path.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, testing_support::euc_jp.c_str()),
              nullptr);
    int code = read_key(input, console::sys::locale_keys{});
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(code, k.code);
    break;
  }
  }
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
    key{{"EightBitKeyboardByteIsACharacter"}, "\xe9" "3", 1, 0xE9,
        charset::single_byte},
    key{{"EightBitCsiOnAnEightBitKeyboard"}, "\x9b" "A3", 2, no_char,
        charset::single_byte},
    // EUC-JP: a kana of two bytes, a kanji of JIS X 0212 (three bytes, from
    // SS3, which begins a character here), and a character cut short.
    key{{"EucJpTwoBytes"}, "\xa4\xa2" "3", 2, 0x3042, charset::euc_jp},
    key{{"EucJpThreeBytesFromSs3"}, "\x8f\xb0\xa1" "3", 3, 0x4E02,
        charset::euc_jp},
    key{{"EucJpHalfWidthKanaFromSs2"}, "\x8e\xb1" "3", 2, 0xFF71,
        charset::euc_jp},
    key{{"EucJpCutShortByTime"}, "\xa4", 1, 0xA4, charset::euc_jp},
    key{{"EucJpAscii"}, "x3", 1, 'x', charset::euc_jp}),
    case_name());
// clang-format on

TEST(Keys, NoByteAtAllIsNoKey) {
  typed_bytes none{""};
  EXPECT_EQ(read_key(none, console::sys::utf8_keys{}), no_key);
}

} // namespace
