// Words and choices that the end of a read cuts in two, with an earlier,
// longer read's bytes still in the input buffer past it: the reader takes
// the rest from the next read and never from those bytes. The fast paths
// look ahead of the byte they stand on (a choice's digit at the one after
// it, a word eight bytes at a time), so a look that ran past what the read
// brought would find the old bytes there, whitespace among them, and end
// the choice or the word early.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "process.h"
#include "transcript.h"

using testing_support::piece;
using testing_support::run;
using testing_support::run_options;

namespace {

struct cut {
  std::string name;
  std::vector<std::string> reads; // what each read of the program brings
  std::string expected;
};

void PrintTo(const cut &c, std::ostream *os) {
  *os << c.name;
}

const std::string &menu = transcript::menu;
const std::string &prompt = transcript::prompt;

std::vector<cut> cuts() {
  std::vector<cut> all;
  // A word of 19 bytes, and the line feed after it, fill the buffer's first
  // 22 bytes; the next read brings a choice and the first k bytes of a word.
  const std::string old = "abcdefghijklmnopqrs";
  for (std::size_t k = 1; k <= 19; ++k) {
    std::string start(k, 'w'), word = start + "z";
    if (word.size() > transcript::longest_word)
      word.resize(transcript::longest_word);
    all.push_back({"WordOf" + std::to_string(k) + "BytesAndTheRest",
                   {"1\n" + old + "\n", "1\n" + start, "z\n3\n4\n"},
                   menu + prompt + menu + prompt + menu +
                       transcript::listing({word, old}) + menu});
  }
  // The read ends after the first digit of 10, where the line feed of an
  // earlier read stands.
  all.push_back(
      {"ChoiceOfTwoDigits", {"5\n", "1", "0\n4\n"}, menu + menu + menu});
  return all;
}

class ReadEnds : public ::testing::TestWithParam<cut> {};

TEST_P(ReadEnds, CutTextIsTakenWholeFromTheNextRead) {
  const cut &c = GetParam();
  std::vector<piece> pieces;
  for (const std::string &r : c.reads)
    pieces.push_back({r, 1});
  run_options o;
  o.one_read_a_piece = true;
  auto r = run(pieces, o);
  EXPECT_EQ(r.out, c.expected);
  EXPECT_TRUE(r.exited(0)) << "wait status " << r.status;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Input, ReadEnds, ::testing::ValuesIn(cuts()),
                         [](const auto &info) { return info.param.name; });

} // namespace
