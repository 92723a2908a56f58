// The key reader of the POSIX console, fed the bytes that terminals send: a
// key is taken whole, so that no byte of it is left for the next read, and
// getch()'s code for it is its character, or no_char for a key that types
// none.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "charset.h"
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
// more than there is times out. A byte given back must be the last one
// handed out, and is handed out again next.
struct typed_bytes {
  std::string bytes;
  std::size_t pos = 0;
  int operator()(int) {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
  }
  void give_back(unsigned char c) {
    ASSERT_GT(pos, 0u);
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[pos - 1]));
    --pos;
  }
};

// The keyboard's charset: UTF-8, one byte a character (the C locale's), or
// that of a locale made for the test.
struct keyboard {
  charset::rule text;
  const testing_support::made_locale *locale = nullptr;
};

const keyboard utf8_keys{charset::rule::utf8()},
    eight_bit_keys{charset::rule::eight_bit()},
    euc_jp{charset::rule::locale(), &testing_support::euc_jp_locale},
    shift_jis{charset::rule::locale(), &testing_support::shift_jis_locale},
    gb18030{charset::rule::locale(), &testing_support::gb18030_locale},
    koi8_r{charset::rule::locale(), &testing_support::koi8_r_locale},
    latin1{charset::rule::locale(), &testing_support::latin1_locale};

struct key : named_case {
  std::string bytes;  // what the key sends, then what was typed after it
  std::size_t length; // how many of them are the key
  int code;
  keyboard in = utf8_keys;
};

class ReadKey : public ::testing::TestWithParam<key> {};

TEST_P(ReadKey, TakesTheWholeKeyAndNothingAfterIt) {
  const key &k = GetParam();
  if (k.in.locale != nullptr && !testing_support::load_locale(*k.in.locale))
    GTEST_SKIP() << testing_support::why_not_made(*k.in.locale);
  typed_bytes input{k.bytes};
  int code = read_key(
      input, [&](unsigned char c) { input.give_back(c); }, k.in.text);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(code, k.code);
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
    // A byte that cannot continue a character was typed after the key.
    key{{"LeadByteCutShortByTheNextKey"}, "\xc3" "3", 1, 0xC3},
    key{{"CharacterCutShortByTheNextKey"}, "\xe2\x82" "3", 2, 0xE2},
    key{{"AltWithACharacterCutShort"}, "\x1b\xc3" "3", 2, 0xC3},
    key{{"ByteBeyondUnicodeStandsAlone"}, "\xf5" "3", 1, 0xF5},
    key{{"StrayContinuationStandsAlone"}, "\xa9" "3", 1, 0xA9},
    key{{"EightBitKeyboardByteIsACharacter"}, "\xe9" "3", 1, 0xE9,
        eight_bit_keys},
    key{{"EightBitCsiOnAnEightBitKeyboard"}, "\x9b" "A3", 2, no_char,
        eight_bit_keys},
    // EUC-JP: a kana of two bytes, a kanji of JIS X 0212 (three bytes, from
    // SS3, which begins a character here), and a character cut short. Its
    // other bytes 80-9F are C1: 9B is CSI.
    key{{"EucJpTwoBytes"}, "\xa4\xa2" "3", 2, 0x3042, euc_jp},
    key{{"EucJpThreeBytesFromSs3"}, "\x8f\xb0\xa1" "3", 3, 0x4E02, euc_jp},
    key{{"EucJpHalfWidthKanaFromSs2"}, "\x8e\xb1" "3", 2, 0xFF71, euc_jp},
    key{{"EucJpCutShortByTime"}, "\xa4", 1, 0xA4, euc_jp},
    key{{"EucJpCutShortByTheNextKey"}, "\x8f" "3", 1, 0x8F, euc_jp},
    key{{"EucJpAscii"}, "x3", 1, 'x', euc_jp},
    key{{"EucJpCsi"}, "\x9b" "A3", 2, no_char, euc_jp},
    // Shift-JIS and GB18030: 8F and 9B lead characters of two bytes.
    key{{"ShiftJisFrom8F"}, "\x8f\x40" "3", 2, 0x5B97, shift_jis},
    key{{"ShiftJisFrom9B"}, "\x9b\x40" "3", 2, 0x5978, shift_jis},
    key{{"ShiftJisLeadCutShortByTheNextKey"}, "\x82" "\n", 1, 0x82,
        shift_jis},
    key{{"Gb18030From9B"}, "\x9b\x40" "3", 2, 0x6C59, gb18030},
    // KOI8-R has no C1: 9B is a sign of its own, and what follows it is
    // typed after the key.
    key{{"Koi8r9BIsACharacter"}, "\x9b" "3", 1, 0x2321, koi8_r},
    key{{"Koi8rLetter"}, "\xc1" "3", 1, 0x0430, koi8_r},
    // ISO 8859 keeps its C1 controls.
    key{{"Latin1Csi"}, "\x9b" "A3", 2, no_char, latin1},
    key{{"Latin1Letter"}, "\xe9" "3", 1, 0xE9, latin1}),
    case_name());
// clang-format on

TEST(Keys, NoByteAtAllIsNoKey) {
  typed_bytes none{""};
  EXPECT_EQ(read_key(
                none, [](unsigned char) { ADD_FAILURE() << "nothing to keep"; },
                charset::rule::utf8()),
            no_key);
}

} // namespace
