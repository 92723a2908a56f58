// The Windows console's text converters: typed UTF-16 lines to the UTF-8
// that the program keeps, with Ctrl-Z at the start of a line as the end of
// the input, and the program's UTF-8 to the UTF-16 the console writes. Each
// case feeds its pieces one call at a time, as reads and writes would.
// Then the key wait over the console's input events: which are the line
// reads' or the shell's, what answers (a key, or a burst that is input),
// and what goes back to the console.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console_windows_text.h"
#include "console_windows_wait.h"
#include "named_case.h"

using console::sys::key_event;
using console::sys::key_wait;
using console::sys::left_ahead;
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

// ---------------------------------------------------------------------------
// The key wait
// ---------------------------------------------------------------------------

namespace console {
namespace sys {

bool operator==(const key_event &a, const key_event &b) {
  return a.key == b.key && a.down == b.down && a.vk == b.vk && a.ch == b.ch &&
         a.repeat == b.repeat;
}

void PrintTo(const key_event &e, std::ostream *os) {
  if (!e.key) {
    *os << "{other}";
    return;
  }
  *os << "{" << (e.down ? "down" : "up") << " vk " << e.vk << " ch "
      << static_cast<unsigned>(e.ch) << " x" << e.repeat << "}";
}

} // namespace sys
} // namespace console

