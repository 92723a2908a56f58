// bench STACKMENU BASELINE [--quick]
//
// Measures stackmenu against floors that do the same I/O, and prints five
// figures with their limits:
//   pipes   200,000 pushes, a listing and 200,000 pops through pipes, against
//           the baseline program (one buffer, plain system calls);
//   instr   the same session's instructions, counted by callgrind (which
//           does not depend on the machine's noise), against the baseline's;
//   pty     20,000 pushes and a listing with the screen on a pseudo-terminal,
//           against cat writing the same bytes to a pseudo-terminal;
//   memory  peak resident memory per stored element above an empty run, at
//           2,000,000 elements;
//   growth  what ten times the elements costs in time.
// Times are medians of paired runs, taken in alternating order. Exits 1 when
// a figure misses its limit. --quick runs small and checks nothing; without
// valgrind, the instructions are not counted.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.h"
#include "transcript.h"

namespace {

struct result {
  double seconds = 0;
  std::size_t out_bytes = 0;
};

[[noreturn]] void die(const char *what) {
  std::fprintf(stderr, "bench: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

// Runs command with input fed on standard input (a pipe) and standard
// output either on a pipe or, when on_pty, on a new pseudo-terminal that is
// the command's controlling terminal, where key is typed before the run
// starts. Output is counted and thrown away as fast as it comes.
result run(const std::vector<std::string> &command, const std::string &input,
           bool on_pty, const char *key = "") {
  testing_support::run_options o;
  o.stdout_on_pty = on_pty;
  o.key = key;
  o.count_output = true;
  testing_support::outcome r = testing_support::run_command(command, input, o);
  if (!r.exited(0)) {
    if (WIFSIGNALED(r.status))
      std::fprintf(stderr, "bench: %s was killed by signal %d\n",
                   command[0].c_str(), WTERMSIG(r.status));
    else
      std::fprintf(stderr, "bench: %s exited with status %d\n",
                   command[0].c_str(), WEXITSTATUS(r.status));
    std::exit(2);
  }
  return {r.seconds, r.out_bytes};
}

// Peak memory is measured by a helper forked at start, while this driver is
// still small: a process's peak resident memory includes what it had before
// it ran exec, so children forked from the driver, once it holds large
// inputs, would all report the driver's size.
struct peak_meter {
  int request = -1, reply = -1;

  void start(const char *prog) {
    int req[2], rep[2];
    if (pipe(req) != 0 || pipe(rep) != 0)
      die("pipe");
    pid_t pid = fork();
    if (pid < 0)
      die("fork");
    if (pid == 0) {
      close(req[1]);
      close(rep[0]);
      char path[256];
      while (read(req[0], path, sizeof path) == sizeof path) {
        pid_t child = fork();
        if (child == 0) {
          int in = open(path, O_RDONLY), out = open("/dev/null", O_WRONLY);
          dup2(in, 0);
          dup2(out, 1);
          execl(prog, prog, nullptr);
          _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        long kb = WIFEXITED(status) && WEXITSTATUS(status) == 0
                      ? usage.ru_maxrss
                      : -1;
        if (write(rep[1], &kb, sizeof kb) != sizeof kb)
          _exit(1);
      }
      _exit(0);
    }
    close(req[0]);
    close(rep[1]);
    request = req[1];
    reply = rep[0];
  }

  // The peak resident memory, in KiB, of the program run on input.
  long measure(const std::string &input) {
    char path[256] = "/tmp/stackmenu-bench-in-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, input.data(), input.size()) !=
                      static_cast<ssize_t>(input.size()))
      die("temporary file");
    close(fd);
    long kb = -1;
    if (write(request, path, sizeof path) != sizeof path ||
        read(reply, &kb, sizeof kb) != sizeof kb || kb < 0)
      die("memory run");
    unlink(path);
    return kb;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string word(std::size_t i) {
  return "element" + std::to_string(i);
}

std::string pushes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += "1\n" + word(i) + "\n";
  return s;
}

// n pushes, a listing and n pops, then the exit choice.
std::string round_trip(std::size_t n) {
  std::string s = pushes(n) + "3\n";
  for (std::size_t i = 0; i < n; ++i)
    s += "2\n";
  return s + "4\n";
}

// What stackmenu writes to an xterm for n pushes, a listing and the exit.
std::string screen_bytes(std::size_t n) {
  const std::string clear = "\033[H\033[2J";
  const std::string pass = clear + transcript::menu + clear;
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += pass + transcript::prompt;
  s += pass;
  for (std::size_t i = n; i-- > 0;)
    s += "\n" + word(i);
  return s + pass;
}

// The instructions that program executes on input, as callgrind counts
// them; 0 when valgrind cannot count them here.
double instructions(const char *program, const std::string &input) {
  testing_support::run_options o;
  o.count_output = true;
  testing_support::outcome r =
      testing_support::run_command({"valgrind", "--tool=callgrind",
                                    "--callgrind-out-file=/dev/null", program},
                                   input, o);
  const std::string collected = "Collected : ";
  std::size_t at = r.err.find(collected);
  if (!r.exited(0) || at == std::string::npos)
    return 0;
  return std::strtod(r.err.c_str() + at + collected.size(), nullptr);
}

bool report(const char *name, double value, double limit, const char *unit,
            const char *what, bool check) {
  bool ok = !check || value <= limit;
  std::printf(
      "%-7s %8.2f %-6s (limit %.2f)  %s%s\n", name, value, unit, limit, what,
      check ? (ok ? "  ok" : "  MISSED") : "  (quick round: not checked)");
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench STACKMENU BASELINE [--quick]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const char *prog = argv[1], *base = argv[2];
  peak_meter meter;
  meter.start(prog);
  bool quick = argc > 3 && std::strcmp(argv[3], "--quick") == 0;
  const std::size_t big = quick ? 2000 : 200000, small = big / 10;
  const std::size_t screen_n = quick ? 200 : 20000;
  const int pairs = quick ? 3 : 11;
  bool ok = true;

  // 1. Through pipes, against the baseline.
  std::string input = round_trip(big);
  std::vector<double> ratios, prog_times, base_times;
  for (int i = 0; i < pairs; ++i) {
    result a, b;
    if (i % 2 == 0) {
      a = run({prog}, input, false);
      b = run({base}, input, false);
    } else {
      b = run({base}, input, false);
      a = run({prog}, input, false);
    }
    if (a.out_bytes != b.out_bytes) {
      std::fprintf(stderr, "bench: the baseline wrote %zu bytes, not %zu\n",
                   b.out_bytes, a.out_bytes);
      return 2;
    }
    ratios.push_back(a.seconds / b.seconds);
    prog_times.push_back(a.seconds);
    base_times.push_back(b.seconds);
  }
  std::printf("pipes: stackmenu %.1f ms, baseline %.1f ms (medians of %d)\n",
              median(prog_times) * 1e3, median(base_times) * 1e3, pairs);
  ok &= report("pipes", median(ratios), 1.15, "x",
               "wall time against the baseline", !quick);

  // 1b. The same session's instructions, against the baseline's.
  double prog_instructions = instructions(prog, input),
         base_instructions = instructions(base, input);
  if (prog_instructions > 0 && base_instructions > 0) {
    std::printf("instr: stackmenu %.1fM, baseline %.1fM (callgrind)\n",
                prog_instructions / 1e6, base_instructions / 1e6);
    ok &= report("instr", prog_instructions / base_instructions, 1.0, "x",
                 "instructions against the baseline", !quick);
  } else {
    std::printf("instr: not counted: valgrind cannot run here\n");
  }

  // 2. On a pseudo-terminal, against cat writing the same bytes to one.
  char path[] = "/tmp/stackmenu-bench-XXXXXX";
  int fd = mkstemp(path);
  std::string bytes = screen_bytes(screen_n);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size()))
    die("temporary file");
  close(fd);
  std::string screen_input = pushes(screen_n) + "3\n4\n";
  ratios.clear();
  for (int i = 0; i < pairs; ++i) {
    result a = run({prog}, screen_input, true, "x");
    result b = run({"/bin/cat", path}, "", true);
    ratios.push_back(a.seconds / b.seconds);
  }
  unlink(path);
  ok &= report("pty", median(ratios), 2.0, "x",
               "wall time against cat to a pseudo-terminal", !quick);

  // 3. Peak memory per element, above an empty run.
  const std::size_t stored = quick ? 20000 : 2000000;
  long empty_kb = 1L << 40, full_kb = 1L << 40;
  std::string fill = pushes(stored) + "4\n";
  for (int i = 0; i < 3; ++i) {
    empty_kb = std::min(empty_kb, meter.measure("4\n"));
    full_kb = std::min(full_kb, meter.measure(fill));
  }
  double per_element =
      (full_kb - empty_kb) * 1024.0 / static_cast<double>(stored);
  std::printf("memory: %ld KiB empty, %ld KiB with %zu elements\n", empty_kb,
              full_kb, stored);
  ok &= report("memory", per_element, 34, "bytes",
               "peak resident memory per element", !quick);

  // 4. Growth: ten times the elements.
  std::string small_input = round_trip(small);
  std::vector<double> growth;
  for (int i = 0; i < pairs; ++i) {
    double t_small = run({prog}, small_input, false).seconds;
    double t_big = run({prog}, input, false).seconds;
    growth.push_back(t_big / t_small);
  }
  ok &= report("growth", median(growth), 11, "x", "time for 10x the elements",
               !quick);
  return ok ? 0 : 1;
}
