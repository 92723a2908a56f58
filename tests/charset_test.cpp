// The rule of what a character is in the terminal's charset: the listing's
// visible forms, the cut of a long word and the choice of a rule by the
// locale, charset by charset. The charsets that are not UTF-8 are read by
// locales made for the test (locales.h).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "charset.h"
#include "locales.h"
#include "named_case.h"

using charset::rule;
using testing_support::case_name;
using testing_support::made_locale;
using testing_support::named_case;

namespace {

// Which rule a case is read by: one of the plain forms, or that of a locale
// made for it.
struct charset_of {
  rule text;
  const made_locale *locale = nullptr;
};

const charset_of utf8_form{rule::utf8()}, eight_bit_form{rule::eight_bit()},
    c0_form{rule::c0_only()}, converted_form{rule::converted_utf8()},
    latin1{rule::locale(), &testing_support::latin1_locale},
    koi8_r{rule::locale(), &testing_support::koi8_r_locale},
    euc_jp{rule::locale(), &testing_support::euc_jp_locale},
    shift_jis{rule::locale(), &testing_support::shift_jis_locale},
    gb18030{rule::locale(), &testing_support::gb18030_locale},
    big5{rule::locale(), &testing_support::big5_locale};

// Loads the case's locale for the length of a test, and the C locale after.
class in_charset {
public:
  explicit in_charset(const charset_of &c) : locale_(c.locale) {
    ready_ = c.locale == nullptr || testing_support::load_locale(*c.locale);
  }
  ~in_charset() { std::setlocale(LC_CTYPE, "C"); }
  in_charset(const in_charset &) = delete;
  in_charset &operator=(const in_charset &) = delete;
  bool ready() const { return ready_; }
  std::string why_not() const {
    return testing_support::why_not_made(*locale_);
  }

private:
  const made_locale *locale_;
  bool ready_;
};

struct listed : named_case {
  charset_of in;
  std::string typed, shown;
};

class WriteVisibly : public ::testing::TestWithParam<listed> {};

TEST_P(WriteVisibly, ShowsCharactersAsStoredAndTheRestVisibly) {
  const listed &l = GetParam();
  in_charset loaded(l.in);
  if (!loaded.ready())
    GTEST_SKIP() << loaded.why_not();
  std::string out;
  charset::write_visibly(
      l.in.text, l.typed.c_str(),
      [&](const char *p, std::size_t n) { out.append(p, n); });
  EXPECT_EQ(out, l.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Charset, WriteVisibly, ::testing::Values(
    // UTF-8: C1 controls are U+0080-U+009F, and every byte that begins no
    // character is shown as a byte.
    listed{{"Utf8C0AndDel"}, utf8_form, "c0\x1b[2J\x07\x7f", "c0^[[2J^G^?"},
    listed{{"Utf8C1Characters"}, utf8_form, "\xc2\x9b" "31m\xc2\x85",
           "M-^[31mM-^E"},
    // The edges of C1: U+0080 and U+009F are controls, U+00A0 is not.
    listed{{"Utf8C1Edges"}, utf8_form, "a\xc2\x80" "b\xc2\x9f" "c\xc2\xa0",
           "aM-^@bM-^_c\xc2\xa0"},
    listed{{"Utf8Letters"}, utf8_form,
           "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\xa0",
           "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\xa0"},
    listed{{"Utf8StrayBytes"}, utf8_form, "\x9b\xa9\xff\xc3", "M-^[M-)M-^?M-C"},
    listed{{"Utf8OverlongCsi"}, utf8_form, "\xc0\x9b", "M-@M-^["},
    listed{{"Utf8CutShortByTheEnd"}, utf8_form, "a\xe2\x82", "aM-bM-^B"},
    // UTF-8 that the system converts (Windows): its controls as above, but
    // bytes of no character left to the converter, which shows U+FFFD.
    listed{{"ConvertedUtf8Controls"}, converted_form, "\x1b\xc2\x9b\x9b",
           "^[M-^[M-^["},
    listed{{"ConvertedUtf8C1Edge"}, converted_form, "a\xc2\x9f" "b",
           "aM-^_b"},
    listed{{"ConvertedUtf8StrayBytes"}, converted_form, "\xa9\xff\xc3",
           "\xa9\xff\xc3"},
    // The C locale: an 8-bit terminal, whose C1 controls are bytes, inside
    // a UTF-8 letter too (C4 9D would open an OSC); the rest as stored.
    listed{{"EightBitC1Bytes"}, eight_bit_form, "\x9b" "31m\x85\x7f",
           "M-^[31mM-^E^?"},
    listed{{"EightBitInsideUtf8"}, eight_bit_form, "\xc4\x9d" "2;x\xe2\x82\xac",
           "\xc4M-^]2;x\xe2M-^B\xac"},
    listed{{"EightBitC1Edges"}, eight_bit_form, "a\x80" "b\x9f" "c\xa0",
           "aM-^@bM-^_c\xa0"},
    listed{{"EightBitHighBytesAsStored"}, eight_bit_form, "\xa0\xe9\xff",
           "\xa0\xe9\xff"},
    // DOS: only C0 controls act; DEL and the code page's letters stand.
    listed{{"C0OnlyControls"}, c0_form, "\x1b[1m\x07", "^[[1m^G"},
    listed{{"C0OnlyDelAndHighBytes"}, c0_form, "\x7f\x82\x9b\xff",
           "\x7f\x82\x9b\xff"},
    // ISO 8859 keeps 80-9F as its C1 controls.
    listed{{"Latin1Letters"}, latin1, "\xe9\xa0\xff", "\xe9\xa0\xff"},
    listed{{"Latin1C1"}, latin1, "\x9b" "1m\x85\x7f", "M-^[1mM-^E^?"},
    listed{{"Latin1C1Edges"}, latin1, "a\x80" "b\x9f" "c\xa0",
           "aM-^@bM-^_c\xa0"},
    // KOI8-R has no C1: 80-9F are box drawing and signs (9B is a sign).
    listed{{"Koi8rHighBytesAreCharacters"}, koi8_r,
           "\x80\x99\x9b\xc1\xff", "\x80\x99\x9b\xc1\xff"},
    listed{{"Koi8rEsc"}, koi8_r, "\x1b[1m", "^[[1m"},
    // EUC-JP: SS2 and SS3 begin characters; the other bytes 80-9F are C1.
    listed{{"EucJpHalfWidthKana"}, euc_jp, "\x8e\xb6\x8e\xc5",
           "\x8e\xb6\x8e\xc5"},
    listed{{"EucJpTwoAndThreeBytes"}, euc_jp, "\xa4\xa2\x8f\xb0\xa1",
           "\xa4\xa2\x8f\xb0\xa1"},
    listed{{"EucJpC1"}, euc_jp, "\x9b" "1m", "M-^[1m"},
    listed{{"EucJpLeadWithoutItsTrail"}, euc_jp, "\xa4x\xff", "M-$xM-^?"},
    // Shift-JIS: 81-9F and E0-EF lead two bytes, A1-DF are kana.
    listed{{"ShiftJisKanjiAndKana"}, shift_jis,
           "\x8a\xbf\x8e\x9a\x83\x4a\x83\x69", "\x8a\xbf\x8e\x9a\x83\x4a\x83\x69"},
    listed{{"ShiftJisHalfWidthKana"}, shift_jis, "\xb1\xdf", "\xb1\xdf"},
    listed{{"ShiftJisBytesOfNoCharacter"}, shift_jis, "\x80\xa0\xfd",
           "M-^@M- M-}"},
    listed{{"ShiftJisLeadAtTheEnd"}, shift_jis, "x\x8a", "xM-^J"},
    // GB18030: two and four bytes; U+0085 is C1 in four bytes, shown by
    // its code; U+2028, a control of the library's, is shown by its bytes.
    listed{{"Gb18030TwoAndFourBytes"}, gb18030, "\xd6\xd0\x81\x30\x84\x36",
           "\xd6\xd0\x81\x30\x84\x36"},
    listed{{"Gb18030C1InFourBytes"}, gb18030, "\x81\x30\x81\x35", "M-^E"},
    listed{{"Gb18030OtherControl"}, gb18030, "\x81\x36\xa6\x35",
           "M-^A6M-&5"},
    listed{{"Gb18030CutShortByTheEnd"}, gb18030, "\x81\x30", "M-^A0"},
    // Big5: a trail byte may be ASCII (7E); 80 is C1, 81 no character.
    listed{{"Big5Characters"}, big5, "\xa4\xa4\xba\x7e", "\xa4\xa4\xba\x7e"},
    listed{{"Big5C1AndStray"}, big5, "\x80\x81", "M-^@M-^A"}),
    case_name());
// clang-format on

struct cut : named_case {
  charset_of in;
  std::string kept; // what the limit left of the word
  std::string past; // the word's bytes after those, as many as the cut sees
  std::size_t keep;
};

class WholePrefix : public ::testing::TestWithParam<cut> {};

TEST_P(WholePrefix, NeverEndsInHalfACharacter) {
  const cut &c = GetParam();
  in_charset loaded(c.in);
  if (!loaded.ready())
    GTEST_SKIP() << loaded.why_not();
  EXPECT_EQ(c.in.text.whole_prefix(
                c.kept.data(), c.kept.size(),
                reinterpret_cast<const unsigned char *>(c.past.data()),
                c.past.size()),
            c.keep);
}

// A word of 19 bytes: two letters, then eight characters of two bytes and
// the first byte of a ninth.
std::string long_word(const char *character) {
  std::string w = "aa";
  for (int i = 0; i < 8; ++i)
    w += character;
  return w + character[0];
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Charset, WholePrefix, ::testing::Values(
    cut{{"Empty"}, utf8_form, "", "x", 0},
    cut{{"Ascii"}, utf8_form, "abc", "d", 3},
    cut{{"Utf8WholeCharacterAtTheEnd"}, utf8_form, "a\xe2\x82\xac", "x", 4},
    cut{{"Utf8StrayContinuationAfterIt"}, utf8_form, "a\xe2\x82\xac", "\x80", 4},
    cut{{"Utf8LeadAlone"}, utf8_form, "a\xe2", "\x82\xac", 1},
    cut{{"Utf8LeadAndOneContinuation"}, utf8_form, "a\xe2\x82", "\xac", 1},
    cut{{"Utf8FourByteCutAfterThree"}, utf8_form, "a\xf0\x9f\x98", "\x80", 1},
    cut{{"Utf8FourByteCutAfterOne"}, utf8_form, "a\xf0", "\x9f\x98\x80xyz", 1},
    // A sequence that the cut straddles is judged up to its own end: if it
    // is no character, keeping its first bytes splits none.
    cut{{"Utf8NoCharacterPastTheCut"}, utf8_form, std::string(18, 'a') + "\xe2",
        "\x82\x41", 19},
    cut{{"Utf8FourBytesBrokenAtTheirLast"}, utf8_form, "a\xf0", "\x9f\x98\x41",
        2},
    cut{{"Utf8CutShortByTheWordsEnd"}, utf8_form, "a\xe2", "\x82", 2},
    cut{{"Utf8NulPastTheCut"}, utf8_form, "a\xe2", std::string("\x82\0", 2), 2},
    cut{{"Utf8CharacterBrokenBeforeTheCut"}, utf8_form, "a\xe2\x82", "x", 3},
    cut{{"Utf8StrayContinuationsCutNothing"}, utf8_form, "a\xc3\xa9\xa9", "\xa9",
        4},
    cut{{"Utf8ByteThatBeginsNothing"}, utf8_form, "a\xc0", "\x80", 2},
    cut{{"Utf8ByteBeyondUnicode"}, utf8_form, "a\xf5\x80", "\x80", 3},
    cut{{"EightBitKeepsEveryByte"}, eight_bit_form, "aa\xc3", "\xa9", 3},
    cut{{"C0OnlyKeepsEveryByte"}, c0_form, "aa\xe2", "\x82\xac", 3},
    cut{{"Koi8rKeepsEveryByte"}, koi8_r, "a\xc1", "\xc2", 2},
    cut{{"ShiftJisLongWord"}, shift_jis, long_word("\x8a\xbf"), "\xbf", 18},
    cut{{"ShiftJisAsciiTrail"}, shift_jis, "x\x83", "J", 1},
    cut{{"ShiftJisTrailThatLooksLikeALead"}, shift_jis, "x\x83\x8a", "\xbf",
        3},
    cut{{"ShiftJisKanaIsWhole"}, shift_jis, "x\xb1", "\xb1", 2},
    cut{{"ShiftJisLeadThatNextCannotContinue"}, shift_jis, "x\x8a", "!", 2},
    cut{{"EucJpLongWord"}, euc_jp, long_word("\xa4\xa2"), "\xa2", 18},
    cut{{"EucJpThreeBytesCutAfterTwo"}, euc_jp, "x\x8f\xb0", "\xa1", 1},
    cut{{"EucJpThreeBytesCutAfterOne"}, euc_jp, "x\x8f", "\xb0\xa1", 1},
    cut{{"EucJpNoCharacterPastTheCut"}, euc_jp, "x\x8f", "\xb0\x41", 2},
    cut{{"EucJpHalfWidthKana"}, euc_jp, "x\x8e", "\xb6", 1},
    cut{{"Gb18030LongWord"}, gb18030, long_word("\xd6\xd0"), "\xd0", 18},
    cut{{"Gb18030FourBytesCutAfterOne"}, gb18030, "x\x81", "\x30\x84\x36", 1},
    cut{{"Gb18030FourBytesCutAfterTwo"}, gb18030, "x\x81\x30", "\x84\x36", 1},
    cut{{"Gb18030FourBytesCutAfterThree"}, gb18030, "x\x81\x30\x84", "\x36",
        1},
    cut{{"Gb18030NoCharacterPastTheCut"}, gb18030, "x\x81", "\x30\x41", 2},
    cut{{"Gb18030CutShortByTheWordsEnd"}, gb18030, "x\x81\x30", "\x84", 3},
    cut{{"Big5LongWord"}, big5, long_word("\xa4\xa4"), "\xa4", 18},
    cut{{"Big5AsciiTrail"}, big5, "x\xba", "\x7e", 1}),
    case_name());
// clang-format on

struct locale_found : named_case {
  const char *codeset; // of the locale loaded, or null
  bool ascii;
  const char *named; // by the environment, when none was loaded
  rule expected;
};

class ForTerminal : public ::testing::TestWithParam<locale_found> {};

TEST_P(ForTerminal, ChoosesTheRuleOfTheLocale) {
  const locale_found &l = GetParam();
  EXPECT_TRUE(charset::for_terminal(l.codeset, l.ascii, l.named) == l.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Charset, ForTerminal, ::testing::Values(
    locale_found{{"InstalledUtf8"}, "UTF-8", false, nullptr, rule::utf8()},
    locale_found{{"Ascii"}, "ANSI_X3.4-1968", true, nullptr,
                 rule::eight_bit()},
    locale_found{{"EucJp"}, "EUC-JP", false, nullptr, rule::locale()},
    locale_found{{"Latin1"}, "ISO-8859-1", false, nullptr, rule::locale()},
    locale_found{{"UninstalledUtf8"}, nullptr, false, "xx_XX.UTF-8",
                 rule::utf8()},
    locale_found{{"UninstalledUtf8InLowerCase"}, nullptr, false,
                 "de_DE.utf8@euro", rule::utf8()},
    locale_found{{"UninstalledOther"}, nullptr, false, "xx_XX.ISO-8859-1",
                 rule::eight_bit()},
    locale_found{{"UninstalledUtfWithoutEight"}, nullptr, false, "xx.UTF-16",
                 rule::eight_bit()},
    locale_found{{"NoneNamed"}, nullptr, false, nullptr, rule::eight_bit()}),
    case_name());
// clang-format on

TEST(Charset, OnlyTheCLocaleIsAscii) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_TRUE(charset::locale_is_ascii());
  for (const charset_of *c : {&latin1, &euc_jp}) {
    in_charset loaded(*c);
    if (loaded.ready()) {
      EXPECT_FALSE(charset::locale_is_ascii()) << c->locale->name;
    }
  }
}

} // namespace
