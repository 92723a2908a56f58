// The key wait at the Windows console, over the console's input events:
// which of those queued when the wait begins belong to the line reads, or
// to the shell, what answers the wait (a key, or a burst of typing that is
// input, console_burst.h), and which events go back to the console once it
// is answered. Plain standard C++, so that a host test drives it by a
// table; console_windows.cpp reads and writes the events, times the burst
// and does what this says.
//
// Lines are never parsed here: the events of whole lines typed ahead, and
// of a burst that is input, go back to the console as they were typed, and
// the console's own line editing then edits and echoes them at the prompt
// that reads them, as if they were typed there.
#pragma once

#include <cstddef>

#include "console.h"
#include "console_burst.h"
#include "console_windows_text.h"

namespace console {
namespace sys {

// One console input event, as far as the key wait looks at it.
struct key_event {
  bool key = false; // a key event; the others are mouse, focus, menu, size
  bool down = false;
  unsigned short vk = 0; // its virtual-key code
  char16_t ch = 0;       // the character it types; 0 for none
  unsigned short repeat = 1;
};

// The virtual-key codes of the keys that only modify or lock others.
namespace vk {
constexpr unsigned short shift = 0x10, control = 0x11, menu = 0x12,
                         capital = 0x14, lwin = 0x5B, rwin = 0x5C,
                         numlock = 0x90, scroll = 0x91, lshift = 0xA0,
                         rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3,
                         lmenu = 0xA4, rmenu = 0xA5;
} // namespace vk

constexpr bool is_modifier(unsigned short code) {
  switch (code) {
  case vk::shift:
  case vk::control:
  case vk::menu:
  case vk::capital:
  case vk::lwin:
  case vk::rwin:
  case vk::numlock:
  case vk::scroll:
  case vk::lshift:
  case vk::rshift:
  case vk::lcontrol:
  case vk::rcontrol:
  case vk::lmenu:
  case vk::rmenu:
    return true;
  default:
    return false;
  }
}

// A key going down, other than one that only modifies or locks others: a
// key that a person pressed, and so one that answers a wait.
constexpr bool answers_wait(const key_event &e) {
  return e.key && e.down && !is_modifier(e.vk);
}

// Enter going down: where the console's line editing ends a line.
constexpr bool ends_line(const key_event &e) {
  return e.key && e.down && e.ch == u'\r';
}

// How many presses of its key an event stands for: the console counts a
// key held down as one event that repeats it; a count of 0 is still one.
constexpr unsigned short presses(const key_event &e) {
  return e.repeat == 0 ? 1 : e.repeat;
}

// A key's event, going down or up, is typing: a burst goes on while they
// come within burst_gap_ms of each other. Mouse, focus and size events come
// whenever the window is touched; they go with the burst they meet, but
// never keep it going.
constexpr bool extends_burst(const key_event &e) {
  return e.key;
}

// How many of the events that a wait gives back to the console, from their
// end, the line reads leave there for the next wait: those after the last
// Enter, when one comes before them, as a line read takes the console's
// input up to an Enter and no further. With no Enter among them, the next
// line read takes them all. at(i) is the i-th of the n events.
template <class At> std::size_t left_ahead(std::size_t n, At &&at) {
  for (std::size_t i = n; i > 0; --i)
    if (ends_line(at(i - 1)))
      return n - i;
  return 0;
}

// One key wait. The system shows it the events queued when the wait began
// (queued()). Whole lines among them are kept for the line reads; when they
// are no input of the program's, the wait leaves everything and does not
// wait (leaves_lines()). Then it offers the wait each event after the
// lines, queued or newly come, until the burst that answers the wait is
// over (arrives(), burst_over()); then each event of that burst, and any
// that come while the low half of a key's pair is awaited, to learn what
// becomes of it (take()). Events that come later still go back to the
// console after those it gives back.
class key_wait {
public:
  // typed_input: standard input is this console and has not ended, so
  // that what is typed here is the program's input (console_burst.h).
  // ahead: how many of the queued events, from the first, an earlier wait
  // gave back and the line reads left there (left_ahead()): with typed
  // input, input behind its last line, which stays the line reads' as the
  // lines do; else keys (keys_go_back()), an Enter among which is a key and
  // ends no line.
  explicit key_wait(bool typed_input, std::size_t ahead = 0)
      : typed_input_(typed_input), ahead_(ahead) {}

  // Notes one of the events that were queued when the wait began, in order.
  void queued(const key_event &e) {
    ++queued_;
    if (queued_ > ahead_ && ends_line(e))
      lines_end_ = queued_;
  }

  // How many of the queued events, from the first, are the line reads':
  // whole lines typed ahead, every event up to and with the last Enter, and
  // the input that an earlier wait left ahead. They go back to the console
  // as they are, so that they never answer the wait.
  std::size_t lines() const {
    if (!typed_input_)
      return 0;
    std::size_t left = ahead_ < queued_ ? ahead_ : queued_;
    return lines_end_ > left ? lines_end_ : left;
  }

