// Preloaded into stackmenu by the benchmark: records its reads of standard
// input and its writes to standard output, in their order and with their
// sizes, and every byte that it writes, so that the replay (replay.cpp) can
// make the same calls with the same bytes. STACKMENU_RECORD names the
// record: the calls go to NAME.calls, a line each ("r WANTED GOT" for a
// read, "w SIZE WRITTEN" for a write), the bytes to NAME.bytes. A record
// that cannot be written ends the program with status 125.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using read_call = ssize_t (*)(int, void *, size_t);
using write_call = ssize_t (*)(int, const void *, size_t);

write_call real_write() {
  static write_call w = reinterpret_cast<write_call>(dlsym(RTLD_NEXT, "write"));
  return w;
}

read_call real_read() {
  static read_call r = reinterpret_cast<read_call>(dlsym(RTLD_NEXT, "read"));
  return r;
}

[[noreturn]] void cannot_record(const char *what) {
  std::fprintf(stderr, "record_io: %s: %s\n", what, std::strerror(errno));
  _exit(125);
}

void put_all(int fd, const char *p, std::size_t n) {
  while (n > 0) {
    ssize_t done = real_write()(fd, p, n);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      cannot_record("writing the record");
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

// The record's two files, opened at the first call recorded.
struct record {
  int calls = -1, bytes = -1;

  record() {
    const char *name = std::getenv("STACKMENU_RECORD");
    if (name == nullptr)
      return;
    std::string base = name;
    calls = ::open((base + ".calls").c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bytes = ::open((base + ".bytes").c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (calls < 0 || bytes < 0)
      cannot_record(name);
  }

  void call(char kind, std::size_t asked, ssize_t done) {
    if (calls < 0)
      return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%c %zu %zd\n", kind, asked, done);
    put_all(calls, line, static_cast<std::size_t>(n));
  }
};

record &the_record() {
  static record r;
  return r;
}

} // namespace

extern "C" {

ssize_t read(int fd, void *p, size_t n) {
  ssize_t done = real_read()(fd, p, n);
  if (fd == STDIN_FILENO)
    the_record().call('r', n, done);
  return done;
}

ssize_t write(int fd, const void *p, size_t n) {
  ssize_t done = real_write()(fd, p, n);
  if (fd == STDOUT_FILENO) {
    record &r = the_record();
    r.call('w', n, done);
    if (done > 0 && r.bytes >= 0)
      put_all(r.bytes, static_cast<const char *>(p),
              static_cast<std::size_t>(done));
  }
  return done;
}

} // extern "C"
