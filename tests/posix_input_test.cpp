// Standard input at a terminal, as the POSIX console decides it: where the
// input ends, when a key wait takes the lines typed ahead and how long it
// goes on, and how they wait for the line reads.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "console_posix_input.h"
#include "named_case.h"

using console::sys::burst_bytes;
using console::sys::burst_gap_ms;
using console::sys::burst_read;
using console::sys::drain;
using console::sys::drain_read;
using console::sys::drain_wait;
using console::sys::drained;
using console::sys::leaves_typed_lines;
using console::sys::read_burst;
using console::sys::read_of_nothing_ends;
using console::sys::takes_typed_lines;
using console::sys::typed_text;
using console::sys::whose_burst;
using testing_support::case_name;
using testing_support::named_case;

// Every checked allocation of this test finds no memory while this is set.
bool no_memory = false;

void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  if (no_memory)
    return nullptr;
  try {
    return ::operator new(n); // which the plain delete gives back
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

namespace {

struct nothing_read : named_case {
  bool terminal, hung_up, modes_known, line_mode;
  bool ends;
};

class ReadOfNothing : public ::testing::TestWithParam<nothing_read> {};

TEST_P(ReadOfNothing, EndsTheInputOrNot) {
  const nothing_read &c = GetParam();
  EXPECT_EQ(
      read_of_nothing_ends(c.terminal, c.hung_up, c.modes_known, c.line_mode),
      c.ends);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Input, ReadOfNothing, ::testing::Values(
    nothing_read{{"FromAFileOrPipe"}, false, false, false, false, true},
    nothing_read{{"CtrlDInLineMode"}, true, false, true, true, true},
    nothing_read{{"HangupInAnyMode"}, true, true, true, false, true},
    nothing_read{{"ModesNotKnown"}, true, false, false, false, true},
    // MIN 0, left by a program that crashed: nothing typed yet.
    nothing_read{{"NonCanonicalTerminal"}, true, false, true, false, false}),
    case_name());
// clang-format on

struct whose : named_case {
  bool key_from_standard_input, line_mode, input_ended, lines_ready;
  bool taken, left;
  bool asks_ready; // whether the terminal is asked for its lines at all
};

class TypedLines : public ::testing::TestWithParam<whose> {};

// Only the terminal whose lines are the program's input gives them up, and
// only in line mode and before the input has ended. A terminal opened for
// keys while a script comes through a pipe keeps them for the shell, and
// so does standard input once Ctrl-D was typed ahead: a wait there does not
// wait while they are ready, as it could only read them as keys.
TEST_P(TypedLines, AreTakenAsInputOrLeftWholeForTheShell) {
  const whose &c = GetParam();
  bool asked = false;
  auto ready = [&] {
    asked = true;
    return c.lines_ready;
  };
  EXPECT_EQ(
      takes_typed_lines(c.key_from_standard_input, c.line_mode, c.input_ended),
      c.taken);
  EXPECT_EQ(leaves_typed_lines(c.key_from_standard_input, c.line_mode,
                               c.input_ended, ready),
            c.left);
  EXPECT_EQ(asked, c.asks_ready);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Input, TypedLines, ::testing::Values(
    whose{{"StandardInputInLineMode"}, true, true, false, true,
          true, false, false},
    whose{{"StandardInputInSingleKeyMode"}, true, false, false, true,
          false, false, false},
    whose{{"StandardInputAfterCtrlDWithLinesReady"}, true, true, true, true,
          false, true, true},
    whose{{"StandardInputAfterCtrlDWithNoneReady"}, true, true, true, false,
          false, false, true},
    whose{{"TerminalBesideAPipedScriptWithLinesReady"}, false, true, false,
          true, false, true, true},
    whose{{"TerminalBesideAPipedScriptWithNoneReady"}, false, true, false,
          false, false, false, true},
    whose{{"TerminalBesideAPipedScriptNotInLineMode"}, false, false, false,
          true, false, false, false}),
    case_name());
// clang-format on

// One turn of a drain, as the terminal answers it: a wait (poll's n,
// interrupted, readable), with the time it was given, or a read (read's
// result, interrupted, would block).
struct turn {
  char what; // 'w' a wait, 'r' a read
  long n;
  bool interrupted, readable_or_would_block;
  int waited_ms = 0; // for a wait
};

struct drain_case : named_case {
  std::vector<turn> turns; // each asked in turn, and no more
  bool ended;
  bool cut = false; // by a signal, to be acted on first
};

class Drain : public ::testing::TestWithParam<drain_case> {};

TEST_P(Drain, GoesOnAsTheTerminalAnswers) {
  const drain_case &c = GetParam();
  std::size_t next = 0;
  auto take = [&](char what) {
    EXPECT_LT(next, c.turns.size()) << "asked once too often";
    turn t =
        next < c.turns.size() ? c.turns[next++] : turn{what, 0, false, false};
    EXPECT_EQ(t.what, what) << "turn " << next - 1;
    return t;
  };
  typed_text kept;
  drained result = drain(
      kept,
      [&](int ms) {
        turn t = take('w');
        EXPECT_EQ(ms, t.waited_ms) << "turn " << next - 1;
        return drain_wait{static_cast<int>(t.n), t.interrupted,
                          t.readable_or_would_block};
      },
      [&](char *, std::size_t) {
        turn t = take('r');
        return drain_read{t.n, t.interrupted, t.readable_or_would_block};
      });
  EXPECT_EQ(next, c.turns.size());
  EXPECT_NE(result, drained::no_memory);
  EXPECT_EQ(kept.ends_after(), c.ended);
  EXPECT_EQ(result == drained::cut, c.cut);
}

constexpr int settle = console::sys::settle_ms;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Input, Drain, ::testing::Values(
    // Nothing ready at once: nothing was typed ahead.
    drain_case{{"NothingTypedAhead"}, {{'w', 0, false, false, 0}}, false},
    // A line taken: the terminal is waited for until it has been quiet.
    drain_case{{"OneLine"}, {{'w', 1, false, true, 0},
                             {'r', 5, false, false},
                             {'w', 0, false, false, settle}}, false},
    // A paste handed over a line queue at a time: each piece within the
    // settle time after the last.
    drain_case{{"PasteArrivingInPieces"}, {{'w', 1, false, true, 0},
                                           {'r', 4096, false, false},
                                           {'w', 1, false, true, settle},
                                           {'r', 11, false, false},
                                           {'w', 1, false, true, settle},
                                           {'r', 11, false, false},
                                           {'w', 0, false, false, settle}},
               false},
    // Ctrl-D typed ahead: the input ends there, and nothing after it is
    // taken.
    drain_case{{"EndOfInput"}, {{'w', 1, false, true, 0},
                                {'r', 0, false, false}}, true},
    drain_case{{"LineThenEndOfInput"}, {{'w', 1, false, true, 0},
                                        {'r', 3, false, false},
                                        {'w', 1, false, true, settle},
                                        {'r', 0, false, false}}, true},
    // Ctrl-C or Ctrl-Z during a paste: acted on at once.
    drain_case{{"SignalCutsItShort"}, {{'w', 1, false, true, 0},
                                       {'r', 11, false, false},
                                       {'w', -1, true, false, settle}},
               false, true},
    drain_case{{"FailedWaitStops"}, {{'w', -1, false, false, 0}}, false},
    // A hangup or an error: ready, but not with input.
    drain_case{{"HangupStops"}, {{'w', 1, false, false, 0}}, false},
    // Ready, then nothing after all (standard input left non-blocking).
    drain_case{{"ReadThatWouldBlockIsWaitedForAgain"},
               {{'w', 1, false, true, 0},
                {'r', -1, false, true},
                {'w', 0, false, false, 0}}, false},
    // Ctrl-Z flushed the line that was ready, and its signal interrupts the
    // read that would wait for another.
    drain_case{{"InterruptedReadIsCutShort"},
               {{'w', 1, false, true, 0},
                {'r', -1, true, false}}, false, true},
    drain_case{{"FailedReadStops"}, {{'w', 1, false, true, 0},
                                     {'r', -1, false, false}}, false}),
    case_name());
// clang-format on

// Puts text into lines as a drain does, a read at a time.
void put(typed_text &lines, const std::string &text) {
  char *at = lines.room(text.size());
  ASSERT_NE(at, nullptr);
  text.copy(at, text.size());
  lines.added(text.size());
}

std::string take(typed_text &lines, std::size_t n) {
  std::string got(n, '\0');
  got.resize(
      lines.take(reinterpret_cast<unsigned char *>(&got[0]), got.size()));
  return got;
}

// A terminal for drain(): its pieces of typed text, handed over one a read,
// each ready at once; an empty piece is the end of the input (Ctrl-D).
struct fake_terminal {
  explicit fake_terminal(std::vector<std::string> p) : pieces(std::move(p)) {}

  std::vector<std::string> pieces;
  std::size_t next = 0;
  std::vector<int> waited_ms;

  drained drain_into(typed_text &kept) {
    return drain(
        kept,
        [&](int ms) {
          waited_ms.push_back(ms);
          bool ready = next < pieces.size();
          return drain_wait{ready ? 1 : 0, false, ready};
        },
        [&](char *at, std::size_t room) {
          const std::string &p = pieces[next++];
          EXPECT_LE(p.size(), room);
          p.copy(at, p.size());
          return drain_read{static_cast<long>(p.size()), false, false};
        });
  }
};

// Every piece is taken, in order, until the terminal is quiet; the first
// look does not wait, the others wait for the settle time.
TEST(Drain, TakesEveryPieceUntilTheTerminalIsQuiet) {
  fake_terminal t({"1\n", "alpha\n", "3\n"});
  typed_text kept;
  EXPECT_EQ(t.drain_into(kept), drained::done);
  EXPECT_EQ(take(kept, 64), "1\nalpha\n3\n");
  EXPECT_FALSE(kept.holds());
  EXPECT_EQ(t.waited_ms, std::vector<int>({0, settle, settle, settle}));
}

// The end of the input ends the drain: the line after it is left where it
// is, to the terminal.
TEST(Drain, StopsAtTheEndOfTheInput) {
  fake_terminal t({"3\n", "", "4\n"});
  typed_text kept;
  EXPECT_EQ(t.drain_into(kept), drained::done);
  EXPECT_EQ(t.next, 2u);
  EXPECT_EQ(take(kept, 64), "3\n");
  EXPECT_EQ(take(kept, 64), "");
}

// With no room for the next read, the drain stops before it reads: what
// was taken stays, and nothing is read that could not be kept.
TEST(Drain, WithNoMemoryStopsBeforeItReads) {
  fake_terminal t({"1\n", std::string(5000, 'a') + "\n"});
  typed_text kept;
  put(kept, std::string(console::sys::line_room, 'b')); // room for one read
  EXPECT_EQ(take(kept, console::sys::line_room).size(),
            console::sys::line_room);
  no_memory = true;
  drained result = t.drain_into(kept);
  no_memory = false;
  EXPECT_EQ(result, drained::no_memory);
  EXPECT_EQ(t.next, 1u);
  EXPECT_EQ(take(kept, 64), "1\n");
}

// Long enough for a terminal under load to hand over the next piece of a
// paste, short enough that no one typing sees it.
TEST(Drain, SettlesForATenthOfASecond) {
  EXPECT_GE(settle, 50);
  EXPECT_LE(settle, 200);
}

// Lines are read back in order, in pieces of any size, however many came
// and however the storage grew meanwhile; then the line reads find nothing.
TEST(TypedText, AreTakenInOrderWhateverTheirSize) {
  typed_text lines;
  EXPECT_FALSE(lines.holds());
  std::string all, got;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "1\nw" + std::to_string(i) + "\n";
    put(lines, line);
    all += line;
    if (i % 700 == 0)
      got += take(lines, 100); // some are read between the drains
  }
  put(lines, std::string(10000, 'x') + "\n");
  all += std::string(10000, 'x') + "\n";
  while (lines.holds())
    got += take(lines, 4096);
  EXPECT_EQ(got, all);
  EXPECT_EQ(take(lines, 10), "");
}