  // Whole lines were typed ahead while standard input is not this console,
  // or after its end: they are the shell's, for it to read once the program
  // has ended. The wait gives every event back as it was and does not wait;
  // without a whole line, keys typed ahead are keys, one for each wait.
  bool leaves_lines() const { return !typed_input_ && lines_end_ > 0; }

  // Offers an event after the lines, in order, until the burst is over:
  // true when it is one of the burst's, held until the burst is over. The
  // burst begins with the first key pressed (answers_wait()); the events
  // before it answer nothing and are taken with the wait.
  bool arrives(const key_event &e) {
    bool after_lines = lines() > 0 && offered_++ < queued_ - lines();
    if (!answers_wait(e))
      return begun_;
    if (after_high_ && is_low_surrogate(e.ch)) {
      // The second half of a key outside the BMP: the same key.
      if (keys_ == 1)
        first_ = static_cast<int>(
            join_surrogates(static_cast<char16_t>(first_), e.ch));
      after_high_ = false;
      return true;
    }
    if (!begun_) {
      first_ = e.ch;
      after_lines_ = after_lines;
    }
    begun_ = true;
    after_high_ = is_high_surrogate(e.ch) && presses(e) == 1;
    ++keys_;
    return true;
  }

  // A key has come: the burst has begun, and goes on while more follow.
  bool in_burst() const { return begun_; }

  // The burst is over: what it is decides what the wait does with it.
  // Each key counts once, however many events it makes: going down and up,
  // the two halves of a pair, and the presses of a key held down, which
  // the console may count in one event as its repeat count.
  void burst_over() {
    use_ = use_of_burst(typed_input_, keys_, after_lines_);
    if (use_ == burst_use::input) {
      state_ = state::answered;
      key_ = first_;
    }
  }

  // The events given back after the lines are keys of this wait's burst,
  // for the waits that follow to take one key each: the burst was keys,
  // and standard input is not this console, so that they are no line of
  // the program's, nor of the shell's. (Where it is, they go to the line
  // reads like anything typed after the key.)
  bool keys_go_back() const { return !typed_input_ && use_ == burst_use::key; }

  // What becomes of an event: taken with the wait, or given back to the
  // console with repeat presses of its key (for a key event; any other
  // event goes back as it is).
  struct verdict {
    bool give_back = false;
    unsigned short repeat = 0;
  };

  // Decides an event of the burst, in order, and then any that come while
  // a low half is awaited (pairing()). A burst that is input goes back
  // whole, every press of it, for the line reads to edit and echo. A burst
  // of keys: its first key answers the wait with one press, and the rest
  // of its presses are given back. A key outside the BMP comes as two
  // presses, one for each half of its surrogate pair: the low half that
  // follows the high one is the same key, and the releases and other
  // events between them go with it; any other key ends the pair, and the
  // high half alone is the key. Before the key, events that answer nothing
  // are taken; after it, everything is given back.
  verdict take(const key_event &e) {
    switch (state_) {
    case state::waiting:
      if (!answers_wait(e))
        return {};
      key_ = e.ch;
      state_ = is_high_surrogate(e.ch) && presses(e) == 1 ? state::pairing
                                                          : state::answered;
      return rest(e);
    case state::pairing:
      if (!(e.key && e.down))
        return {};
      state_ = state::answered;
      if (!is_low_surrogate(e.ch))
        return {true, e.repeat};
      key_ =
          static_cast<int>(join_surrogates(static_cast<char16_t>(key_), e.ch));
      return rest(e);
    case state::answered:
      break;
    }
    return {true, e.repeat};
  }

  bool answered() const { return state_ == state::answered; }
  // The high half of a pair has answered: its low half may be on its way.
  bool pairing() const { return state_ == state::pairing; }
  // No low half came in time: the high half alone is the key.
  void no_low_half() {
    if (state_ == state::pairing)
      state_ = state::answered;
  }

  // The answering key's character code, as getch() returns it (for a burst
  // that is input, its first key's); no_key before it is answered.
  int key() const { return state_ == state::waiting ? no_key : key_; }

private:
  enum class state { waiting, pairing, answered };

  // The presses of e beyond the one that answered, given back.
  static verdict rest(const key_event &e) {
    unsigned short more = static_cast<unsigned short>(presses(e) - 1);
    return {more > 0, more};
  }

  bool typed_input_;
  std::size_t ahead_, queued_ = 0, lines_end_ = 0;
  // The burst: begun with its first key, whether that was queued right
  // behind the lines (the rest of their paste), how many keys, and whether
  // the last was the high half of a pair; and how many events were offered.
  bool begun_ = false, after_lines_ = false, after_high_ = false;
  std::size_t keys_ = 0, offered_ = 0;
  int first_ = no_key;
  burst_use use_ = burst_use::key;
  state state_ = state::waiting;
  int key_ = no_key;
};

} // namespace sys
} // namespace console
