// What the bytes and keys that DOS gives the program are: the rules for a
// line typed at the console and for a file's bytes, and how the key wait
// takes the key at the head of the BIOS's keyboard buffer. Plain standard
// C++: the system file reads and waits, and these rules say what it got.
#pragma once

#include <cstddef>

#include "console_ctrl_z.h"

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
//   text (console_ctrl_z.h, with the CR as what ends a line);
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
    for (std::size_t i = 0; i < n && !ended(); ++i) {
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
      if (ctrl_z_.ends(c))
        break;
      buf[kept++] = c == '\r' ? '\n' : c;
    }
    return kept;
  }

  // The read ended inside a key: its first code, 00h, was the read's last
  // byte, and its second is still DOS's (as DOSBox's console keeps it when
  // the key fills the read). Until it is taken, it would answer a key wait
  // as if a key had been pressed. The system takes it at once, where DOS
  // says it holds a code (the key 0000h is one code alone, and leaves
  // none), and then says so here: the next read's first byte is text.
  bool inside_key() const { return scan_code_; }
  void key_taken() { scan_code_ = false; }

  // Standard input is the keyboard.
  bool console() const { return console_; }

  // The input has ended at the console: nothing more is to be read.
  bool ended() const { return ctrl_z_.ended(); }

private:
  bool console_;
  bool after_cr_ = false, scan_code_ = false;
  ctrl_z_at_line_start<'\r'> ctrl_z_;
};

// A key as the BIOS keeps it: its scan code in the high byte, its
// character code in the low one.
struct bios_key {
  unsigned short code;

  unsigned char scan() const { return code >> 8; }
  unsigned char character() const { return code & 0xFF; }
  // A key that types no character but has a scan code: the BIOS gives it
  // with 00h, or with E0h for the enhanced keyboard's own keys, below the
  // scan code, and DOS's console input as 00h and then the scan code.
  bool is_pair() const {
    return (character() == 0x00 || character() == 0xE0) && scan() != 0;
  }
  // What getch() returns for it: no_char (0) for a key that types no
  // character, 0000h (what the BIOS leaves for Ctrl-Break) among them.
  int getch_value() const { return is_pair() ? 0 : character(); }

  // A key that only the enhanced keyboard makes, as its service (INT 16h
  // function 10h or 11h) shows it: the old service (00h and 01h) throws
  // such keys away, and DOS's console reads the keyboard through the old
  // one where its BIOS is older than EGA's (in DOSBox: machine=cga,
  // hercules, tandy, pcjr), in DOS 3.x, and with SWITCHES=/K. They are
  // the keys whose scan code is above 84h (F11, F12, Ctrl and Alt with
  // the arrows, Ins, Del and Tab, Alt with the keypad's Enter: all of them
  // bar E0h, which the keypad's Enter and slash have and which the old
  // service gives as the main keys'), and the Alt keys that the BIOS marks
  // with F0h in its buffer and shows here with 00h: Alt with Esc,
  // Backspace, [ ] ; ' ` \ , . / and the keypad's * - +, and the keypad's
  // 5 alone.
  bool enhanced_only() const {
    if (scan() == 0xE0)
      return false;
    if (scan() > 0x84)
      return true;
    if (character() != 0x00)
      return false;
    switch (scan()) {
    case 0x01: // Esc
    case 0x0E: // Backspace
    case 0x1A: // [
    case 0x1B: // ]
    case 0x27: // ;
    case 0x28: // '
    case 0x29: // `
    case 0x2B: // backslash
    case 0x33: // ,
    case 0x34: // .
    case 0x35: // /
    case 0x37: // the keypad's *
    case 0x4A: // the keypad's -
    case 0x4C: // the keypad's 5
    case 0x4E: // the keypad's +
      return true;
    default:
      return false;
    }
  }
};

// How the key wait at the console takes the key at the head of the BIOS's
// buffer, which it has waited for there (looking, not taking): through
// DOS's console input (function 07h), as one code or as two, 00h and the
// scan code; or from the BIOS itself, through the enhanced keyboard's
// service, for a key that DOS's console may throw away (enhanced_only(),
// above) and then wait on for the next key. Either way one key answers
// one wait, and what getch() returns is the same.
enum class key_path { dos_one_code, dos_two_codes, bios };

inline key_path path_of(bios_key ahead, bool enhanced_keyboard) {
  if (enhanced_keyboard && ahead.enhanced_only())
    return key_path::bios;
  return ahead.is_pair() ? key_path::dos_two_codes : key_path::dos_one_code;
}

// Keys typed before the program started that DOSBox's console would lose:
// whenever it is asked whether a key is ready, as the device query (IOCTL
// 4400h) on a handle that is the console asks, it throws away a key 0000h
// (what the BIOS leaves for Ctrl-Break) at the head of the BIOS's buffer.
// So, before those queries, such keys are taken out of the buffer and
// held. With standard input from a file they are the keyboard's first
// keys, and answer the first waits, one each, ahead of every key typed
// after them. At the console, a key typed before the first line comes into
// that line and is dropped from it, as every key is: so are these. (With
// standard output not the screen there is no wait, and they are not put
// back either: a program run after this one finds the buffer without
// them.)
class keys_before_start {
public:
  static bool at_risk(bios_key head) { return head.code == 0x0000; }
  void take(bios_key) { ++held_; }
  void input_is_console(bool console) {
    if (console)
      held_ = 0;
  }
  // True, once for each held key, while one is left to answer a wait.
  bool answers_wait() {
    if (held_ == 0)
      return false;
    --held_;
    return true;
  }

private:
  unsigned char held_ = 0;
};

} // namespace sys
} // namespace console