// The end of the input typed ahead comes after the lines before it, once.
TEST(TypedText, EndAfterThemIsTakenOnce) {
  typed_text lines;
  put(lines, "3\n");
  lines.ends();
  EXPECT_EQ(take(lines, 64), "3\n");
  ASSERT_TRUE(lines.holds());
  EXPECT_EQ(take(lines, 64), "");
  EXPECT_FALSE(lines.holds());
}

// With no memory for more, nothing is taken and what is kept stays as it
// was; once there is memory again, the lines go on.
TEST(TypedText, NoMemoryKeepsWhatWasTaken) {
  typed_text lines;
  put(lines, "1\nalpha\n");
  no_memory = true;
  char *at = lines.room(1 << 20);
  no_memory = false;
  EXPECT_EQ(at, nullptr);
  put(lines, "3\n");
  EXPECT_EQ(take(lines, 64), "1\nalpha\n3\n");
}

// A key's worth needs no memory: a key pressed at the wait after a push
// that found none is read and kept all the same; more than that is not.
TEST(TypedText, KeepsAKeyWithoutMemory) {
  typed_text keys;
  no_memory = true;
  const unsigned char up[] = "\x1b[1;5A";
  bool kept = keys.append(up, sizeof up - 1);
  char *more = keys.room(100);
  no_memory = false;
  EXPECT_TRUE(kept);
  EXPECT_EQ(more, nullptr);
  EXPECT_EQ(take(keys, 64), "\x1b[1;5A");
}

