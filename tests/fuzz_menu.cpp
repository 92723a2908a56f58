// Coverage-guided fuzzing of everything the program reads: each input is
// fed to the whole menu loop as its standard input, with standard output on
// /dev/null (so there are no key waits), and the stack is emptied after.
#include <cstddef>
#include <cstdint>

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
  while (datalist.top != nullptr) {
    list::data *old = datalist.top;
    datalist.top = old->next;
    delete old;
  }
  return 0;
}
