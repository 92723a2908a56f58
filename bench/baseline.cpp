// The I/O floor for the benchmark: the same dialogue as stackmenu for
// well-formed scripted input (decimal choices 1 to 4, one word per push),
// written with one input buffer, one output buffer and plain system calls.
// It has no screen clears, no key waits and no error reporting beyond an
// exit status, and it keeps its words in one array that grows by doubling.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "transcript.h"

namespace {

using transcript::longest_word;
using word = char[longest_word + 1];

char in[1 << 16];
std::size_t in_pos = 0, in_end = 0;
char out[1 << 16];
std::size_t out_len = 0;

void flush() {
  for (std::size_t done = 0; done < out_len;) {
    ssize_t n = write(1, out + done, out_len - done);
    if (n <= 0)
      std::exit(1);
    done += static_cast<std::size_t>(n);
  }
  out_len = 0;
}

void put(const char *s, std::size_t n) {
  if (out_len + n > sizeof out)
    flush();
  std::memcpy(out + out_len, s, n);
  out_len += n;
}

int next() {
  if (in_pos == in_end) {
    flush();
    ssize_t n = read(0, in, sizeof in);
    if (n <= 0)
      return -1;
    in_pos = 0;
    in_end = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(in[in_pos++]);
}

// The next blank-separated token, at most longest_word bytes kept; empty at
// the end.
std::size_t token(char *t) {
  int c;
  while ((c = next()) == ' ' || c == '\n')
    ;
  std::size_t n = 0;
  for (; c >= 0 && c != ' ' && c != '\n'; c = next())
    if (n < longest_word)
      t[n++] = static_cast<char>(c);
  t[n] = '\0';
  return n;
}

void put(const std::string &s) {
  put(s.data(), s.size());
}

} // namespace

int main() {
  std::size_t count = 0, room = 1024;
  auto *words = static_cast<word *>(std::malloc(room * sizeof(word)));
  word t;
  for (;;) {
    put(transcript::menu);
    if (token(t) == 0)
      break;
    int ch = std::atoi(t);
    if (ch == 1) {
      put(transcript::prompt);
      if (token(t) == 0)
        break;
      if (count == room)
        words = static_cast<word *>(
            std::realloc(words, (room *= 2) * sizeof(word)));
      std::memcpy(words[count++], t, sizeof(word));
    } else if (ch == 2) {
      if (count == 0) {
        put(transcript::underflow);
      } else {
        --count;
        put(transcript::popped);
      }
    } else if (ch == 3) {
      for (std::size_t i = count; i-- > 0;) {
        put("\n", 1);
        put(words[i], std::strlen(words[i]));
      }
    } else if (ch == 4) {
      break;
    }
  }
  flush();
  std::free(words);
  return 0;
}
