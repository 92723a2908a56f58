// UTF-8, as the program reads and converts it: which bytes begin a
// character and how long it is, which bytes may follow, and the conversions
// to and from code points. Every part of the program that looks inside
// UTF-8 text asks here (the rule of a UTF-8 terminal's text in charset.h,
// which needs no locale, and the Windows console's converters), so that all
// of them give the same answer for every byte. Plain standard C++, tested
// by the host build's tests (tests/utf8_test.cpp): the Windows and DOS
// builds compile the same code, but its test runs on the host only.
#pragma once

#include <cstddef>

namespace utf8 {

// The second and later bytes of a character are 10xxxxxx.
constexpr bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// How many bytes the character has that c begins: 1 for ASCII (00-7F), 2 for
// C2-DF, 3 for E0-EF, 4 for F0-F4. 0 for a byte that begins no character:
// a continuation byte (80-BF), and C0, C1 and F5-FF, which appear in no
// well-formed text at all.
constexpr std::size_t sequence_length(unsigned char c) {
  return c < 0x80   ? 1
         : c < 0xC2 ? 0
         : c < 0xE0 ? 2
         : c < 0xF0 ? 3
         : c < 0xF5 ? 4
                    : 0;
}

// Whether c may be the second byte of a character that begins with lead:
// a continuation byte, in the narrower range that some leads allow so as
// to rule out overlong forms (E0, F0), surrogates (ED) and code points past
// U+10FFFF (F4).
constexpr bool second_byte_fits(unsigned char lead, unsigned char c) {
  if (!is_continuation(c))
    return false;
  switch (lead) {
  case 0xE0:
    return c >= 0xA0;
  case 0xED:
    return c <= 0x9F;
  case 0xF0:
    return c >= 0x90;
  case 0xF4:
    return c <= 0x8F;
  default:
    return true;
  }
}

// The well-formed character at the start of p[0..n): returns its length in
// bytes, with its code point in cp; 0 when the bytes there are not one (a
// byte that begins no character, a character cut short by n or by a byte
// that cannot continue it).
inline std::size_t decode(const unsigned char *p, std::size_t n, char32_t &cp) {
  if (n == 0)
    return 0;
  std::size_t len = sequence_length(p[0]);
  if (len == 0 || len > n)
    return 0;
  if (len == 1) {
    cp = p[0];
    return 1;
  }
  if (!second_byte_fits(p[0], p[1]))
    return 0;
  char32_t value = p[0] & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (!is_continuation(p[i]))
      return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  cp = value;
  return len;
}

// The most bytes that encode() writes.
constexpr std::size_t max_length = 4;

// Writes code point cp (at most U+10FFFF) as UTF-8 into out, which holds
// max_length bytes; returns the number of bytes written.
inline std::size_t encode(char32_t cp, char *out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

} // namespace utf8
