// What the bytes and keys that DOS gives the program are: the rules for a
// line typed at the console and for a file's bytes, and how many codes a
// key comes as through DOS's console input. Plain standard C++: the system
// file reads and waits, and these rules say what it got.
#pragma once

#include <cstddef>

namespace console {
namespace sys {

// Standard input as DOS gives it. From a file, every byte is text as it
// stands: CR, LF and Ctrl-Z too. At the console, DOS gives typed lines,
// each ended by its CR and a LF that DOS adds after it (left out when the
// line fills the read):
// - a line ends at its CR only, which reads as the line feed that ends a
//   line everywhere else; DOS's LF after it is dropped;
// - a Ctrl-J typed inside the line is a line feed like any other (it
//   ends a word), and ends no line;
// - Ctrl-Z at the start of a line ends the input; anywhere else it is
//   text;
// - a key that types no character (an arrow, a function key) comes into
//   the line as 00h and its scan code: such a pair is a key, not text,
//   and is dropped, at the start of a line as anywhere. (E0h is a
//   character of the code page: DOS's console gives the enhanced
//   keyboard's own keys as 00h pairs too.)
class dos_input {
public:
  explicit dos_input(bool console) : console_(console) {}

  // Takes the n bytes that a read gave, in place: returns how many of
  // them are text, now at buf's start.
  std::size_t take(unsigned char *buf, std::size_t n) {
    if (!console_)
      return n;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n && !ended_; ++i) {
      unsigned char c = buf[i];
      if (scan_code_) {
        scan_code_ = false;
        continue;
      }
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == 0x00) {
        scan_code_ = true; // the key's second code comes next
        continue;
      }
      if (c == 0x1A && line_start_) {
        ended_ = true;
        break;
      }
      line_start_ = c == '\r';
      buf[kept++] = c == '\r' ? '\n' : c;
    }
    return kept;
  }

  // The input has ended at the console: nothing more is to be read.
  bool ended() const { return ended_; }

private:
  bool console_;
  bool line_start_ = true, after_cr_ = false, scan_code_ = false;
  bool ended_ = false;
};

// A key as the BIOS keeps it: its scan code in the high byte, its
// character code in the low one.
struct bios_key {
  unsigned short code;

  unsigned char character() const { return code & 0xFF; }
  // A key that types no character but has a scan code: the BIOS gives it
  // with 00h, or with E0h for the enhanced keyboard's own keys, below the
  // scan code, and DOS's console input as 00h and then the scan code.
  bool is_pair() const {
    return (character() == 0x00 || character() == 0xE0) && code >> 8 != 0;
  }
  // What getch() returns for it: no_char (0) for a key that types no
  // character, 0000h (what the BIOS leaves for Ctrl-Break) among them.
  int getch_value() const { return is_pair() ? 0 : character(); }
};

// What the key wait does after DOS's console input (function 07h) gave the
// first code of a key, first. A key that types a character comes as its
// code alone. 00h is either the key 0000h, which comes alone, or the first
// of a pair, whose scan code DOS holds ready: which it is, the key at the
// head of the BIOS's buffer said before the wait took it (ahead). Where
// none was there, the key came during the wait, alone: a second code that
// DOS says waits is then the pair's.
enum class second_code { none, take, take_if_waiting };

inline second_code after_first_code(unsigned char first, bool key_ahead,
                                    bios_key ahead) {
  if (first != 0x00)
    return second_code::none;
  if (!key_ahead)
    return second_code::take_if_waiting;
  return ahead.is_pair() ? second_code::take : second_code::none;
}

} // namespace sys
} // namespace console
