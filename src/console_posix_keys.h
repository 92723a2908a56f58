// The keys of a terminal: which bytes one key press sends, so that a key
// wait takes all of them and leaves none for the next read, and the code
// that getch() returns for it. Plain standard C++, so that it is tested on
// every system.
#pragma once

#include <cstddef>
#include <cwchar>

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

// What a keyboard's charset says of the bytes of a key so far.
enum class bytes_are { whole, partial, none };

// The most bytes that a character of any charset takes.
constexpr std::size_t max_char_bytes = 8;

// The rest of a character that begins with lead, as the keyboard's charset
// decodes it: decode(bytes, n, code) says whether bytes[0..n) are a whole
// character (with its code), the start of one, or no character at all. A
// byte that cannot continue the character ends it early, and the key is
// its first byte. Returns the character's code.
template <class Next, class Decode>
int read_char(Next &next, int lead, Decode &decode) {
  unsigned char bytes[max_char_bytes] = {static_cast<unsigned char>(lead)};
  for (std::size_t have = 1;; ++have) {
    int code = lead;
    bytes_are found = decode(bytes, have, code);
    if (found == bytes_are::whole)
      return code;
    if (found == bytes_are::none || have == max_char_bytes)
      return lead;
    int c = next(key_rest_ms);
    if (c < 0)
      return lead;
    bytes[have] = static_cast<unsigned char>(c);
  }
}

} // namespace keys

// The charsets of a keyboard: one byte a character, UTF-8 by the program's
// own rules, and any other that the locale decodes.
struct single_byte_keys {
  keys::bytes_are operator()(const unsigned char *bytes, std::size_t,
                             int &code) const {
    code = bytes[0];
    return keys::bytes_are::whole;
  }
};

struct utf8_keys {
  keys::bytes_are operator()(const unsigned char *bytes, std::size_t n,
                             int &code) const {
    std::size_t want = utf8::sequence_length(bytes[0]);
    if (want == 0 || (n > 1 && !utf8::is_continuation(bytes[n - 1])))
      return keys::bytes_are::none;
    if (n < want)
      return keys::bytes_are::partial;
    char32_t cp = 0;
    if (utf8::decode(bytes, n, cp) != n)
      return keys::bytes_are::none;
    code = static_cast<int>(cp);
    return keys::bytes_are::whole;
  }
};

// A charset that the locale knows, of one or several bytes a character
// (EUC-JP, GB18030, Big5, ...), decoded as the locale decodes it.
struct locale_keys {
  keys::bytes_are operator()(const unsigned char *bytes, std::size_t n,
                             int &code) const {
    std::mbstate_t state{};
    wchar_t c = 0;
    std::size_t got =
        std::mbrtowc(&c, reinterpret_cast<const char *>(bytes), n, &state);
    if (got == static_cast<std::size_t>(-2))
      return keys::bytes_are::partial;
    if (got == static_cast<std::size_t>(-1))
      return keys::bytes_are::none;
    code = static_cast<int>(c);
    return keys::bytes_are::whole;
  }
};

// Reads the bytes of one key through next, and returns its code: the
// character it types, or no_char for one that types none. A key is one of:
// a control sequence (ESC [ or the 8-bit CSI, with parameters, as cursor
// and function keys send them, and the Linux console's ESC [ [ x), an SS3
// sequence (ESC O or the 8-bit SS3, with parameters for modified F1-F4;
// the 8-bit forms only where the charset does not make their byte the
// start of a character),
// any of those after an extra ESC (Alt with the key, in rxvt-style
// terminals), Alt with a character (ESC x, which types x), a lone Esc, or
// one character, of as many bytes as the keyboard's charset gives it
// (decode, as for read_char).
//
// next(ms) returns the next byte, waiting at most ms milliseconds (forever
// when negative), or -1 when none came in time or there is none to come.
// Returns no_key when the first byte never comes.
template <class Next, class Decode> int read_key(Next &&next, Decode &&decode) {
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
    // Unless the charset makes the byte the start of a longer character,
    // as the charsets of East Asia do.
    unsigned char byte = static_cast<unsigned char>(first);
    int ignored = 0;
    if (decode(&byte, 1, ignored) != bytes_are::partial) {
      read_sequence(next, next(key_rest_ms));
      return no_char;
    }
  }
  return read_char(next, c, decode);
}

} // namespace sys
} // namespace console
