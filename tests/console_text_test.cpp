// The program's texts as each system writes them: each literal made at
// compile time, its line feeds the system's line end, its length known.
#include <gtest/gtest.h>

#include <string>

#include "console_text.h"
#include "named_case.h"

using testing_support::case_name;
using testing_support::named_case;

namespace {

template <std::size_t N> std::string bytes_of(const console::text<N> &t) {
  return std::string(t.bytes, N);
}

// The literal s made as a system whose line end is CR LF (crlf) or LF
// makes it.
#define MADE(s, crlf)                                                          \
  bytes_of(console::written_form<console::written_length(s, crlf)>(s, crlf))

struct made : named_case {
  std::string bytes, expected;
};

class Text : public ::testing::TestWithParam<made> {};

TEST_P(Text, IsTheLiteralWithTheSystemsLineEnds) {
  EXPECT_EQ(GetParam().bytes, GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, Text, ::testing::Values(
    made{{"NoLineFeedWithCrLf"}, MADE("ERROR-STACK UNDERFLOW!!!", true),
         "ERROR-STACK UNDERFLOW!!!"},
    made{{"NoLineFeedWithLf"}, MADE("ERROR-STACK UNDERFLOW!!!", false),
         "ERROR-STACK UNDERFLOW!!!"},
    made{{"LineFeedAloneWithCrLf"}, MADE("\n", true), "\r\n"},
    made{{"LineFeedAloneWithLf"}, MADE("\n", false), "\n"},
    made{{"LinesWithCrLf"}, MADE("a\nb\n\nc", true), "a\r\nb\r\n\r\nc"},
    made{{"LinesWithLf"}, MADE("a\nb\n\nc", false), "a\nb\n\nc"},
    made{{"CrStaysWithCrLf"}, MADE("a\rb\n", true), "a\rb\r\n"},
    made{{"EveryByteKept"}, MADE("\x1B\xE0\x7F\n", true), "\x1B\xE0\x7F\r\n"}),
    case_name());
// clang-format on

// The text a system's build makes: its length is a constant, and it is
// made once, where the program's constant data is.
#define STACKMENU_CRLF 1
TEST(Text, IsMadeOnceWithItsLengthKnown) {
  auto last_lines = []() -> const auto & {
    return CONSOLE_TEXT("4)Exit.\n\nEnter your choice : ");
  };
  static_assert(sizeof last_lines().bytes == 31,
                "a CR before each of the two line feeds");
  EXPECT_EQ(bytes_of(last_lines()), "4)Exit.\r\n\r\nEnter your choice : ");
  EXPECT_EQ(&last_lines(), &last_lines()) << "made anew at each use";
}
#undef STACKMENU_CRLF

} // namespace
