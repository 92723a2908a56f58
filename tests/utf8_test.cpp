// The UTF-8 rules that the charset rule of a UTF-8 terminal (the word cut,
// the visible form, the key reader) and the Windows converters all ask: one
// answer for every byte value, and the well-formed characters told apart
// from everything that only looks like one. The cut itself is in
// charset_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "named_case.h"
#include "utf8.h"

using testing_support::case_name;
using testing_support::named_case;

namespace {

struct byte_range : named_case {
  unsigned first, last;
  std::size_t length;
};

class SequenceLength : public ::testing::TestWithParam<byte_range> {};

TEST_P(SequenceLength, IsTheSameForEveryByteOfTheRange) {
  const byte_range &r = GetParam();
  for (unsigned b = r.first; b <= r.last; ++b)
    EXPECT_EQ(utf8::sequence_length(static_cast<unsigned char>(b)), r.length)
        << "byte " << std::hex << b;
}

// Together the ranges cover every byte value once.
INSTANTIATE_TEST_SUITE_P(
    Utf8, SequenceLength,
    ::testing::Values(byte_range{{"Ascii"}, 0x00, 0x7F, 1},
                      byte_range{{"Continuation"}, 0x80, 0xBF, 0},
                      byte_range{{"OverlongLeads"}, 0xC0, 0xC1, 0},
                      byte_range{{"TwoByteLeads"}, 0xC2, 0xDF, 2},
                      byte_range{{"ThreeByteLeads"}, 0xE0, 0xEF, 3},
                      byte_range{{"FourByteLeads"}, 0xF0, 0xF4, 4},
                      byte_range{{"PastUnicode"}, 0xF5, 0xFF, 0}),
    case_name());

struct bytes : named_case {
  std::string text;
  std::size_t length; // of the character decoded, 0 for none
  char32_t cp;
};

class Decode : public ::testing::TestWithParam<bytes> {};

TEST_P(Decode, TakesOnlyWellFormedCharacters) {
  const bytes &b = GetParam();
  char32_t cp = 0xDEAD;
  std::size_t n =
      utf8::decode(reinterpret_cast<const unsigned char *>(b.text.data()),
                   b.text.size(), cp);
  EXPECT_EQ(n, b.length);
  if (n > 0) {
    EXPECT_EQ(cp, b.cp);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Utf8, Decode, ::testing::Values(
    bytes{{"Ascii"}, "a", 1, U'a'},
    bytes{{"Nul"}, std::string(1, '\0'), 1, 0},
    bytes{{"TwoBytes"}, "\xC3\xA9", 2, 0xE9},
    bytes{{"C1InUtf8"}, "\xC2\x9B", 2, 0x9B},
    bytes{{"ThreeBytes"}, "\xE2\x82\xAC", 3, 0x20AC},
    bytes{{"FourBytes"}, "\xF0\x9F\x98\x80", 4, 0x1F600},
    bytes{{"LastCodePoint"}, "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    bytes{{"OnlyTheFirstCharacter"}, "\xC3\xA9z", 2, 0xE9},
    bytes{{"StrayContinuation"}, "\x9B", 0, 0},
    bytes{{"OverlongTwoBytes"}, "\xC0\x9B", 0, 0},
    bytes{{"OverlongThreeBytes"}, "\xE0\x82\xAC", 0, 0},
    bytes{{"OverlongFourBytes"}, "\xF0\x82\x82\xAC", 0, 0},
    bytes{{"Surrogate"}, "\xED\xA0\x80", 0, 0},
    bytes{{"PastLastCodePoint"}, "\xF4\x90\x80\x80", 0, 0},
    bytes{{"LeadPastUnicode"}, "\xF5\x80\x80\x80", 0, 0},
    bytes{{"CutShortByTheEnd"}, "\xE2\x82", 0, 0},
    bytes{{"CutShortByAnotherByte"}, "\xE2\x82z", 0, 0}),
    case_name());
// clang-format on

TEST(Utf8, EncodeWritesWhatDecodeReads) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0xFFFFu,
                      0x10000u, 0x10FFFFu}) {
    char out[utf8::max_length];
    std::size_t n = utf8::encode(cp, out);
    char32_t back = 0xDEAD;
    EXPECT_EQ(utf8::decode(reinterpret_cast<unsigned char *>(out), n, back), n);
    EXPECT_EQ(back, cp);
  }
}

} // namespace