namespace {

namespace vk = console::sys::vk;
using events = std::vector<key_event>;

constexpr unsigned short vk_back = 0x08, vk_return = 0x0D, vk_escape = 0x1B,
                         vk_home = 0x24, vk_left = 0x25, vk_delete = 0x2E;

key_event down(char16_t ch, unsigned short code = 0,
               unsigned short repeat = 1) {
  return {true, true, code, ch, repeat};
}
key_event up(char16_t ch, unsigned short code = 0) {
  return {true, false, code, ch, 1};
}
key_event named_down(unsigned short code) {
  return down(0, code);
}
// A mouse, focus, menu or size event.
key_event other() {
  return {};
}

// The presses of text's keys, each going down and up; CR is Enter.
events typed(const std::u16string &text) {
  events e;
  for (char16_t c : text) {
    unsigned short code = c == u'\r' ? vk_return : 0;
    e.push_back(down(c, code));
    e.push_back(up(c, code));
  }
  return e;
}

events operator+(events a, const events &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

events repeated(const events &e, int times) {
  events all;
  for (int i = 0; i < times; ++i)
    all.insert(all.end(), e.begin(), e.end());
  return all;
}

// A line of n different letters.
std::u16string letters(std::size_t n) {
  std::u16string s;
  for (std::size_t i = 0; i < n; ++i)
    s += static_cast<char16_t>(u'a' + i % 26);
  return s;
}

struct wait_case : testing_support::named_case {
  // Standard input is the console and has not ended: what is typed there
  // is input (lines typed ahead, a burst at the wait).
  bool typed_input;
  events queued; // queued when the wait began
  // Come after those, each within the burst's gap of the last: with the
  // queued ones after the lines, they are the burst that answers the wait.
  events burst;
  events later; // come once the burst is over, as many as the wait reads
  std::size_t lines_kept; // of queued, from the first
  int key;
  events given_back; // after the lines, in order
  std::size_t later_read = 0;
  // Of queued, from the first: given back by an earlier wait, as keys, or
  // as input that its line reads left.
  std::size_t ahead = 0;
};

class KeyWait : public ::testing::TestWithParam<wait_case> {};

// Does what console_windows.cpp does: shows the wait what was queued; gives
// everything back when the lines are the shell's; else keeps the lines,
// offers it the rest and the burst, and once the burst is over decides
// each of its events, and then what comes, until it is answered; a low
// half that never comes is given up once nothing more comes.
TEST_P(KeyWait, KeepsLinesAndAnswersWithAKeyOrABurstOfInput) {
  const wait_case &c = GetParam();
  key_wait wait(c.typed_input, c.ahead);
  for (const key_event &e : c.queued)
    wait.queued(e);
  EXPECT_EQ(wait.lines(), c.lines_kept);
  events back, held;
  std::size_t read = 0;
  auto offer = [&](key_event e) {
    key_wait::verdict v = wait.take(e);
    if (!v.give_back)
      return;
    if (e.key)
      e.repeat = v.repeat;
    back.push_back(e);
  };
  if (wait.leaves_lines()) {
    back = c.queued;
  } else {
    for (std::size_t i = wait.lines(); i < c.queued.size(); ++i)
      if (wait.arrives(c.queued[i]))
        held.push_back(c.queued[i]);
    for (const key_event &e : c.burst)
      if (wait.arrives(e))
        held.push_back(e);
    if (wait.in_burst()) {
      wait.burst_over();
      for (const key_event &e : held)
        offer(e);
      while (!wait.answered() && read < c.later.size())
        offer(c.later[read++]);
      if (wait.pairing())
        wait.no_low_half();
    }
  }
  EXPECT_EQ(wait.key(), c.key);
  EXPECT_EQ(back, c.given_back);
  EXPECT_EQ(read, c.later_read);
}

const std::u16string long_line = letters(300) + u"\r3\r";
const std::u16string script = u"1 a\r1 b\r3\r";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, KeyWait, ::testing::Values(
    // One key pressed alone answers and is used up; its release, come with
    // it, goes back, as it answers nothing.
    wait_case{{"KeyPressedAtTheWait"}, true, {}, typed(u"k"), {}, 0, 'k',
              {up(u'k')}},
    wait_case{{"ModifiersReleasesAndOtherEventsNeverAnswer"}, true, {},
              {down(0, vk::shift), other(), up(u'x'), down(u'y')}, {}, 0, 'y',
              {}},
    // Shift going down and up with it: still one key.
    wait_case{{"ShiftedKeyIsOneKey"}, true, {},
              {down(0, vk::shift), down(u'A'), up(u'A'), up(0, vk::shift)},
              {}, 0, 'A', {up(u'A'), up(0, vk::shift)}},
    wait_case{{"NothingAnswersWhileOnlyModifiersCome"}, true, {},
              {down(0, vk::control), down(0, vk::rmenu)}, {}, 0,
              console::no_key, {}},
    // Every event up to and with the last Enter; that Enter's release,
    // before the key, goes with the wait.
    wait_case{{"WholeLinesQueuedAreTheLineReads"}, true, typed(u"1\rab\r"),
              typed(u"k"), {}, 9, 'k', {up(u'k')}},
    // The console edits these, at the prompt that reads them.
    wait_case{{"EditingKeysInLinesAreTheLineReadsToo"}, true,
              typed(u"ab") + events{named_down(vk_left), up(0, vk_left)} +
                  typed(u"c") + events{named_down(vk_home),
                                       named_down(vk_delete),
                                       down(u'\b', vk_back),
                                       down(0x1B, vk_escape)} +
                  typed(u"\r"),
              typed(u"k"), {}, 13, 'k', {up(u'k')}},
    // A key queued right behind them is the rest of their paste, cut
    // inside a line: input, however short.
    wait_case{{"LineOfThreeHundredKeysThenTheRestOfThePaste"}, true,
              typed(long_line) + typed(u"k"), {}, {}, 2 * long_line.size() - 1,
              'k', typed(u"k")},
    wait_case{{"ThousandsOfLinesThenTheRestOfThePaste"}, true,
              repeated(typed(u"1\rw\r"), 5000) + typed(u"k"), {}, {},
              8 * 5000 - 1, 'k', typed(u"k")},
    // Text typed ahead without Enter comes as one burst: more than one key
    // of it is input, kept whole, its first key included.
    wait_case{{"TextTypedAheadWithoutEnterIsInputWhole"}, true,
              typed(u"1\rab"), {}, {}, 3, 'a', typed(u"ab")},
    wait_case{{"KeyWithoutACharacterAloneAnswers"}, true,
              {named_down(vk_left), up(0, vk_left)}, {}, {}, 0,
              console::no_char, {up(0, vk_left)}},
    // A paste made at the wait, or a piece of one: input, whole.
    wait_case{{"PasteAtTheWaitIsInputWhole"}, true, {}, typed(script), {}, 0,
              '1', typed(script)},
    wait_case{{"PasteAtTheWaitAfterLinesTypedAhead"}, true, typed(u"1 w\r"),
              typed(script), {}, 7, '1', typed(script)},
    wait_case{{"TwoKeysAtOnceAreInput"}, true, {},
              {down(u'x'), down(u'y'), up(u'x')}, {}, 0, 'x',
              {down(u'x'), down(u'y'), up(u'x')}},
    wait_case{{"EnterAloneIsAKey"}, true, {}, {down(u'\r', vk_return)}, {},
              0, '\r', {}},
    // Events that are no keys go back with the burst they came in.
    wait_case{{"OtherEventsInAPasteGoBackWithIt"}, true, {},
              {down(u'a'), other(), down(u'b')}, {}, 0, 'a',
              {down(u'a'), other(), down(u'b')}},
    // A key held down is one key, however many presses its event repeats.
    wait_case{{"RepeatedKeyAnswersWithOnePressAndGivesBackTheRest"}, true,
              {down(u'a', 0, 1100), up(u'a')}, {}, {}, 0, 'a',
              {down(u'a', 0, 1099), up(u'a')}},
    wait_case{{"KeyHeldDownAtTheWaitIsOneKey"}, true, {}, {down(u'a', 0, 5)},
              {}, 0, 'a', {down(u'a', 0, 4)}},
    wait_case{{"RepeatedKeyAndAnotherAreInputWithEveryPress"}, true, {},
              {down(u'a', 0, 5), down(u'b')}, {}, 0, 'a',
              {down(u'a', 0, 5), down(u'b')}},
    wait_case{{"RepeatedKeyInALineIsTheLineReads"}, true,
              events{down(u'a', 0, 1100), up(u'a')} + typed(u"\r"),
              typed(u"k"), {}, 3, 'k', {up(u'k')}},
    wait_case{{"RepeatedEnterEndsLines"}, true,
              {down(u'\r', vk_return, 3)}, typed(u"k"), {}, 1, 'k',
              {up(u'k')}},
    wait_case{{"RepeatCountOfZeroIsOnePress"}, true, {down(u'a', 0, 0)}, {},
              {}, 0, 'a', {}},
    // A key outside the BMP: one press for each half of its pair, one key.
    wait_case{{"SurrogatePairQueued"}, true, typed(u"\U0001F600"), {}, {}, 0,
              0x1F600, {up(0xDE00)}},
    wait_case{{"SurrogatePairAndAKeyAreInput"}, true,
              typed(u"1\r") + typed(u"\U0001F600") + typed(u"x"), {}, {}, 3,
              0x1F600, typed(u"\U0001F600") + typed(u"x")},
    wait_case{{"SurrogatePairAtTheWait"}, true, {},
              {down(0xD83D), up(0xD83D), other(), down(0xDE00), up(0xDE00)},
              {}, 0, 0x1F600, {up(0xDE00)}},
    wait_case{{"LowHalfAfterTheBurst"}, true, {}, {down(0xD83D)},
              {up(0xD83D), other(), down(0xDE00), up(0xDE00)}, 0, 0x1F600, {},
              3},
    wait_case{{"HighHalfEndedByAnotherKeyAfterTheBurst"}, true, {},
              {down(0xD83D)}, {down(u'x'), up(u'x')}, 0, 0xD83D, {down(u'x')},
              1},
    wait_case{{"HighHalfWhoseLowHalfNeverComes"}, true, {}, {down(0xD83D)},
              {}, 0, 0xD83D, {}},
    wait_case{{"RepeatedLowHalfGivesBackItsOtherPresses"}, true, {},
              {down(0xD83D), down(0xDE00, 0, 3)}, {}, 0, 0x1F600,
              {down(0xDE00, 0, 2)}},
    wait_case{{"LowHalfAloneAnswers"}, true, {down(0xDE00)}, {}, {}, 0,
              0xDE00, {}},
    // Standard input is not the console (a script), or it has ended:
    // whole lines typed ahead are the shell's, left whole with whatever
    // follows them, and the wait does not wait.
    wait_case{{"WholeLineBesideAScriptIsTheShells"}, false, typed(u"dir\r"),
              {}, {}, 0, console::no_key, typed(u"dir\r")},
    wait_case{{"LinesAndTextBesideAScriptAreLeftWhole"}, false,
              typed(u"dir\rcls\rab"), {}, {}, 0, console::no_key,
              typed(u"dir\rcls\rab")},
    wait_case{{"EmptyLineBesideAScriptIsTheShells"}, false, typed(u"\r"), {},
              {}, 0, console::no_key, typed(u"\r")},
    // Without Enter, keys stay keys, one for each wait, typed ahead or at
    // the wait, however many come at once.
    wait_case{{"KeysTypedAheadBesideAScriptAreKeys"}, false, typed(u"xy"), {},
              {}, 0, 'x', events{up(u'x')} + typed(u"y")},
    wait_case{{"PasteAtTheWaitBesideAScriptIsKeys"}, false, {},
              typed(u"1 a\r"), {}, 0, '1',
              events{up(u'1')} + typed(u" a\r")},
    // The rest of a line pasted at an earlier wait, given back as keys:
    // its Enter is a key too; a line typed after them is the shell's.
    wait_case{{"KeysOfAnEarlierWaitAreKeysEnterIncluded"}, false,
              events{up(u'd')} + typed(u"ir\r"), {}, {}, 0, 'i',
              events{up(u'i')} + typed(u"r\r"), 0, 7},
    wait_case{{"LineTypedAfterKeysOfAnEarlierWaitIsTheShells"}, false,
              typed(u"r\r") + typed(u"dir\r"), {}, {}, 0, console::no_key,
              typed(u"r\r") + typed(u"dir\r"), 0, 4},
    // What an earlier wait gave back as input behind its last line, which
    // the line reads left: theirs still, never the key.
    wait_case{{"InputLeftAheadByAnEarlierWaitStaysTheLineReads"}, true,
              events{up(u'\r', vk_return)} + typed(u"k"), typed(u"x"), {}, 3,
              'x', {up(u'x')}, 0, 3},
    wait_case{{"EverythingAfterTheKeyIsGivenBackWhole"}, false, {},
              {down(u'k'), other(), down(u'x', 0, 3)}, {}, 0, 'k',
              {other(), down(u'x', 0, 3)}},
    wait_case{{"RepeatedHighHalfIsAHalfAlone"}, false,
              {down(0xD83D, 0, 2), down(0xDE00)}, {}, {}, 0, 0xD83D,
              {down(0xD83D, 0, 1), down(0xDE00)}}),
    testing_support::case_name());
// clang-format on

// What the line reads leave of the events a wait gives back: what follows
// the last Enter, when an Enter comes before it; else nothing, as the next
// line read takes it all.
TEST(KeyWait, LineReadsLeaveWhatFollowsTheLastEnter) {
  auto left = [](const events &e) {
    return left_ahead(e.size(), [&](std::size_t i) { return e[i]; });
  };
  EXPECT_EQ(left(typed(u"1\rab")), 5u); // Enter's release, a, b
  EXPECT_EQ(left(typed(u"1\r")), 1u);
  EXPECT_EQ(left(typed(u"ab")), 0u);
  EXPECT_EQ(left({}), 0u);
}

// The keys that only modify or lock others never answer a wait; every other
// key going down answers it, and no release does.
TEST(KeyWaitKeys, OnlyModifiersAndLocksNeverAnswer) {
  const unsigned short modifiers[] = {
      vk::shift,    vk::control,  vk::menu,   vk::capital, vk::lwin,
      vk::rwin,     vk::numlock,  vk::scroll, vk::lshift,  vk::rshift,
      vk::lcontrol, vk::rcontrol, vk::lmenu,  vk::rmenu};
  for (unsigned short code : modifiers) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(console::sys::answers_wait(down(0, code)));
  }
  for (unsigned short code : {vk_back, vk_return, vk_escape, vk_home, vk_left,
                              vk_delete, static_cast<unsigned short>(0x41)}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(console::sys::answers_wait(down(0, code)));
    EXPECT_FALSE(console::sys::answers_wait(up(0, code)));
  }
  EXPECT_FALSE(console::sys::answers_wait(other()));
}

} // namespace