constexpr int gap = burst_gap_ms;

struct burst_case : named_case {
  std::vector<long> got;   // what each read returns, in turn
  std::vector<int> waited; // the time each read is given
  bool answered, typed_ahead;
};

class Burst : public ::testing::TestWithParam<burst_case> {};

// The burst that answers a wait: what is there at once, else what comes
// first, however long it takes; then every read that follows within the
// gap, until one comes up empty.
TEST_P(Burst, IsReadUntilTheTerminalPausesForTheGap) {
  const burst_case &c = GetParam();
  std::vector<int> waited;
  std::size_t next = 0;
  burst_read b = read_burst([&](int ms) {
    waited.push_back(ms);
    return next < c.got.size() ? c.got[next++] : -2; // -2: read too often
  });
  EXPECT_EQ(waited, c.waited);
  EXPECT_EQ(next, c.got.size());
  EXPECT_EQ(b.got, c.answered);
  EXPECT_EQ(b.typed_ahead, c.typed_ahead);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeyWait, Burst, ::testing::Values(
    burst_case{{"KeyPressedAtTheWait"}, {0, 1, 0}, {0, -1, gap}, true, false},
    burst_case{{"TypedAheadWithoutEnter"}, {2, 0}, {0, gap}, true, true},
    burst_case{{"PasteInManyReads"}, {0, 4096, 4096, 17, 0},
               {0, -1, gap, gap, gap}, true, false},
    burst_case{{"TypedAheadAndMoreWithinTheGap"}, {1, 3, 0}, {0, gap, gap},
               true, true},
    burst_case{{"TerminalGoneBeforeAKey"}, {0, -1}, {0, -1}, false, false},
    burst_case{{"TerminalGoneInTheBurst"}, {0, 5, -1}, {0, -1, gap}, true,
               false}),
    case_name());
