// Coverage-guided fuzzing of everything the program reads: each input is
// fed to the whole menu loop as its standard input, with standard output on
// /dev/null (so there are no key waits); then the stack is checked and
// emptied.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console.h"
#include "menu.h"
#include "stack.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  int fd = memfd_create("input", MFD_CLOEXEC);
  for (std::size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0)
      __builtin_trap();
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  dup2(fd, STDIN_FILENO);
  close(fd);

  console::setup();
  menu();
  console::cout.flush();

  // Whatever the input, every stored element is a terminated word of at
  // most 19 bytes.
  for (const list::data *e = datalist.top; e != nullptr; e = e->next) {
    const char *end =
        static_cast<const char *>(std::memchr(e->name, '\0', sizeof e->name));
    if (end == nullptr)
      __builtin_trap();
    for (const char *p = e->name; p < end; ++p)
      if (std::strchr(" \t\n\v\f\r", *p) != nullptr)
        __builtin_trap();
  }
  datalist.clear();
  return 0;
}
