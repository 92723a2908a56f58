// The scripted runs of the program: for each, the input a script gives it
// and the transcript it must write, byte for byte, ending with status 0 and
// nothing on standard error. Shared by the tests of every system.
#pragma once

#include <string>
#include <vector>

#include "named_case.h"
#include "transcript.h"

namespace scripted {

using namespace transcript;

inline const std::string M = menu;
inline const std::string P = prompt;
inline const std::string s19 = "abcdefghijklmnopqrs";

struct script : testing_support::named_case {
  std::string input;
  std::string expected;
  // Where text is one byte a character (DOS), and a word is cut by bytes,
  // the transcript when it differs; empty when it is the same.
  std::string by_bytes = {};
};

// clang-format off
inline const script stack_cases[] = {
  {{"PushTwoThenListNewestFirst"}, "1\nalpha\n1\nbeta\n3\n4\n",
   M + P + M + P + M + listing({{"beta"}, "alpha"}) + M},
  {{"PopRemovesOnlyTheTop"}, "1\nalpha\n1\nbeta\n2\n3\n4\n",
   M + P + M + P + M + popped + M + listing({"alpha"}) + M},
  {{"PopOnEmptyStackUnderflows"}, "2\n3\n4\n",
   M + underflow + M + M},
  {{"PopEverythingThenUnderflow"}, "1 a\n2\n2\n3\n4\n",
   M + P + M + popped + M + underflow + M + M},
  {{"RestOfElementLineIsNextChoice"}, "1\nred green\n3\n4\n",
   M + P + M + M + listing({"red"}) + M},
  {{"RestOfElementLineActsAsChoice"}, "1\nred 3\n4\n",
   M + P + M + listing({"red"}) + M},
  {{"BlanksAndEmptyLinesBeforeWordSkipped"}, "1\n\n   \n\t alpha\n3\n4\n",
   M + P + M + listing({"alpha"}) + M},
  {{"SameWordTwiceIsTwoElements"}, "1 x\n1 x\n2\n3\n4\n",
   M + P + M + P + M + popped + M + listing({"x"}) + M},
  {{"NineteenByteWordKeptWhole"}, "1 " + s19 + "\n3\n4\n",
   M + P + M + listing({s19}) + M},
  {{"NonAsciiStoredAsTyped"}, "1 gr\xC3\xBC\xC3\x9F\n3\n4\n",
   M + P + M + listing({"gr\xC3\xBC\xC3\x9F"}) + M},
  {{"ControlBytesWrittenAsStored"}, "1 \x1b[31m\x07\x7f\n3\n4\n",
   M + P + M + listing({"\x1b[31m\x07\x7f"}) + M},
  {{"ChoiceLineCarriesElement"}, "1 apple\n3\n4\n",
   M + P + M + listing({"apple"}) + M},
};

inline const script choice_cases[] = {
  {{"OutOfRangeChoicesDoNothing"}, "1 a\n0\n5\n-3\n3\n4\n",
   M + P + M + M + M + M + listing({"a"}) + M},
  {{"LeadingZeroIsOctal"}, "01 a\n3\n4\n", M + P + M + listing({"a"}) + M},
  {{"HexadecimalChoice"}, "1 a\n0x3\n0X3\n4\n",
   M + P + M + listing({"a"}) + M + listing({"a"}) + M},
  {{"PlusSign"}, "1 a\n+2\n3\n4\n", M + P + M + popped + M + M},
  {{"EightAfterZeroIsTheNextChoice"}, "08\n4\n", M + M + M},
  {{"BlanksBeforeChoiceSkipped"}, "\n\n  \t 3\n4\n", M + M},
  {{"ExitAfterFour"}, "4\n1 never\n", M},
  {{"HexOctalAndNegativeZero"}, "-0\n0x0\n000\n4\n", M + M + M + M},
};

// Choices that cannot be read: the rest of the line is dropped, the menu is
// shown again, and the previous choice is not carried out a second time.
inline const script unreadable_cases[] = {
  {{"Letters"}, "1 a\nabc 3\n4\n", M + P + M + M},
  {{"LoneMinus"}, "1 a\n-\n4\n", M + P + M + M},
  {{"LonePlusBeforeDigitOnSameLine"}, "1 a\n+ 3\n4\n", M + P + M + M},
  {{"ZeroXWithoutHexDigit"}, "1 a\n0xg 3\n4\n", M + P + M + M},
  {{"ZeroXAtLineEnd"}, "1 a\n0x\n4\n", M + P + M + M},
  {{"PreviousListingNotRepeated"}, "1 a\n3\nzz\n4\n",
   M + P + M + listing({"a"}) + M + M},
  {{"UnreadableAtEndOfInput"}, "1 a\nzz", M + P + M + M},
};

// The end of the input ends the program with status 0, as the exit choice
// does; at the element prompt it ends it before any push.
inline const script end_of_input_cases[] = {
  {{"EmptyInput"}, "", M},
  {{"EndAtChoiceAfterWork"}, "1\nalpha\n3\n", M + P + M + listing({"alpha"}) + M},
  {{"EndAtElementPromptEndsAtOnce"}, "1\n", M + P},
  {{"EndAfterBlanksAtElementPrompt"}, "1\n  \n\n", M + P},
  {{"ChoiceWithoutLineBreak"}, "1", M + P},
  {{"WordAtEndOfInputIsPushed"}, "1\nalpha", M + P + M},
  {{"SignAtEndOfInput"}, "-", M},
};

// Numbers too large for a choice are consumed whole and do nothing; the rest
// of their line stays in the input.
inline const script overflow_cases[] = {
  {{"Wrapping65537IsNotOne"}, "65537\n3\n4\n", M + M + M},
  {{"NegativeWrapIsNotTwo"}, "1 a\n-65534\n3\n4\n",
   M + P + M + M + listing({"a"}) + M},
  {{"HexWrapIsNotThree"}, "1 a\n0x10003\n4\n", M + P + M + M},
  {{"ManyDigitsRestOfLineStays"}, "1 a\n99999999999999999999999999 3\n4\n",
   M + P + M + M + listing({"a"}) + M},
  {{"LimitsOfAShort"}, "32767\n-32768\n4\n", M + M + M},
};

// Long words keep their first 19 bytes, never half a character, and the
// rest of the word is dropped rather than read as the next choice.
inline const script long_word_cases[] = {
  {{"TwentyBytesKeepNineteen"}, "1 " + s19 + "t\n3\n4\n",
   M + P + M + listing({s19}) + M},
  {{"RestOfLongWordIsNotAChoice"}, "1 " + s19 + "3\n4\n", M + P + M},
  {{"RestOfLongWordThenNextWordStays"}, "1 " + s19 + "xyz 3\n4\n",
   M + P + M + listing({s19}) + M},
  {{"TwoByteCharacterCutIsLeftOut"},
   "1 " + std::string(18, 'a') + "\xC3\xA9" + "\n3\n4\n",
   M + P + M + listing({std::string(18, 'a')}) + M,
   M + P + M + listing({std::string(18, 'a') + "\xC3"}) + M},
  {{"ThreeByteCharacterCutIsLeftOut"},
   "1 " + std::string(17, 'a') + "\xE2\x82\xAC" + "\n3\n4\n",
   M + P + M + listing({std::string(17, 'a')}) + M,
   M + P + M + listing({std::string(17, 'a') + "\xE2\x82"}) + M},
  {{"FourByteCharacterCutIsLeftOut"},
   "1 " + std::string(16, 'a') + "\xF0\x9F\x98\x80" + "\n3\n4\n",
   M + P + M + listing({std::string(16, 'a')}) + M,
   M + P + M + listing({std::string(16, 'a') + "\xF0\x9F\x98"}) + M},
  {{"CharacterEndingAtNineteenKept"},
   "1 " + std::string(17, 'a') + "\xC3\xA9" + "b\n3\n4\n",
   M + P + M + listing({std::string(17, 'a') + "\xC3\xA9"}) + M},
  {{"StrayContinuationByteCutsNothingWhole"},
   "1 " + std::string(17, 'a') + "\xC3\xA9\xA9" + "\n3\n4\n",
   M + P + M + listing({std::string(17, 'a') + "\xC3\xA9"}) + M},
  {{"LeadByteAtLimitWithContinuationAfterIsLeftOut"},
   "1 " + std::string(18, 'a') + "\xE2\x82\xAC" + "\n3\n4\n",
   M + P + M + listing({std::string(18, 'a')}) + M,
   M + P + M + listing({std::string(18, 'a') + "\xE2"}) + M},
  {{"NoCharacterPastTheCutKeepsNineteen"},
   "1 " + std::string(18, 'a') + "\xE2\x82\x41" + "\n3\n4\n",
   M + P + M + listing({std::string(18, 'a') + "\xE2"}) + M},
  {{"CutShortByTheWordsEndKeepsNineteen"},
   "1 " + std::string(18, 'a') + "\xE2\x82" + "\n3\n4\n",
   M + P + M + listing({std::string(18, 'a') + "\xE2"}) + M},
  {{"VeryLongWord"}, "1 " + std::string(100000, 'w') + " 3\n4\n",
   M + P + M + listing({std::string(19, 'w')}) + M},
};

// A NUL ends the stored text, and the rest of its word is dropped. A word
// that begins with a NUL is still an element, with no text: it is listed
// as an empty line and popped as any other.
inline const script nul_cases[] = {
  {{"NulEndsText"}, std::string("1 ab\0cd3\n3\n4\n", 13),
   M + P + M + listing({"ab"}) + M},
  {{"NulFirstPushesAnEmptyElement"},
   std::string("1\n\0abc\n3\n2\n2\n4\n", 15),
   M + P + M + listing({""}) + M + popped + M + underflow + M},
};
// clang-format on

// A word of n bytes, different for each n.
inline std::string word_of(std::size_t n) {
  std::string w;
  for (std::size_t i = 0; i < n; ++i)
    w += static_cast<char>('a' + (n + i) % 26);
  return w;
}

// Pushes of each word, each word and its choice ended by the whitespace
// byte after, then a listing: as a session's input and transcript. A word
// keeps its first 19 bytes (no character is cut here), and a NUL ends the
// text it keeps.
inline script pushes_listed(const char *name,
                            const std::vector<std::string> &words, char after) {
  script s{{name}, "", M};
  std::string listed;
  for (const std::string &w : words) {
    s.input += "1" + std::string(1, after) + w + after;
    s.expected += P + M;
    std::string kept = w.substr(0, longest_word);
    listed = "\n" + kept.substr(0, kept.find('\0')) + listed;
  }
  s.input += "3\n4\n";
  s.expected += listed + M;
  return s;
}

// Words are scanned eight bytes at a time for the first byte not above the
// blank, from the word's first byte on, and listed text for its NUL. So
// that a fault in the scan shows whatever the input, the byte it looks for
// stands at every place of a block: a word ended by each whitespace byte,
// of every length from 1 to 24 bytes (past the limit, too); and a word of
// 24 bytes with a NUL, a control or a byte above the blank that a careless
// scan takes for one at each of its places.
inline std::vector<script> scan_cases() {
  std::vector<std::string> lengths;
  for (std::size_t n = 1; n <= 24; ++n)
    lengths.push_back(word_of(n));
  auto with_at_every_place = [](char byte) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < 24; ++at) {
      std::string w = word_of(24);
      w[at] = byte;
      words.push_back(w);
    }
    return words;
  };
  return {
      pushes_listed("EndedByBlankAtEveryPlace", lengths, ' '),
      pushes_listed("EndedByTabAtEveryPlace", lengths, '\t'),
      pushes_listed("EndedByLineFeedAtEveryPlace", lengths, '\n'),
      pushes_listed("EndedByVerticalTabAtEveryPlace", lengths, '\v'),
      pushes_listed("EndedByFormFeedAtEveryPlace", lengths, '\f'),
      pushes_listed("EndedByCarriageReturnAtEveryPlace", lengths, '\r'),
      pushes_listed("NulAtEveryPlace", with_at_every_place('\0'), '\n'),
      pushes_listed("Control01AtEveryPlace", with_at_every_place('\x01'), '\n'),
      pushes_listed("Control08AtEveryPlace", with_at_every_place('\x08'), '\n'),
      pushes_listed("Control0EAtEveryPlace", with_at_every_place('\x0e'), '\n'),
      pushes_listed("Control1FAtEveryPlace", with_at_every_place('\x1f'), '\n'),
      pushes_listed("ExclamationAtEveryPlace", with_at_every_place('!'), '\n'),
      pushes_listed("DelAtEveryPlace", with_at_every_place('\x7f'), '\n'),
      pushes_listed("Byte80AtEveryPlace", with_at_every_place('\x80'), '\n'),
      pushes_listed("ByteA0AtEveryPlace", with_at_every_place('\xa0'), '\n'),
      pushes_listed("ByteFFAtEveryPlace", with_at_every_place('\xff'), '\n'),
  };
}
inline const std::vector<script> scan_table = scan_cases();

} // namespace scripted

// Every table of scripted cases, with the name of the suite that runs it:
// SCRIPTED_TABLES(X) calls X(Suite, table) for each, so that every system's
// tests run the same tables.
#define SCRIPTED_TABLES(X)                                                     \
  X(Stack, scripted::stack_cases)                                              \
  X(Choice, scripted::choice_cases)                                            \
  X(UnreadableChoice, scripted::unreadable_cases)                              \
  X(EndOfInput, scripted::end_of_input_cases)                                  \
  X(Overflow, scripted::overflow_cases)                                        \
  X(LongWord, scripted::long_word_cases)                                       \
  X(Nul, scripted::nul_cases)                                                  \
  X(Scan, scripted::scan_table)
