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
  // A word longer than the limit whose cut falls inside a three-byte
  // sequence, the reads ending inside it: the cut judges the sequence up to
  // its own end, from the reads that bring it. E2 82 AC is a character,
  // left out whole; E2 82 41 and E2 82 before the word's end are none, and
  // all 19 bytes are kept.
  const std::string a18(18, 'a');
  struct past_cut {
    const char *name;
    std::vector<std::string> pieces; // the reads after the old word's
    std::string kept;
  };
  for (const past_cut &c :
       std::vector<past_cut>{{"CharacterPastTheCutInThreeReads",
                              {"1\n" + a18 + "\xE2", "\x82", "\xAC\n3\n4\n"},
                              a18},
                             {"CharacterPastTheCutInTwoReads",
                              {"1\n" + a18 + "\xE2\x82", "\xAC\n3\n4\n"},
                              a18},
                             {"NoCharacterPastTheCutInThreeReads",
                              {"1\n" + a18 + "\xE2", "\x82", "\x41\n3\n4\n"},
                              a18 + "\xE2"},
                             {"NoCharacterPastTheCutInTwoReads",
                              {"1\n" + a18 + "\xE2", "\x82\x41\n3\n4\n"},
                              a18 + "\xE2"},
                             {"WordEndsPastTheCutInAnotherRead",
                              {"1\n" + a18 + "\xE2", "\x82", "\n3\n4\n"},
                              a18 + "\xE2"}}) {
    std::vector<std::string> reads = {"1\n" + old + "\n"};
    reads.insert(reads.end(), c.pieces.begin(), c.pieces.end());
    all.push_back({c.name, reads,
                   menu + prompt + menu + prompt + menu +
                       transcript::listing({c.kept, old}) + menu});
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
