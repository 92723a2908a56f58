// The I/O floor for the benchmark: the same dialogue as stackmenu for
// well-formed scripted input (decimal choices 1 to 4, one word per push),
// written with one input buffer, one output buffer and plain system calls.
// It has no screen clears, no key waits and no error reporting beyond an
// exit status, and it keeps its words in one array that grows by doubling.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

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

// The next blank-separated token, at most 19 bytes kept; empty at the end.
std::size_t token(char *t) {
  int c;
  while ((c = next()) == ' ' || c == '\n')
    ;
  std::size_t n = 0;
  for (; c >= 0 && c != ' ' && c != '\n'; c = next())
    if (n < 19)
      t[n++] = static_cast<char>(c);
  t[n] = '\0';
  return n;
}

const char menu[] = "Your Options : \n1)Add an element to stack.\n"
                    "2)Delete an element from stack.\n"
                    "3)Display the elements of stack.\n4)Exit.\n\n"
                    "Enter your choice : ";
const char prompt[] = "Enter  element to be added to stack : ";
const char popped[] = "ELEMENT HAS BEEN POPPED FROM STACK.";
const char underflow[] = "ERROR-STACK UNDERFLOW!!!";

} // namespace

int main() {
  std::size_t count = 0, room = 1024;
  auto *words = static_cast<char(*)[20]>(std::malloc(room * 20));
  char t[20];
  for (;;) {
    put(menu, sizeof menu - 1);
    if (token(t) == 0)
      break;
    int ch = std::atoi(t);
    if (ch == 1) {
      put(prompt, sizeof prompt - 1);
      if (token(t) == 0)
        break;
      if (count == room)
        words = static_cast<char(*)[20]>(std::realloc(words, (room *= 2) * 20));
      std::memcpy(words[count++], t, 20);
    } else if (ch == 2) {
      if (count == 0) {
        put(underflow, sizeof underflow - 1);
      } else {
        --count;
        put(popped, sizeof popped - 1);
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