// clang-format on

struct bytes_case : named_case {
  bool typed_input;
  std::size_t keys;
  bool typed_ahead, lines_taken;
  bool key_is_input, rest_is_input;
};

class BurstBytes : public ::testing::TestWithParam<bytes_case> {};

// Typed where the input is typed: a key alone is used up, Enter too;
// anything more is input whole, and so is what comes after a key; the rest of a
// paste that the wait took lines of is input, whatever its length. Anywhere
// else, every key is a key, for the waits that follow.
TEST_P(BurstBytes, AreInputOrKeys) {
  const bytes_case &c = GetParam();
  burst_bytes b =
      whose_burst(c.typed_input, c.keys, c.typed_ahead, c.lines_taken);
  EXPECT_EQ(b.key_is_input, c.key_is_input);
  EXPECT_EQ(b.rest_is_input, c.rest_is_input);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeyWait, BurstBytes, ::testing::Values(
    bytes_case{{"KeyAlone"}, true, 1, false, false, false, true},
    bytes_case{{"EnterAlone"}, true, 1, false, false, false, true},
    bytes_case{{"KeyTypedAheadAlone"}, true, 1, true, false, false, true},
    bytes_case{{"KeyAtTheWaitAfterLinesTaken"}, true, 1, false, true,
               false, true},
    bytes_case{{"RestOfAPasteCutInsideALine"}, true, 1, true, true,
               true, true},
    bytes_case{{"TwoKeys"}, true, 2, false, false, true, true},
    bytes_case{{"KeyBesideAScript"}, false, 1, false, false, false, false},
    bytes_case{{"TwoKeysBesideAScript"}, false, 2, false, false, false, false},
    bytes_case{{"PastedLineBesideAScript"}, false, 6, false, false,
               false, false},
    bytes_case{{"TypedAheadAfterTheEndOfTheInput"}, false, 1, true, true,
               false, false}),
    case_name());
// clang-format on

} // namespace
