// Text at the Windows console, which reads and writes UTF-16 while the
// program keeps UTF-8: the converters that console_windows.cpp uses, and
// the joining of a key's surrogate halves. Plain standard C++, tested by
// the host build's tests (tests/windows_text_test.cpp): the Windows build
// compiles the same code, but its test runs on the host only.
#pragma once

#include <cstddef>

#include "console_ctrl_z.h"
#include "utf8.h"

namespace console {
namespace sys {

constexpr bool is_high_surrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool is_low_surrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
constexpr char32_t join_surrogates(char16_t high, char16_t low) {
  return 0x10000 + ((high - 0xD800u) << 10) + (low - 0xDC00u);
}

// Typed lines, as ReadConsoleW hands them over, to UTF-8. A surrogate pair
// split between two reads is joined; a lone surrogate becomes U+FFFD. Ctrl-Z
// at the start of a line is the end of the input.
class line_decoder {
public:
  // The most bytes that decode() can make of n units.
  static constexpr std::size_t max_bytes(std::size_t n) { return 3 * n + 3; }

  // Converts in[0..n) into out, which holds max_bytes(n); returns the number
  // of bytes made. Once the input has ended, ended() is true and the rest is
  // dropped.
  std::size_t decode(const char16_t *in, std::size_t n, char *out) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n && !ended(); ++i) {
      char16_t u = in[i];
      if (high_ != 0) {
        char16_t high = high_;
        high_ = 0;
        if (is_low_surrogate(u)) {
          len += utf8::encode(join_surrogates(high, u), out + len);
          continue;
        }
        len += utf8::encode(0xFFFD, out + len);
      }
      if (ctrl_z_.ends(u))
        break;
      if (is_high_surrogate(u))
        high_ = u;
      else
        len += utf8::encode(is_low_surrogate(u) ? 0xFFFD : u, out + len);
    }
    return len;
  }

  bool ended() const { return ctrl_z_.ended(); }

private:
  char16_t high_ = 0; // a high surrogate whose low half is still to come
  ctrl_z_rule ctrl_z_;
};

// Output, in UTF-8 as the program writes it, to UTF-16 for WriteConsoleW. A
// character cut between two writes is kept until the rest of it comes; a
// byte that is no part of a well-formed character becomes U+FFFD.
class text_encoder {
public:
  // The most units that encode() can make of n bytes.
  static constexpr std::size_t max_units(std::size_t n) { return n + 4; }

  // Converts in[0..n) into out, which holds max_units(n); returns the
  // number of units made.
  std::size_t encode(const char *in, std::size_t n, char16_t *out) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n; ++i)
      len += take(static_cast<unsigned char>(in[i]), out + len);
    return len;
  }

  // The text has ended where it stands: a character cut short at its end
  // will never be completed, and becomes U+FFFD in out, which holds
  // max_units(0). Returns the number of units made.
  std::size_t finish(char16_t *out) {
    if (have_ == 0)
      return 0;
    have_ = 0;
    out[0] = 0xFFFD;
    return 1;
  }

private:
  std::size_t take(unsigned char c, char16_t *out) {
    std::size_t len = 0;
    if (have_ > 0) {
      bool fits = have_ == 1 ? utf8::second_byte_fits(bytes_[0], c)
                             : utf8::is_continuation(c);
      if (fits) {
        bytes_[have_++] = c;
        if (have_ < utf8::sequence_length(bytes_[0]))
          return 0;
        char32_t cp = 0;
        utf8::decode(bytes_, have_, cp);
        have_ = 0;
        return emit(cp, out);
      }
      have_ = 0;
      out[len++] = 0xFFFD; // the character was cut short
    }
    std::size_t need = utf8::sequence_length(c);
    if (need == 1)
      return len + emit(c, out + len);
    if (need == 0) {
      out[len++] = 0xFFFD;
      return len;
    }
    bytes_[have_++] = c;
    return len;
  }

  static std::size_t emit(char32_t cp, char16_t *out) {
    if (cp < 0x10000) {
      out[0] = static_cast<char16_t>(cp);
      return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
  }

  unsigned char bytes_[utf8::max_length] = {};
  std::size_t have_ = 0; // bytes of a character still to be completed
};

} // namespace sys
} // namespace console
