#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

bool outcome::exited(int code) const {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool outcome::killed_by(int sig) const {
  return WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

run_options to_full_disk() {
  run_options o;
  o.stdout_path = "/dev/full";
  return o;
}

run_options closed_stdout() {
  run_options o;
  o.close_stdout = true;
  return o;
}

run_options without_reader(bool ignore_sigpipe) {
  run_options o;
  o.close_output_early = true;
  o.ignore_sigpipe = ignore_sigpipe;
  return o;
}

namespace {

[[noreturn]] void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0)
    fail("pipe");
}

// A file for a standard stream of the child, opened here, before the child
// exists, so that a file that cannot be opened fails the test rather than
// leaving the child on the wrong stream. -1 when none is asked for.
int open_for_child(const std::string &path, int flags) {
  if (path.empty())
    return -1;
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0)
    fail(path);
  return fd;
}

// Puts fd on the child's standard stream target; the child goes no further
// when it cannot, and reports it as status 127 does.
void put_on(int fd, int target) {
  if (dup2(fd, target) < 0)
    _exit(127);
}

[[noreturn]] void child(const std::vector<std::string> &command,
                        const run_options &o, int in_file, int out_file,
                        int in[2], int out[2], int errp[2], int pty) {
  setsid();
  if (pty >= 0) {
    if (ioctl(pty, TIOCSCTTY, 0) != 0)
      _exit(127);
    out_file = pty;
    setenv("TERM", "xterm", 1);
  }
  if (o.close_stdin)
    close(0);
  else
    put_on(in_file >= 0 ? in_file : in[0], 0);
  if (o.close_stdout)
    close(1);
  else
    put_on(out_file >= 0 ? out_file : out[1], 1);
  put_on(errp[1], 2);
  signal(SIGPIPE, o.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  if (o.data_limit > 0) {
    rlimit r{static_cast<rlim_t>(o.data_limit),
             static_cast<rlim_t>(o.data_limit)};
    if (setrlimit(RLIMIT_DATA, &r) != 0)
      _exit(127);
  }
  for (const std::string &e : o.env)
    putenv(const_cast<char *>(e.c_str()));
  std::vector<char *> argv;
  for (const std::string &a : command)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

} // namespace

outcome run_command(const std::vector<std::string> &command,
                    const std::string &input, const run_options &options) {
  return run_command(command, std::vector<piece>{{input, 1}}, options);
}

outcome run_command(const std::vector<std::string> &command,
                    const std::vector<piece> &input,
                    const run_options &options) {
  // A program that exits before reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  int in_file = open_for_child(options.stdin_path, O_RDONLY);
  int out_file =
      open_for_child(options.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  int in[2], out[2], errp[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(errp);
  int screen = -1, pty = -1; // the terminal's two sides
  if (options.stdout_on_pty) {
    winsize size{24, 80, 0, 0};
    if (openpty(&screen, &pty, nullptr, nullptr, &size) != 0)
      fail("openpty");
    fcntl(screen, F_SETFD, FD_CLOEXEC);
    fcntl(pty, F_SETFD, FD_CLOEXEC);
    close(out[0]);
    out[0] = screen;
    if (!options.key.empty() &&
        write(screen, options.key.data(), options.key.size()) < 0)
      fail("typing at the terminal");
  }
  if (options.close_output_early) {
    // Closed before the child exists, so that its very first write finds
    // nobody reading.
    close(out[0]);
    out[0] = -1;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0)
    fail("fork");
  if (pid == 0)
    child(command, options, in_file, out_file, in, out, errp, pty);
  for (int fd : {in_file, out_file, pty})
    if (fd >= 0)
      close(fd);
  close(in[0]);
  close(out[1]);
  close(errp[1]);
  // Feed the input and collect both outputs at once, so that neither side
  // can block the other however much it writes.
  outcome result;
  std::size_t part = 0, round = 0, fed = 0; // where the feeding stands
  auto skip_empty = [&] {
    while (part < input.size() &&
           (input[part].text.empty() || round == input[part].repeat)) {
      ++part;
      round = 0;
    }
  };
  skip_empty();
  int fd_in = in[1];
  if (part == input.size()) {
    close(fd_in);
    fd_in = -1;
  } else {
    fcntl(fd_in, F_SETFL, O_NONBLOCK);
  }
  int fd_out = out[0], fd_err = errp[0];
  char buf[65536];
  while (fd_out >= 0 || fd_err >= 0) {
    pollfd p[3] = {
        {fd_out, POLLIN, 0}, {fd_err, POLLIN, 0}, {fd_in, POLLOUT, 0}};
    // A piece read on its own waits until the pipe is empty: the loop
    // looks again at once rather than sleeping.
    int unread = 0;
    if (options.one_read_a_piece && fd_in >= 0 && fed == 0 &&
        ioctl(fd_in, FIONREAD, &unread) == 0 && unread > 0)
      p[2].fd = -1;
    if (poll(p, 3, p[2].fd < 0 && fd_in >= 0 ? 0 : -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0)
        continue;
      int &fd = i == 0 ? fd_out : fd_err;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0 && i == 0) {
        result.out_bytes += static_cast<std::size_t>(n);
        if (!options.count_output)
          result.out.append(buf, n);
      } else if (n > 0) {
        result.err.append(buf, n);
      } else if (n == 0 || errno != EINTR) {
        // The end of a pipe, or EIO from a terminal that nobody holds any
        // more. The terminal is hung up only once the child is gone: a
        // child that closes its output before it exits (as cat does) would
        // otherwise get SIGHUP.
        if (fd != screen)
          close(fd);
        fd = -1;
      }
    }
    if (p[2].revents != 0) {
      const std::string &text = input[part].text;
      ssize_t n = write(fd_in, text.data() + fed, text.size() - fed);
      if (n > 0)
        fed += static_cast<std::size_t>(n);
      if (fed == text.size()) {
        fed = 0;
        ++round;
        skip_empty();
      }
      if (n < 0 || part == input.size()) {
        close(fd_in);
        fd_in = -1;
      }
    }
  }
  if (fd_in >= 0)
    close(fd_in);
  rusage usage{};
  wait4(pid, &result.status, 0, &usage);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  result.max_rss_kb = usage.ru_maxrss;
  if (screen >= 0)
    close(screen);
  return result;
}

} // namespace testing_support
