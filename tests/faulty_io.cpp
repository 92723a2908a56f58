// A library preloaded into the program to make system calls fail in ways
// that a real system seldom shows on demand. FAULTY_IO names the fault:
//   write-returns-0    write() to standard output writes nothing, no error
//   output-poll-fails  standard output is never ready, and poll() fails
//   input-poll-fails   standard input is never ready, and poll() fails
//   open-fails         open() fails for want of descriptors
//   new-fails          every allocation the program checks (operator new
//                      with std::nothrow) finds no memory
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool fault(const char *name) {
  const char *f = std::getenv("FAULTY_IO");
  return f != nullptr && std::strcmp(f, name) == 0;
}

template <typename F> F real(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int failed(int error) {
  errno = error;
  return -1;
}

// open() and open64(), with the mode that only O_CREAT passes.
int open_as(const char *name, const char *path, int flags, va_list ap) {
  if (fault("open-fails"))
    return failed(EMFILE);
  mode_t mode = (flags & O_CREAT) ? va_arg(ap, mode_t) : 0;
  return real<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *p, size_t n) {
  if (fd == STDOUT_FILENO && fault("write-returns-0"))
    return 0;
  if (fd == STDOUT_FILENO && fault("output-poll-fails"))
    return failed(EAGAIN);
  return real<ssize_t (*)(int, const void *, size_t)>("write")(fd, p, n);
}

ssize_t read(int fd, void *p, size_t n) {
  if (fd == STDIN_FILENO && fault("input-poll-fails"))
    return failed(EAGAIN);
  return real<ssize_t (*)(int, void *, size_t)>("read")(fd, p, n);
}

int poll(pollfd *fds, nfds_t n, int timeout) {
  if (fault("output-poll-fails") || fault("input-poll-fails"))
    return failed(EINVAL);
  return real<int (*)(pollfd *, nfds_t, int)>("poll")(fds, n, timeout);
}

int open(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int fd = open_as("open", path, flags, ap);
  va_end(ap);
  return fd;
}

int open64(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int fd = open_as("open64", path, flags, ap);
  va_end(ap);
  return fd;
}

// What open() becomes where the program is built with _FORTIFY_SOURCE and
// its flags are not known at compile time.
int __open_2(const char *path, int flags) {
  if (fault("open-fails"))
    return failed(EMFILE);
  return real<int (*)(const char *, int)>("__open_2")(path, flags);
}

int __open64_2(const char *path, int flags) {
  if (fault("open-fails"))
    return failed(EMFILE);
  return real<int (*)(const char *, int)>("__open64_2")(path, flags);
}

} // extern "C"

void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  if (fault("new-fails"))
    return nullptr;
  return std::malloc(n);
}
