// A library preloaded into the program to make system calls fail in ways
// that a real system seldom shows on demand. FAULTY_IO names the fault:
//   write-returns-0    write() to standard output writes nothing, no error
//   output-poll-fails  standard output is never ready, and poll() fails
//   input-poll-fails   standard input is never ready, and poll() fails
//   open-fails         open() fails for want of descriptors
//   new-fails          every allocation the program checks (operator new
//                      with std::nothrow) finds no memory
// and a fault of the program's own, made where a key wait is about to wait
// (at a ppoll() of a terminal in single-key mode):
//   segv-at-key-wait   a write through a null pointer
//   bus-at-key-wait    a read of a mapped file past its end
//   ill-at-key-wait    an instruction that is none
//   fpe-at-key-wait    an integer division by zero
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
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

// The fault that FAULTY_IO names, if it names one.
void fault_now() {
  if (fault("segv-at-key-wait")) {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (fault("bus-at-key-wait")) {
    int empty = memfd_create("empty", 0);
    void *p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, empty, 0);
    if (p != MAP_FAILED)
      *static_cast<volatile char *>(p);
  } else if (fault("ill-at-key-wait")) {
    __builtin_trap();
  } else if (fault("fpe-at-key-wait")) {
    volatile int one = 1, zero = 0, quotient = one / zero;
    (void)quotient;
  }
}

// The descriptor that ppoll() waits for first. Apart, as the C library
// declares the array as one that ppoll() only writes to.
[[gnu::noinline]] int descriptor_of(const pollfd *fds) {
  return fds[0].fd;
}

} // namespace

extern "C" {

int ppoll(pollfd *fds, nfds_t n, const timespec *limit, const sigset_t *mask) {
  termios modes{};
  if (n > 0 && tcgetattr(descriptor_of(fds), &modes) == 0 &&
      (modes.c_lflag & ICANON) == 0)
    fault_now();
  return real<int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *)>(
      "ppoll")(fds, n, limit, mask);
}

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
