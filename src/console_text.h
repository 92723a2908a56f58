// The program's own texts as its system writes them. Each literal is made,
// at compile time, into the bytes that go out: its line feeds as the
// system's line end, a CR before each where lines end with CR LF (DOS),
// and its length known, so that a text costs the output one copy and no
// count. The literal written in the source is the one text for every
// system; which line end is the system's comes from its build
// (STACKMENU_CRLF, 1 for CR LF, 0 for LF), and nothing else here depends on
// the system. Plain standard C++.
#pragma once

#include <cstddef>

#include "console.h"

namespace console {

// A text's bytes as they go out, without a terminating NUL.
template <std::size_t N> struct text {
  static_assert(N > 0, "a text of the program's own is never empty");
  char bytes[N];
};

// The length of the literal s once each of its line feeds is a line end
// (CR LF where crlf): its bytes but the NUL, and a CR for each line feed.
template <std::size_t N>
constexpr std::size_t written_length(const char (&s)[N], bool crlf) {
  std::size_t n = N - 1;
  for (std::size_t i = 0; crlf && i + 1 < N; ++i)
    n += s[i] == '\n';
  return n;
}

// The literal s as it goes out, M = written_length(s, crlf) bytes.
template <std::size_t M, std::size_t N>
constexpr text<M> written_form(const char (&s)[N], bool crlf) {
  text<M> t{};
  std::size_t j = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (crlf && s[i] == '\n')
      t.bytes[j++] = '\r';
    t.bytes[j++] = s[i];
  }
  return t;
}

template <std::size_t N> output &operator<<(output &out, const text<N> &t) {
  out.write(t.bytes, N);
  return out;
}
template <std::size_t N> screen &operator<<(screen &s, const text<N> &t) {
  s.write(t.bytes, N);
  return s;
}

} // namespace console

// The literal s, a string literal, as this system writes it: made once, at
// compile time, and kept with the program's constant data.
#define CONSOLE_TEXT(s)                                                        \
  ([]() -> const auto & {                                                      \
    static constexpr auto made =                                               \
        ::console::written_form<::console::written_length(                     \
            s, STACKMENU_CRLF != 0)>(s, STACKMENU_CRLF != 0);                  \
    return made;                                                               \
  }())
