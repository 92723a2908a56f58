// Text at the Windows console, which reads and writes UTF-16 while the
// program keeps UTF-8: the two converters that console_windows.cpp uses.
// Plain standard C++, so that they are tested on every system.
#pragma once

#include <cstddef>

namespace console {
namespace sys {

// Typed lines, as ReadConsoleW hands them over, to UTF-8. A surrogate pair
// split between two reads is joined; a lone surrogate becomes U+FFFD. Ctrl-Z
// at the start of a line is the end of the input, as at any Windows console.
class line_decoder {
public:
  // The most bytes that decode() can make of n units.
  static constexpr std::size_t max_bytes(std::size_t n) { return 3 * n + 3; }

  // Converts in[0..n) into out, which holds max_bytes(n); returns the number
  // of bytes made. Once the input has ended, ended() is true and the rest is
  // dropped.
  std::size_t decode(const char16_t *in, std::size_t n, char *out) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n && !ended_; ++i) {
      char16_t u = in[i];
      if (high_ != 0) {
        char16_t high = high_;
        high_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
          len += put(0x10000 + ((high - 0xD800u) << 10) + (u - 0xDC00u),
                     out + len);
          continue;
        }
        len += put(0xFFFD, out + len);
      }
      if (u == 0x1A && line_start_) {
        ended_ = true;
        break;
      }
      line_start_ = u == '\n';
      if (u >= 0xD800 && u <= 0xDBFF)
        high_ = u;
      else
        len += put(u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u, out + len);
    }
    return len;
  }

  bool ended() const { return ended_; }

private:
  static std::size_t put(unsigned cp, char *out) {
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

  char16_t high_ = 0; // a high surrogate whose low half is still to come
  bool line_start_ = true, ended_ = false;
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

private:
  std::size_t take(unsigned char c, char16_t *out) {
    std::size_t len = 0;
    if (need_ > 0) {
      bool fits = (c & 0xC0) == 0x80 && (have_ != 1 || second_ok(c));
      if (fits) {
        cp_ = cp_ << 6 | (c & 0x3F);
        ++have_;
        if (--need_ == 0)
          return emit(cp_, out);
        return 0;
      }
      need_ = 0;
      out[len++] = 0xFFFD; // the character was cut short
    }
    if (c < 0x80)
      return len + emit(c, out + len);
    if (c >= 0xC2 && c <= 0xF4) {
      lead_ = c;
      need_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      cp_ = c & (0x3F >> need_);
      have_ = 1;
      return len;
    }
    out[len++] = 0xFFFD;
    return len;
  }

  // The second byte's range that rules out overlong forms, surrogates and
  // code points past U+10FFFF.
  bool second_ok(unsigned char c) const {
    switch (lead_) {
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

  static std::size_t emit(unsigned cp, char16_t *out) {
    if (cp < 0x10000) {
      out[0] = static_cast<char16_t>(cp);
      return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
  }

  unsigned cp_ = 0;
  unsigned char lead_ = 0;
  int need_ = 0, have_ = 0;
};

} // namespace sys
} // namespace console
