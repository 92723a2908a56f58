// The Windows console's text converters: typed UTF-16 lines to the UTF-8
// that the program keeps, with Ctrl-Z at the start of a line as the end of
// the input, and the program's UTF-8 to the UTF-16 the console writes. Each
// case feeds its pieces one call at a time, as reads and writes would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_windows_text.h"
#include "named_case.h"

using console::sys::line_decoder;
using console::sys::text_encoder;
using testing_support::case_name;
using testing_support::named_case;

namespace {

struct typed : named_case {
  std::vector<std::u16string> reads;
  std::string kept;
  bool ended;
};

class LineDecoder : public ::testing::TestWithParam<typed> {};

TEST_P(LineDecoder, KeepsUtf8AndEndsAtCtrlZ) {
  line_decoder d;
  std::string kept;
  for (const std::u16string &read : GetParam().reads) {
    std::string out(line_decoder::max_bytes(read.size()), '\0');
    out.resize(d.decode(read.data(), read.size(), out.data()));
    kept += out;
  }
  EXPECT_EQ(kept, GetParam().kept);
  EXPECT_EQ(d.ended(), GetParam().ended);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, LineDecoder, ::testing::Values(
    typed{{"Ascii"}, {u"1 apple\r\n"}, "1 apple\r\n", false},
    typed{{"NonAscii"}, {u"gr\u00fc\u00df\u20ac\r\n"},
          "gr\xC3\xBC\xC3\x9F\xE2\x82\xAC\r\n", false},
    typed{{"SurrogatePair"}, {u"\U0001F600\r\n"}, "\xF0\x9F\x98\x80\r\n", false},
    typed{{"SurrogatePairSplitBetweenReads"}, {u"a\xD83D", u"\xDE00\r\n"},
          "a\xF0\x9F\x98\x80\r\n", false},
    typed{{"LoneSurrogates"}, {u"\xD83D" u"a\xDE00\r\n"},
          "\xEF\xBF\xBD" "a\xEF\xBF\xBD\r\n", false},
    typed{{"CtrlZAtStart"}, {u"\x1A\r\n", u"4\r\n"}, "", true},
    typed{{"CtrlZStartingALaterRead"}, {u"3\r\n", u"\x1A\r\n"}, "3\r\n", true},
    typed{{"CtrlZStartingALaterLineOfOneRead"}, {u"3\r\n\x1A\r\n4\r\n"},
          "3\r\n", true},
    typed{{"CtrlZInsideALineIsText"}, {u"a\x1A\r\n"}, "a\x1A\r\n", false},
    typed{{"CtrlZAfterBlanksIsText"}, {u" \x1A\r\n"}, " \x1A\r\n", false}),
    case_name());
// clang-format on

struct written : named_case {
  std::vector<std::string> writes;
  std::u16string shown;
  bool ended = false; // the text ends after the writes (finish())
};

class TextEncoder : public ::testing::TestWithParam<written> {};

TEST_P(TextEncoder, WritesUtf16) {
  text_encoder e;
  std::u16string shown;
  for (const std::string &write : GetParam().writes) {
    std::u16string out(text_encoder::max_units(write.size()), u'\0');
    out.resize(e.encode(write.data(), write.size(), out.data()));
    shown += out;
  }
  if (GetParam().ended) {
    char16_t rest[text_encoder::max_units(0)];
    shown.append(rest, e.finish(rest));
  }
  EXPECT_EQ(shown, GetParam().shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, TextEncoder, ::testing::Values(
    written{{"Ascii"}, {"plain text 123\n"}, u"plain text 123\n"},
    written{{"NonAscii"}, {"gr\xC3\xBC\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80"},
            u"gr\u00fc\u00df\u20ac\U0001F600"},
    written{{"CharactersCutBetweenWrites"},
            {"\xC3", "\xBC\xE2\x82", "\xAC\xF0", "\x9F\x98", "\x80"},
            u"\u00fc\u20ac\U0001F600"},
    written{{"StrayBytes"}, {"a\xFF\xA9" "b"}, u"a\xFFFD\xFFFD" u"b"},
    written{{"CutCharacter"}, {"\xC3" "a\xE2\x82"}, u"\xFFFD" u"a"},
    written{{"CutCharacterThenNextCharacter"}, {"\xE2\x82\xC3\xA9"},
            u"\xFFFD\u00e9"},
    written{{"OverlongAndSurrogateForms"}, {"\xC0\xAF\xE0\x80\xAF\xED\xA0\x80"},
            u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},
    written{{"PastLastCodePoint"}, {"\xF4\x90\x80\x80"},
            u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    // Before a wait, a clear or the exit, nothing can complete a character
    // cut at the end any more.
    written{{"CharacterCutAtTheEndOfTheText"}, {"abc\xC3"}, u"abc\xFFFD",
            true},
    written{{"WholeTextLeavesNothingAtItsEnd"}, {"abc\xC3\xA9"},
            u"abc\u00e9", true}),
    case_name());
// clang-format on

} // namespace
