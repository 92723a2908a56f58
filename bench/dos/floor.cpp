// FLOOR.COM, a DOS program of the benchmark: the floor that STACKMEN.COM
// is held against. The same dialogue for well-formed scripted input
// (decimal choices 1 to 4, one word per push), with buffers of the
// program's own sizes, written out when full and before each read as the
// program's are, so that it makes the same reads and writes and writes the
// same bytes; written as plainly as it can be, with DOS's calls and the
// runtime's memory functions, no screen clear, no key wait and no error
// reporting beyond an exit status. Its words are kept in one array.
#include "dos_calls.h"

using namespace dos_calls;

namespace {

// The program's buffers' sizes (console_dos.cpp), and its longest word.
constexpr std::size_t in_size = 512, out_size = 1024, longest_word = 19;
constexpr unsigned most_words = 2048;

const char menu[] = "Your Options : \r\n"
                    "1)Add an element to stack.\r\n"
                    "2)Delete an element from stack.\r\n"
                    "3)Display the elements of stack.\r\n"
                    "4)Exit.\r\n\r\n"
                    "Enter your choice : ";
const char prompt[] = "Enter  element to be added to stack : ";
const char popped[] = "ELEMENT HAS BEEN POPPED FROM STACK.";
const char underflow[] = "ERROR-STACK UNDERFLOW!!!";

char in[in_size];
std::size_t in_pos = 0, in_end = 0;
char out[out_size];
std::size_t out_len = 0;
char words[most_words][longest_word + 1];

void flush() {
  if (out_len == 0)
    return;
  result r =
      dos(0x4000, 1, static_cast<unsigned short>(out_len), offset_of(out));
  if (r.failed || r.ax != out_len)
    dos(0x4C01);
  out_len = 0;
}

void put(const char *s, std::size_t n) {
  if (n > sizeof out - out_len)
    flush();
  std::memcpy(out + out_len, s, n);
  out_len += n;
}

// Reads the next buffer of input, after writing out the output; false at
// the end of the input.
bool refill() {
  flush();
  result r = dos(0x3F00, 0, sizeof in, offset_of(in));
  if (r.failed || r.ax == 0)
    return false;
  in_pos = 0;
  in_end = r.ax;
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\n';
}

// The next blank-separated token, at most longest_word bytes kept; empty
// at the end of the input. It is scanned where it lies in the buffer.
std::size_t token(char *t) {
  for (;;) {
    while (in_pos < in_end && is_blank(in[in_pos]))
      ++in_pos;
    if (in_pos < in_end)
      break;
    if (!refill())
      return 0;
  }
  std::size_t n = 0;
  for (;;) {
    std::size_t start = in_pos;
    while (in_pos < in_end && !is_blank(in[in_pos]))
      ++in_pos;
    std::size_t len = in_pos - start;
    if (len > longest_word - n)
      len = longest_word - n;
    std::memcpy(t + n, in + start, len);
    n += len;
    if (in_pos < in_end || !refill())
      break;
  }
  t[n] = '\0';
  return n;
}

} // namespace

int main() {
  unsigned count = 0;
  char t[longest_word + 1];
  for (;;) {
    put(menu, sizeof menu - 1);
    if (token(t) == 0)
      break;
    int ch = t[0] - '0';
    if (ch == 1) {
      put(prompt, sizeof prompt - 1);
      if (token(t) == 0 || count == most_words)
        break;
      std::memcpy(words[count++], t, sizeof t);
    } else if (ch == 2) {
      if (count == 0) {
        put(underflow, sizeof underflow - 1);
      } else {
        --count;
        put(popped, sizeof popped - 1);
      }
    } else if (ch == 3) {
      for (unsigned i = count; i-- > 0;) {
        put("\r\n", 2);
        put(words[i], std::strlen(words[i]));
      }
    } else if (ch == 4) {
      break;
    }
  }
  flush();
  return 0;
}
