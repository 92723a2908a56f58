// The record of a terminal's screen: where its last screenful begins, row
// by row as the terminal wraps and counts columns, and what it keeps of
// text written and echoed.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "console_posix_screen.h"
#include "named_case.h"

using console::sys::screen_record;
using console::sys::screenful_start;
using testing_support::case_name;
using testing_support::named_case;

namespace {

class ScreenRecord : public ::testing::Test {
protected:
  // Columns as a UTF-8 terminal counts them.
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  // A record of a screen that shows a prompt, "> ".
  screen_record &prompted() {
    record_.use(buf_, sizeof buf_);
    record_.add("> ", 2);
    return record_;
  }
  std::string shown() const {
    return std::string(record_.text(), record_.size());
  }

private:
  char buf_[64];
  screen_record record_;
};

struct screenful : named_case {
  int rows, cols;
  std::string text;
  std::string shown; // the end of text that the last screenful holds
};

class Screenful : public ScreenRecord,
                  public ::testing::WithParamInterface<screenful> {};

TEST_P(Screenful, BeginsWhereTheScreenWouldShowIt) {
  const screenful &c = GetParam();
  ASSERT_EQ(
      c.text.compare(c.text.size() - c.shown.size(), c.shown.size(), c.shown),
      0);
  EXPECT_EQ(screenful_start(c.text.data(), c.text.size(), c.rows, c.cols),
            c.text.size() - c.shown.size());
}

const std::string accented = "e\xCC\x81"; // e and a combining acute: 1 column
const std::string wide = "\xE5\xA5\xBD";  // a CJK ideograph: 2 columns

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, Screenful, ::testing::Values(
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
    // From the tab stop at 8, a and b fill the row, and c wraps.
    screenful{{"TabGoesToTheNextStop"}, 1, 10, "x\n\tabc", "c"},
    screenful{{"CarriageReturnStartsTheRowAgain"}, 1, 4, "x\nabc\rdef",
              "abc\rdef"},
    screenful{{"ScreenOfNoSize"}, 0, 0, "a\nb", "a\nb"}),
    case_name());
// clang-format on

struct echo : named_case {
  std::string typed;
  bool echoctl;
  std::string shown;
};

class Echo : public ScreenRecord, public ::testing::WithParamInterface<echo> {};

// A typed line is kept as the terminal echoed it.
TEST_P(Echo, IsKeptAsTheTerminalEchoedIt) {
  const echo &e = GetParam();
  prompted().add_echo(e.typed.data(), e.typed.size(), e.echoctl);
  EXPECT_EQ(shown(), "> " + e.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Record, Echo, ::testing::Values(
    echo{{"PlainText"}, "word\n", true, "word\n"},
    echo{{"ControlsAsCarets"}, "a\x0b" "b\x0c" "c\n", true, "a^Kb^Lc\n"},
    echo{{"TabAndLineFeedAsThemselves"}, "a\tb\n", true, "a\tb\n"},
    echo{{"CarriageReturnNotMadeALineFeed"}, "a\rb\n", true, "a^Mb\n"},
    echo{{"QuotedDelete"}, "a\x7f\n", true, "a^?\n"},
    echo{{"EscapeAsCaret"}, "\x1b[A\n", true, "^[[A\n"},
    echo{{"BytesAbove7FAsTyped"}, "\xc3\xa9\x9b\n", true, "\xc3\xa9\x9b\n"},
    echo{{"WithoutEchoctlEverythingRaw"}, "a\x0b" "b\n", false,
         "a\x0b" "b\n"}),
    case_name());
// clang-format on

struct typed : named_case {
  std::size_t erased;          // typed bytes waiting when the clear came
  std::vector<std::string> io; // "<" text read, "-n" n bytes unseen,
                               // ">" text written
  std::string shown;
};

class Typed : public ScreenRecord,
              public ::testing::WithParamInterface<typed> {};

// What the terminal echoed of the typed bytes the program reads stands on
// the screen, but for those that were waiting when the screen was last
// cleared: the terminal had echoed them before the clear.
TEST_P(Typed, StandsOnTheScreenUnlessTheClearErasedIt) {
  const typed &c = GetParam();
  screen_record &r = prompted();
  r.erased_typed(c.erased);
  for (const std::string &step : c.io) {
    std::string text = step.substr(1);
    if (step[0] == '<')
      r.add_typed(text.data(), text.size(), true);
    else if (step[0] == '-')
      r.skip_typed(std::stoul(text));
    else
      r.add(text.data(), text.size());
  }
  EXPECT_EQ(shown(), "> " + c.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Record, Typed, ::testing::Values(
    typed{{"TypedAfterTheClear"}, 0, {"<foo\n"}, "foo\n"},
    // "1 foo" typed at once at the menu: foo's line was waiting when the
    // element prompt's clear came.
    typed{{"TypedBeforeTheClear"}, 4, {"<foo\n", ">ERROR"}, "ERROR"},
    typed{{"BeforeAndAfterInOneRead"}, 4, {"<foo\nbar\n"}, "bar\n"},
    typed{{"BeforeAndAfterInTwoReads"}, 4, {"<foo\n", "<bar\n"}, "bar\n"},
    // A key wait's keys, typed unechoed, are counted off as they are
    // taken: b, typed before a repaint, is not on the screen; c is.
    typed{{"KeyTakenAmongThem"}, 2, {"-1", "<b", "<c\n"}, "c\n"}),
    case_name());
// clang-format on

// Past its storage, the record keeps the latest text, and keeping a
// screenful leaves exactly the screenful.
TEST_F(ScreenRecord, KeepsTheLatestTextAndThenTheLastScreenful) {
  char buf[16];
  screen_record r;
  r.use(buf, sizeof buf);
  std::string all;
  for (char c = 'a'; c <= 'z'; ++c) {
    std::string line = std::string(1, c) + "\n";
    r.add(line.data(), line.size());
    all += line;
    std::string kept(r.text(), r.size());
    ASSERT_LE(kept.size(), sizeof buf);
    ASSERT_EQ(all.compare(all.size() - kept.size(), kept.size(), kept), 0);
  }
  r.keep_screenful(3, 80);
  EXPECT_EQ(std::string(r.text(), r.size()), "y\nz\n");
  r.restart();
  EXPECT_EQ(r.size(), 0u);
}

} // namespace
