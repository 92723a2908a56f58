// What a burst of input that arrives at a key wait is: the bytes (at a
// terminal) or the console's key events (on Windows) that come together
// once the wait has begun. No person presses a key and then a whole line
// within a few milliseconds, so a burst of several keys is a paste, or a piece
// of one, however it was cut on its way; a key pressed alone comes alone. Each
// system counts the keys of what it reads its own way and asks here what the
// burst is. Plain C++, tested by a table.
#pragma once

#include <cstddef>

namespace console {
namespace sys {

// How long the bytes or events of one burst may take to follow each other:
// what comes within this after the last of them is still part of it. A
// person's next key, even held down to repeat, takes longer.
constexpr int burst_gap_ms = 10;

// What a key wait does with the burst that answers it.
enum class burst_use {
  // Its first key answers the wait and is used up. Where keys are only
  // keys, each key after it answers one of the waits that follow.
  key,
  // It answers the wait, and the whole of it, its first key included, is
  // the program's input, for the line reads that follow.
  input,
};

// typed_input: the wait reads its keys from standard input, and the input
// has not ended, so that what is typed there is the program's input. Where
// it is not (a script comes through a pipe, or the input has ended), keys
// stay keys, one for each wait. keys: how many keys the burst holds, a key
// of several bytes or events counting once. after_lines: the burst was
// there as the wait began, right behind whole lines typed ahead that the
// wait took, and so is the rest of their paste, cut inside a line, however
// short. A key alone is a key, Enter as much as any other: an empty line
// is nothing to lose, and kept, it would move the next prompt's cursor on
// a console that echoes what the line reads take.
constexpr burst_use use_of_burst(bool typed_input, std::size_t keys,
                                 bool after_lines) {
  return typed_input && (keys > 1 || after_lines) ? burst_use::input
                                                  : burst_use::key;
}

} // namespace sys
} // namespace console
