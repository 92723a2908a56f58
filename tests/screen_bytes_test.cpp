// The bytes the program writes to a terminal to clear it, by terminal type.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.h"

namespace {

// Runs the program on a new pseudo-terminal with TERM set to term (unset
// when null), types "4" and Enter, and returns all that reached the screen.
std::string screen_bytes(const char *term) {
  int master = -1;
  winsize size{24, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (term != nullptr)
      setenv("TERM", term, 1);
    else
      unsetenv("TERM");
    execl(testing_support::program(), testing_support::program(), nullptr);
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  // Typed before the program reads: the terminal echoes it at once and
  // holds it until then.
  EXPECT_EQ(write(master, "4\n", 2), 2);
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0)
      out.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break; // EIO once the program has exited
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

const std::string menu_start = "Your Options : \r\n";

TEST(Clear, UsesTheTerminalsOwnClearSequence) {
  std::string out = screen_bytes("screen");
  EXPECT_NE(out.find("\x1b[H\x1b[J" + menu_start), std::string::npos) << out;
}

TEST(Clear, FallsBackToAnsiWhenTerminalIsUnknown) {
  for (const char *term :
       {static_cast<const char *>(nullptr), "no-such-term"}) {
    std::string out = screen_bytes(term);
    EXPECT_NE(out.find("\x1b[H\x1b[2J" + menu_start), std::string::npos) << out;
  }
}

TEST(Clear, DumbTerminalGetsNoEscapeBytes) {
  std::string out = screen_bytes("dumb");
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_NE(out.find(menu_start), std::string::npos) << out;
}

} // namespace
