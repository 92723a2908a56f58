// replay CALLS BYTES
//
// The physical limit of a run of stackmenu: its own reads of standard input
// and writes to standard output, as record_io.cpp recorded them, made again
// in the same order and with the same sizes, the writes with the same
// bytes, and nothing else: no parsing, no stack, no copy into a buffer. A
// read asks for as much as the program's did and takes, in as many reads
// as it needs, as much as that one got; a write writes what the program's
// wrote, from BYTES, which is mapped, not read. Exits 2 on a record it
// cannot use, 1 when a read or write fails.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct call {
  char kind; // 'r' or 'w'
  std::size_t asked;
  long done;
};

[[noreturn]] void die(const char *what, int status) {
  std::fprintf(stderr, "replay: %s: %s\n", what, std::strerror(errno));
  std::exit(status);
}

std::vector<call> calls_of(const char *path) {
  std::FILE *f = std::fopen(path, "r");
  if (f == nullptr)
    die(path, 2);
  std::vector<call> calls;
  call c{};
  while (std::fscanf(f, " %c %zu %ld", &c.kind, &c.asked, &c.done) == 3)
    calls.push_back(c);
  bool complete = std::feof(f) != 0;
  std::fclose(f);
  if (!complete) {
    errno = EINVAL;
    die(path, 2);
  }
  return calls;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: replay CALLS BYTES\n");
    return 2;
  }
  std::vector<call> calls = calls_of(argv[1]);
  int fd = open(argv[2], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0)
    die(argv[2], 2);
  std::size_t size = static_cast<std::size_t>(st.st_size);
  const char *bytes = static_cast<const char *>(
      size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (bytes == MAP_FAILED)
    die(argv[2], 2);
  close(fd);

  std::vector<char> in(1 << 20);
  std::size_t at = 0; // in bytes
  for (const call &c : calls) {
    if (c.done <= 0)
      continue; // an end of input, or a failure: nothing to make again
    std::size_t want = static_cast<std::size_t>(c.done);
    if (c.kind == 'r') {
      if (c.asked > in.size())
        in.resize(c.asked);
      for (std::size_t got = 0; got < want;) {
        ssize_t n = read(STDIN_FILENO, in.data(), c.asked);
        if (n < 0 && errno == EINTR)
          continue;
        if (n < 0)
          die("reading standard input", 1);
        if (n == 0)
          break; // the input ended sooner than the program's did
        got += static_cast<std::size_t>(n);
      }
    } else {
      if (want > size - at) {
        errno = EINVAL;
        die(argv[2], 2);
      }
      for (std::size_t put = 0; put < want;) {
        ssize_t n = write(STDOUT_FILENO, bytes + at + put, want - put);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0)
          die("writing standard output", 1);
        put += static_cast<std::size_t>(n);
      }
      at += want;
    }
  }
  return 0;
}
