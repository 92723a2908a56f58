// How a terminal lays the program's screen out, for a screen drawn again
// from what the dialogue says it shows: the rows that its text wraps onto,
// as the terminal counts columns, and the last screenful of them.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "charset.h"
#include "console.h"
#include "console_layout.h"
#include "named_case.h"

using testing_support::case_name;
using testing_support::named_case;

namespace {

// What the screen shows in a case: the program's own text, then elements.
std::string text;
std::vector<std::string> elements;

void painter(console::screen &s) {
  s.write(text.data(), text.size());
  for (const std::string &e : elements) {
    char stored[20] = {};
    e.copy(stored, sizeof stored - 1);
    s.write("\n", 1);
    s << console::shown{stored};
  }
}

// The last screenful of the painter's screen, as a UTF-8 terminal of rows
// and cols draws it, counting columns by the C library's UTF-8 locale.
std::string drawn(int rows, int cols) {
  std::string out;
  console::shows(painter);
  console::draw_last_screenful(
      rows, cols, charset::rule::utf8(),
      [](char32_t c) {
        int w = ::wcwidth(static_cast<wchar_t>(c));
        return w < 0 ? 1 : w;
      },
      [&out](const char *p, std::size_t n) { out.append(p, n); });
  return out;
}

class Layout : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    text.clear();
    elements.clear();
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

struct screenful : named_case {
  int rows, cols;
  std::string text;
  std::string shown; // the end of text that the last screenful holds
};

class Screenful : public Layout,
                  public ::testing::WithParamInterface<screenful> {};

TEST_P(Screenful, HoldsTheRowsTheScreenWouldShow) {
  const screenful &c = GetParam();
  text = c.text;
  EXPECT_EQ(drawn(c.rows, c.cols), c.shown);
}

const std::string accented = "e\xCC\x81"; // e and a combining acute: 1 column
const std::string wide = "\xE5\xA5\xBD";  // a CJK ideograph: 2 columns

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Screenful, ::testing::Values(
    screenful{{"TextThatFits"}, 4, 10, "a\nb\nc", "a\nb\nc"},
    screenful{{"ExactlyAScreenful"}, 3, 10, "a\nb\nc", "a\nb\nc"},
    screenful{{"OneLineTooMany"}, 3, 10, "a\nb\nc\nd", "b\nc\nd"},
    screenful{{"LineOfExactWidthTakesOneRow"}, 2, 4, "x\nabcd\nefgh",
              "abcd\nefgh"},
    screenful{{"LongLineTakesTheRowsItWrapsOnto"}, 3, 4, "x\ny\nabcdefgh",
              "y\nabcdefgh"},
    // 45 columns on rows of 10 are 5 rows: the first two scrolled off.
    screenful{{"LineLongerThanTheScreenShowsItsLastRows"}, 3, 10,
              "top\n" + std::string(20, 'a') + std::string(25, 'b'),
              std::string(25, 'b')},
    // The second ideograph does not fit in the last column of the first
    // row: it wraps whole.
    screenful{{"WideCharacterThatDoesNotFitWraps"}, 1, 5,
              "x\nab" + wide + wide, wide},
    // At one column a wide character fits nowhere: it stays at the start
    // of its row, where the next character is written over it, as tmux
    // draws it.
    screenful{{"WideCharacterAtOneColumnStaysOnItsRow"}, 2, 1,
              "x\n" + wide + wide + "\ny", wide + wide + "\ny"},
    screenful{{"WideCharacterAtOneColumnUnderTheNext"}, 1, 1,
              "a\n" + wide + "b", wide + "b"},
    screenful{{"CombiningMarksTakeNoColumn"}, 1, 3,
              "x\n" + accented + accented + accented,
              accented + accented + accented},
    // A mark stays on the row of its letter, which scrolled off.
    screenful{{"CombiningMarkStaysWithItsLetter"}, 1, 2,
              "ab\xCC\x81" "cd", "cd"},
    // The line break of a row that is shown ends it; the one that leads to
    // the first row shown is not drawn.
    screenful{{"EmptyRowsAtTheEnd"}, 2, 10, "a\nb\n\n", "\n"},
    screenful{{"NothingToShow"}, 3, 10, "", ""}),
    case_name());
// clang-format on

// Element text is laid out as the terminal gets it: its controls in their
// visible form, which takes a column a byte.
TEST_F(Layout, ElementsTakeTheColumnsOfTheirVisibleForm) {
  text = "top";
  elements = {"a\x1b[b", "c"};
  EXPECT_EQ(drawn(24, 80), "top\na^[[b\nc");
  // "a^[[b" on rows of 3: "a^[" and "[b".
  EXPECT_EQ(drawn(2, 3), "[b\nc");
}

// A listing many screens long: only its last screenful is drawn.
TEST_F(Layout, ListingOfManyScreensDrawsItsLastRows) {
  for (int i = 0; i < 3000; ++i)
    elements.push_back("w" + std::to_string(i));
  EXPECT_EQ(drawn(3, 80), "w2997\nw2998\nw2999");
}

// Before the dialogue has said what the screen shows, it shows nothing.
TEST_F(Layout, ScreenWithoutAPainterIsEmpty) {
  console::shows(nullptr);
  std::string out;
  console::draw_last_screenful(
      24, 80, charset::rule::utf8(), [](char32_t) { return 1; },
      [&out](const char *p, std::size_t n) { out.append(p, n); });
  EXPECT_EQ(out, "");
}

} // namespace
