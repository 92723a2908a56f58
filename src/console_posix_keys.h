// The keys of a terminal: which bytes one key press sends, so that a key
// wait takes all of them and leaves none for the next read, and the code
// that getch() returns for it. Plain standard C++, so that it is tested on
// every system.
#pragma once

#include <cstddef>

#include "console.h"
#include "utf8.h"

namespace console {
namespace sys {

// How long the rest of a key may take to arrive after its first byte, in
// milliseconds. Only a lone Esc, and a byte that promises more of a UTF-8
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

// The rest of a character that begins with lead: as many continuation bytes
// as lead promises, where the keyboard sends UTF-8; a byte that is not one
// ends the character early. Returns the character's code.
template <class Next> int read_char(Next &next, int lead, bool utf8) {
  if (!utf8)
    return lead; // one byte, one character
  unsigned char bytes[utf8::max_length] = {static_cast<unsigned char>(lead)};
  std::size_t want = utf8::sequence_length(bytes[0]), have = 1;
  for (; have < want; ++have) {
    int c = next(key_rest_ms);
    if (c < 0 || !utf8::is_continuation(static_cast<unsigned char>(c)))
      return lead;
    bytes[have] = static_cast<unsigned char>(c);
  }
  char32_t cp = 0;
  return utf8::decode(bytes, have, cp) == have ? static_cast<int>(cp) : lead;
}

} // namespace keys

// Reads the bytes of one key through next, and returns its code: the
// character it types, or no_char for one that types none. A key is one of:
// a control sequence (ESC [ or the 8-bit CSI, with parameters, as cursor
// and function keys send them, and the Linux console's ESC [ [ x), an SS3
// sequence (ESC O or the 8-bit SS3, with parameters for modified F1-F4),
// any of those after an extra ESC (Alt with the key, in rxvt-style
// terminals), Alt with a character (ESC x, which types x), a lone Esc, or
// one character, of several bytes where the keyboard sends UTF-8 (utf8).
//
// next(ms) returns the next byte, waiting at most ms milliseconds (forever
// when negative), or -1 when none came in time or there is none to come.
// Returns no_key when the first byte never comes.
template <class Next> int read_key(Next &&next, bool utf8) {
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
  } else if (first == csi || first == ss3) {
    read_sequence(next, next(key_rest_ms));
    return no_char;
  }
  return read_char(next, c, utf8);
}

} // namespace sys
} // namespace console
