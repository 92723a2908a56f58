// What a character is in the text of the screen: the one rule that the key
// reader, the listing and the cut of a long word all ask, so that they agree
// on every byte. A charset's rule says what the bytes at a place are: a
// character, which is written as stored; a control character, which is
// shown in a visible form; the start of a character that the bytes end
// too soon; or a byte that begins no character at all, shown in its visible
// form too. Plain C++ on the C library's locale functions, so that it is
// tested as it is; the system side says which rule its text follows.
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "utf8.h"

namespace charset {

// The most bytes that a character of any charset takes.
constexpr std::size_t max_length = 8;

// What the bytes at the start of some text are.
enum class what : unsigned char {
  text,    // a character that is not a control
  control, // a control character
  partial, // the start of a character, cut short by the end of the bytes
  stray,   // the first byte begins no character
};

struct found {
  what is;
  std::size_t length; // of the character, in bytes; 1 for a stray byte
  char32_t code;      // the character's code
};

// The codes that a terminal acts on: C0, DEL and C1.
constexpr bool acts(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The rules of the charsets, one for each kind of text. Each reads the
// character at the start of p[0..n), n at least 1.

// UTF-8, by the program's own decoder: it needs no locale, so that a UTF-8
// locale that is named but not installed is read as one, and so that
// Windows, whose text is UTF-8, reads it the same way.
inline found read_utf8(const unsigned char *p, std::size_t n) {
  std::size_t want = utf8::sequence_length(p[0]);
  if (want == 0)
    return {what::stray, 1, p[0]};
  for (std::size_t i = 1; i < want && i < n; ++i)
    if (i == 1 ? !utf8::second_byte_fits(p[0], p[1])
               : !utf8::is_continuation(p[i]))
      return {what::stray, 1, p[0]};
  if (n < want)
    return {what::partial, n, p[0]};
  char32_t cp = 0;
  utf8::decode(p, want, cp);
  return {acts(cp) ? what::control : what::text, want, cp};
}

// The charset of the locale that is loaded, as the C library reads it (for
// EUC-JP, Shift-JIS, GB18030, Big5, KOI8-R, ISO 8859): a control is what the
// library calls one, with C1 wherever the charset has it.
inline found read_locale(const unsigned char *p, std::size_t n) {
  std::mbstate_t state{};
  wchar_t c = 0;
  std::size_t got =
      std::mbrtowc(&c, reinterpret_cast<const char *>(p), n, &state);
  if (got == static_cast<std::size_t>(-2))
    return {what::partial, n, p[0]};
  if (got == static_cast<std::size_t>(-1))
    return {what::stray, 1, p[0]};
  char32_t code = static_cast<char32_t>(c);
  bool control = acts(code) || std::iswcntrl(static_cast<wint_t>(c));
  return {control ? what::control : what::text, got == 0 ? 1 : got, code};
}

// One byte a character, as an 8-bit terminal takes its bytes: 80-9F are
// the C1 controls, every byte from A0 up a character of whatever charset
// the terminal shows. For the C locale, whose ASCII says nothing of the
// bytes past 7F.
inline found read_eight_bit(const unsigned char *p, std::size_t) {
  return {acts(p[0]) ? what::control : what::text, 1, p[0]};
}

// One byte a character where only C0 controls act, as on the DOS screen,
// which shows DEL and every byte past it as a character of its code page.
inline found read_c0_only(const unsigned char *p, std::size_t) {
  return {p[0] < 0x20 ? what::control : what::text, 1, p[0]};
}

// A charset's rule, as the system side chose it at setup.
class rule {
public:
  using reader = found (*)(const unsigned char *p, std::size_t n);

  constexpr explicit rule(reader read, bool strays_visible = true)
      : read_(read), strays_visible_(strays_visible) {}

  static constexpr rule utf8() { return rule(read_utf8); }
  static constexpr rule locale() { return rule(read_locale); }
  static constexpr rule eight_bit() { return rule(read_eight_bit); }
  static constexpr rule c0_only() { return rule(read_c0_only); }
  // UTF-8 that the system converts before its screen sees it (the Windows
  // console, which takes UTF-16): a byte that begins no character goes to
  // the converter as it stands, and the screen shows U+FFFD for it; only
  // the bytes 80-9F, which an 8-bit screen would act on, are still shown in
  // their visible form.
  static constexpr rule converted_utf8() { return rule(read_utf8, false); }

  friend constexpr bool operator==(rule a, rule b) {
    return a.read_ == b.read_ && a.strays_visible_ == b.strays_visible_;
  }

  // Whether a byte that begins no character, or a character cut short by
  // the end of the text, is shown in its visible form, or goes to the
  // screen as it stands (but for 80-9F).
  bool strays_visible() const { return strays_visible_; }

  // The character at the start of p[0..n), n at least 1.
  found at(const unsigned char *p, std::size_t n) const { return read_(p, n); }

  // Where a word kept to word[0..len) must end so that it never ends in half
  // a character: past[0..n) are the word's bytes after the kept ones, up to
  // max_length - 1 of them, fewer where the word ends first. The kept bytes
  // end at the start of their last character when that character is cut:
  // when its bytes, those past the cut among them, make a whole character.
  // Bytes that begin no character are whole as they are, and so are the
  // bytes of a sequence that, judged up to its own end, is no character (a
  // lead byte and what follows it that cannot continue it, or a character
  // that the word's end cuts short): keeping them splits nothing. Else at
  // len.
  std::size_t whole_prefix(const char *word, std::size_t len,
                           const unsigned char *past, std::size_t n) const {
    const unsigned char *w = reinterpret_cast<const unsigned char *>(word);
    // Inside a character of two bytes or more, every charset has a byte of
    // 80 or more on one side or the other: the common cut needs no look.
    if (len == 0 || n == 0 || (w[len - 1] < 0x80 && past[0] < 0x80))
      return len;
    return cut_inside(w, len, past, n);
  }

private:
  // The rest of whole_prefix(), out of line and cold: few words need it,
  // and inlined where a word is read, its looks would cost every word the
  // registers that they need. A charset other than UTF-8 cannot be read
  // backwards, so the characters are found from the start of the word.
  [[gnu::noinline, gnu::cold]] std::size_t cut_inside(const unsigned char *w,
                                                      std::size_t len,
                                                      const unsigned char *past,
                                                      std::size_t n) const {
    std::size_t start = 0;
    for (;;) {
      if (start == len)
        return len; // the last character is whole
      found f = at(w + start, len - start);
      if (f.is == what::partial)
        break;
      start += f.is == what::stray ? 1 : f.length;
    }
    std::size_t have = len - start;
    if (have >= max_length)
      return start;
    unsigned char bytes[max_length];
    std::memcpy(bytes, w + start, have);
    std::size_t more = n < max_length - have ? n : max_length - have;
    std::memcpy(bytes + have, past, more);
    found f = at(bytes, have + more);
    bool whole = f.is == what::text || f.is == what::control;
    return whole ? start : len;
  }

  reader read_;
  bool strays_visible_;
};

// The visible form of byte b, as cat -v writes it: ^X for a C0 control, ^?
// for DEL, and M- before the form of the low seven bits for a byte of 80 or
// more (M-^[ for the C1 control CSI, M-) for A9); any other byte as it is.
// Returns its length, at most 4.
inline std::size_t visible_byte(unsigned char b, char *out) {
  std::size_t n = 0;
  if (b >= 0x80) {
    out[n++] = 'M';
    out[n++] = '-';
    b &= 0x7F;
  }
  if (b < 0x20 || b == 0x7F) {
    out[n++] = '^';
    out[n++] = static_cast<char>(b ^ 0x40);
  } else {
    out[n++] = static_cast<char>(b);
  }
  return n;
}

// Writes text, up to its NUL, through put(p, n) as the screen must get it:
// every character as stored, a control character in a visible form (a C0 or
// C1 control, of whatever bytes, as the byte of its code: ^[ for ESC, M-^[
// for CSI; any other by its bytes), and a byte that begins no character in
// its visible form too (unless the system converts it), so that text can
// never act on the screen.
template <class Put>
void write_visibly(const rule &r, const char *text, Put &&put) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *run = p; // what is written as stored, from here to p
  for (;;) {
    // Printable ASCII is a character of every charset: the common text
    // is scanned without a look.
    while (*p >= 0x20 && *p < 0x7F)
      ++p;
    if (*p == '\0')
      break;
    std::size_t n = 1;
    while (n < max_length && p[n] != '\0')
      ++n;
    found f = r.at(p, n);
    if (f.is == what::text) {
      p += f.length;
      continue;
    }
    if (f.is != what::control && !r.strays_visible() && !acts(*p)) {
      ++p;
      continue;
    }
    put(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
    char form[4 * max_length];
    std::size_t m = 0, len = f.is == what::control ? f.length : 1;
    if (f.is == what::control && f.code <= 0x9F)
      m = visible_byte(static_cast<unsigned char>(f.code), form);
    else
      for (std::size_t i = 0; i < len; ++i)
        m += visible_byte(p[i], form + m);
    put(form, m);
    p += len;
    run = p;
  }
  put(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
}

// Whether a locale's name names UTF-8 as its charset, in any case.
inline bool names_utf8(const char *name) {
  auto at = [](const char *p, const char *word) {
    for (; *word != '\0'; ++p, ++word)
      if (*p == '\0' || (*p | 0x20) != *word)
        return false;
    return true;
  };
  for (const char *p = name; *p != '\0'; ++p)
    if (at(p, "utf-8") || at(p, "utf8"))
      return true;
  return false;
}

// Whether the locale that is loaded gives no byte from 80 to FF a character
// of its own, as ASCII, the C locale's charset, does.
inline bool locale_is_ascii() {
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    unsigned char byte = static_cast<unsigned char>(b);
    if (read_locale(&byte, 1).is != what::stray)
      return false;
  }
  return true;
}

// The rule of a terminal's text, by its locale. codeset is the charset of
// the locale that was loaded, and ascii says whether it is ASCII; null when
// the locale that the environment names is not installed, and name is then
// that name (null when none is set). UTF-8 is read by the program's own
// decoder, named or installed. ASCII knows no byte past 7F, so the bytes a
// user has always seen as stored stay so: the terminal is taken for an
// 8-bit one, whose C1 controls are the only bytes there to keep from it.
inline rule for_terminal(const char *codeset, bool ascii, const char *name) {
  if (codeset == nullptr)
    return name != nullptr && names_utf8(name) ? rule::utf8()
                                               : rule::eight_bit();
  if (std::strcmp(codeset, "UTF-8") == 0)
    return rule::utf8();
  return ascii ? rule::eight_bit() : rule::locale();
}

} // namespace charset
