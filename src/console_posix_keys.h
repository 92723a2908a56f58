// The keys of a terminal: which bytes one key press sends, so that a key
// wait takes all of them and leaves none for the next read, and the code
// that getch() returns for it. What a character is comes from the charset's
// rule (charset.h), which the listing and the cut of a word ask too. Plain
// C++, tested by tests/keys_test.cpp.
#pragma once

#include <cstddef>

#include "charset.h"
#include "console.h"

namespace console {
namespace sys {

// How long the rest of a key may take to arrive after its first byte, in
// milliseconds. Only a lone Esc, and a byte that promises more of a
// character than comes, ever wait this long.
constexpr int key_rest_ms = 100;

namespace keys {

constexpr int esc = 0x1B, csi = 0x9B, ss3 = 0x8F;

// The rest of a control sequence, from its first byte after ESC [, CSI,
// ESC O or SS3: parameter and intermediate bytes, then one final byte.
template <class Next> void read_sequence(Next &next, int c) {
  while (c >= 0x20 && c <= 0x3F)
    c = next(key_rest_ms);
}

// The rest of a character that begins with lead, as the charset's rule
// reads it: a byte that cannot continue the character ends it early, and
// the key is its first byte; that byte was typed after the key, and goes
// to keep. Returns the character's code.
template <class Next, class Keep>
int read_char(Next &next, Keep &keep, int lead, const charset::rule &text) {
  unsigned char bytes[charset::max_length] = {static_cast<unsigned char>(lead)};
  for (std::size_t have = 1;; ++have) {
    charset::found f = text.at(bytes, have);
    if (f.is == charset::what::text || f.is == charset::what::control)
      return static_cast<int>(f.code);
    if (f.is == charset::what::stray && have > 1)
      keep(bytes[have - 1]);
    if (f.is == charset::what::stray || have == charset::max_length)
      return lead;
    int c = next(key_rest_ms);
    if (c < 0)
      return lead;
    bytes[have] = static_cast<unsigned char>(c);
  }
}

// Whether byte, the first of a key, is the 8-bit form of a control that
// begins a sequence (CSI, SS3): where the charset makes it that control, or
// no character at all, but not where it is a character of its own (KOI8-R's
// 9B) or the start of one (the lead bytes of East Asia's charsets).
inline bool is_eight_bit_control(int byte, const charset::rule &text) {
  unsigned char b = static_cast<unsigned char>(byte);
  charset::found f = text.at(&b, 1);
  return f.is == charset::what::stray ||
         (f.is == charset::what::control && f.code == b);
}

} // namespace keys

// Reads the bytes of one key through next, and returns its code: the
// character it types, or no_char for one that types none. A key is one of:
// a control sequence (ESC [ or the 8-bit CSI, with parameters, as cursor
// and function keys send them, and the Linux console's ESC [ [ x), an SS3
// sequence (ESC O or the 8-bit SS3, with parameters for modified F1-F4;
// the 8-bit forms only where the charset takes their byte for that
// control), any of those after an extra ESC (Alt with the key, in
// rxvt-style terminals), Alt with a character (ESC x, which types x), a
// lone Esc, or one character, of as many bytes as the charset's rule gives
// it.
//
// next(ms) returns the next byte, waiting at most ms milliseconds (forever
// when negative), or -1 when none came in time or there is none to come.
// keep(byte) takes a byte that was read and is no part of the key: the one
// that cut a character short, typed after the key. Returns no_key when the
// first byte never comes.
template <class Next, class Keep>
int read_key(Next &&next, Keep &&keep, const charset::rule &text) {
  using namespace keys;
  int first = next(-1);
  if (first < 0)
    return no_key;
  int c = first;
  if (first == esc) {
    c = next(key_rest_ms);
    if (c == esc)
      c = next(key_rest_ms); // Alt with Esc, or with a sequence
    if (c < 0)
      return esc; // a lone Esc, or Alt with Esc
    if (c == '[') {
      c = next(key_rest_ms);
      if (c == '[')
        next(key_rest_ms);
      else
        read_sequence(next, c);
      return no_char;
    }
    if (c == 'O') {
      read_sequence(next, next(key_rest_ms));
      return no_char;
    }
    // Alt with a key, which may itself be a character of several bytes.
  } else if ((first == csi || first == ss3) &&
             is_eight_bit_control(first, text)) {
    read_sequence(next, next(key_rest_ms));
    return no_char;
  }
  return read_char(next, keep, c, text);
}

} // namespace sys
} // namespace console
