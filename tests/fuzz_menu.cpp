// Coverage-guided fuzzing of everything the program reads: each input is
// fed to the whole menu loop as its standard input, with standard output
// in a file of memory (so there are no key waits), and what the program
// wrote, its exit status and the words left on its stack are compared with
// a model of the dialogue (dialogue_model.h), written from the program's
// rules. A difference is reported on standard error and traps. One input
// in four reaches the program in small pieces, so that its reads end inside
// words and numbers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console.h"
#include "dialogue_model.h"
#include "difference.h"
#include "menu.h"
#include "stack.h"

namespace {

int output_fd = -1; // what standard output writes to, read back after a run

// Fills fd with all of bytes, from its start; traps when it cannot.
void fill(int fd, const void *bytes, std::size_t size) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
    __builtin_trap();
  const char *p = static_cast<const char *>(bytes);
  for (std::size_t done = 0; done < size;) {
    ssize_t n = write(fd, p + done, size - done);
    if (n <= 0)
      __builtin_trap();
    done += static_cast<std::size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0)
    __builtin_trap();
}

std::string contents(int fd) {
  std::string s;
  if (lseek(fd, 0, SEEK_SET) != 0)
    __builtin_trap();
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0)
      __builtin_trap();
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

// Standard input for one run of the program: the input whole in a file of
// memory; or, for one input in four (by a hash of it, so that an input is
// always given the same way), in pieces of 1 to 8 bytes, each of which is
// all that one read takes: a pipe in packet mode, filled before the run. A
// pipe holds a packet a page, as many as it may grow to; an input of more
// pieces, or a pipe that cannot grow, goes whole.
void put_on_stdin(const std::uint8_t *data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i)
    hash = (hash ^ data[i]) * 16777619u;
  std::vector<std::size_t> pieces;
  std::size_t at = 0;
  if (hash % 4 == 0)
    for (std::uint32_t r = hash; at < size && pieces.size() < 256;) {
      r = r * 1103515245u + 12345u;
      pieces.push_back(std::min<std::size_t>(1 + (r >> 16) % 8, size - at));
      at += pieces.back();
    }
  int fd = -1, fds[2];
  const long page = sysconf(_SC_PAGESIZE);
  if (!pieces.empty() && at == size && pipe2(fds, O_CLOEXEC | O_DIRECT) == 0) {
    if (fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(pieces.size() * page)) >=
        0) {
      const std::uint8_t *p = data;
      for (std::size_t n : pieces) {
        if (write(fds[1], p, n) != static_cast<ssize_t>(n))
          __builtin_trap();
        p += n;
      }
      fd = fds[0];
    } else {
      close(fds[0]);
    }
    close(fds[1]);
  }
  if (fd < 0) {
    fd = memfd_create("input", MFD_CLOEXEC);
    if (fd < 0)
      __builtin_trap();
    fill(fd, data, size);
  }
  if (dup2(fd, STDIN_FILENO) < 0)
    __builtin_trap();
  close(fd);
}

// Says where what the program gave differs from the model's, and traps.
[[noreturn]] void differs(const char *what, const std::string &got,
                          const std::string &want) {
  std::fprintf(stderr, "fuzz_menu: %s differs from the model's: %s\n", what,
               testing_support::difference(got, want).c_str());
  __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  output_fd = memfd_create("output", MFD_CLOEXEC);
  if (output_fd < 0 || dup2(output_fd, STDOUT_FILENO) < 0)
    __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  fill(output_fd, nullptr, 0);
  put_on_stdin(data, size);
  console::setup();
  int status = menu();
  console::cout.flush();

  const dialogue_model::outcome want = dialogue_model::run(
      std::string(reinterpret_cast<const char *>(data), size));
  const std::string out = contents(output_fd);
  if (out != want.out)
    differs("the transcript", out, want.out);
  if (status != want.status)
    differs("the exit status", std::to_string(status),
            std::to_string(want.status));

  // The words left on the stack, which no listing showed: each a
  // terminated text within its record, and the model's.
  std::string stack, want_stack;
  for (const list::data *e = datalist.top; e != nullptr; e = e->next) {
    if (std::memchr(e->name, '\0', sizeof e->name) == nullptr)
      __builtin_trap();
    stack += std::string(e->name) + "\n";
  }
  for (auto w = want.stack.rbegin(); w != want.stack.rend(); ++w)
    want_stack += *w + "\n";
  if (stack != want_stack)
    differs("the stack left, newest first,", stack, want_stack);
  datalist.clear();
  return 0;
}
