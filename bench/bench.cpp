// bench STACKMENU BASELINE [--quick]
//
// Measures stackmenu against floors that do the same I/O, and prints its
// figures with their limits. The main session is 2,000,000 pushes of 8-byte
// words, a listing and the exit, its input on a pipe:
//   instr   its instructions, counted by callgrind (which does not depend on
//           the machine's noise), against the baseline program's (one
//           buffer, plain system calls);
//   null    its wall time with standard output on /dev/null, against the
//           baseline's;
//   file    the same with standard output on a file;
//   memory  peak resident memory per stored element above an empty run
//           (and, shown beside it, the same with the output to a file, which
//           has a larger buffer);
//   growth  what 100 times the elements costs in time, from 200,000 to
//           20,000,000, to /dev/null.
// Beside it:
//   pipes   200,000 pushes, a listing and 200,000 pops with standard output
//           on a pipe, against the baseline;
//   pty     20,000 pushes and a listing with the screen on a
//           pseudo-terminal, against cat writing the same bytes to one.
// Times are medians of paired runs, taken in alternating order. Exits 1 when
// a figure misses its limit. --quick runs small and checks nothing; without
// valgrind, the instructions are not counted.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

using command = std::vector<std::string>;
using testing_support::run_options;

[[noreturn]] void die(const char *what) {
  std::fprintf(stderr, "bench: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

using script = std::vector<testing_support::piece>;

// Runs cmd with input fed on standard input (a pipe), standard output as o
// says, and returns its wall time and how much it wrote to a pipe.
testing_support::outcome run(const command &cmd, const script &input,
                             run_options o) {
  o.count_output = true;
  testing_support::outcome r = testing_support::run_command(cmd, input, o);
  if (!r.exited(0)) {
    if (WIFSIGNALED(r.status))
      std::fprintf(stderr, "bench: %s was killed by signal %d\n",
                   cmd[0].c_str(), WTERMSIG(r.status));
    else
      std::fprintf(stderr, "bench: %s exited with status %d\n", cmd[0].c_str(),
                   WEXITSTATUS(r.status));
    std::exit(2);
  }
  return r;
}

run_options to_path(const std::string &path) {
  run_options o;
  o.stdout_path = path;
  return o;
}

// Peak memory is measured by a helper forked at start, while this driver is
// still small: a process's peak resident memory includes what it had before
// it ran exec, so children forked from the driver, once it holds large
// inputs, would all report the driver's size.
struct peak_meter {
  int request = -1, reply = -1;
  struct paths {
    char in[256], out[256];
  };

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
      paths p;
      while (read(req[0], &p, sizeof p) == sizeof p) {
        pid_t child = fork();
        if (child == 0) {
          int in = open(p.in, O_RDONLY),
              out = open(p.out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

  // The peak resident memory, in KiB, of the program run on input with its
  // output to out.
  long measure(const script &input, const std::string &out = "/dev/null") {
    paths p{};
    std::snprintf(p.in, sizeof p.in, "/tmp/stackmenu-bench-in-XXXXXX");
    std::snprintf(p.out, sizeof p.out, "%s", out.c_str());
    int fd = mkstemp(p.in);
    if (fd < 0)
      die("temporary file");
    for (const testing_support::piece &p : input)
      for (std::size_t i = 0; i < p.repeat; ++i)
        if (write(fd, p.text.data(), p.text.size()) !=
            static_cast<ssize_t>(p.text.size()))
          die("temporary file");
    close(fd);
    long kb = -1;
    if (write(request, &p, sizeof p) != sizeof p ||
        read(reply, &kb, sizeof kb) != sizeof kb || kb < 0)
      die("memory run");
    unlink(p.in);
    return kb;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A temporary file's path, the file made empty.
std::string temporary(const char *name) {
  std::string path = std::string("/tmp/stackmenu-bench-") + name + "-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0)
    die("temporary file");
  close(fd);
  return path;
}

// Whether two files hold the same bytes.
bool same_file(const std::string &a, const std::string &b) {
  std::FILE *fa = std::fopen(a.c_str(), "rb"),
            *fb = std::fopen(b.c_str(), "rb");
  if (fa == nullptr || fb == nullptr)
    die("reading the output");
  static char ba[1 << 16], bb[1 << 16];
  bool same = true;
  for (;;) {
    std::size_t na = std::fread(ba, 1, sizeof ba, fa),
                nb = std::fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) {
      same = false;
      break;
    }
    if (na == 0)
      break;
  }
  std::fclose(fa);
  std::fclose(fb);
  return same;
}

// An 8-byte word of lower-case letters, a different one for each i.
std::string word8(std::size_t i) {
  std::string w(8, 'a');
  for (std::size_t k = 8; k-- > 0; i /= 26)
    w[k] = static_cast<char>('a' + i % 26);
  return w;
}

// n pushes of 8-byte words, a listing and the exit choice. The words come
// in blocks of a thousand different ones, so that the driver holds little
// and its forks stay cheap.
script main_session(std::size_t n) {
  auto block = [](std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
      s += "1\n" + word8(i) + "\n";
    return s;
  };
  const std::size_t per_block = 1000;
  return {{block(per_block), n / per_block},
          {block(n % per_block), 1},
          {"3\n4\n", 1}};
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
double instructions(const char *program, const script &input) {
  run_options o;
  o.count_output = true;
  o.stdout_path = "/dev/null";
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

// The median ratio of a's wall time to b's over pairs of runs, taken in
// alternating order; a() and b() each run once and return their time.
double paired(int pairs, const std::function<double()> &a,
              const std::function<double()> &b, double *a_median = nullptr,
              double *b_median = nullptr) {
  std::vector<double> ratios, as, bs;
  for (int i = 0; i < pairs; ++i) {
    double ta, tb;
    if (i % 2 == 0) {
      ta = a();
      tb = b();
    } else {
      tb = b();
      ta = a();
    }
    ratios.push_back(ta / tb);
    as.push_back(ta);
    bs.push_back(tb);
  }
  if (a_median != nullptr)
    *a_median = median(as);
  if (b_median != nullptr)
    *b_median = median(bs);
  return median(ratios);
}

bool report(const char *name, double value, double limit, const char *unit,
            const char *what, bool check) {
  bool ok = !check || value <= limit;
  std::printf(
      "%-7s %8.2f %-6s (limit %.2f)  %s%s\n", name, value, unit, limit, what,
      check ? (ok ? "  ok" : "  MISSED") : "  (quick round: not checked)");
  std::fflush(stdout);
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
  const std::size_t main_n = quick ? 20000 : 2000000;
  const std::size_t growth_small = quick ? 2000 : 200000,
                    growth_big = growth_small * 100;
  const std::size_t trip_n = quick ? 2000 : 200000;
  const std::size_t screen_n = quick ? 200 : 20000;
  const int pairs = quick ? 3 : 31, few_pairs = quick ? 3 : 11;
  bool ok = true;

  // 1. The main session: the same bytes as the baseline's, its
  // instructions, and its time to /dev/null and to a file.
  script input = main_session(main_n);
  std::string prog_file = temporary("out"), base_file = temporary("base");
  run({prog}, input, to_path(prog_file));
  run({base}, input, to_path(base_file));
  if (!same_file(prog_file, base_file)) {
    std::fprintf(stderr, "bench: the baseline wrote other bytes\n");
    return 2;
  }
  double prog_instructions = instructions(prog, input),
         base_instructions = instructions(base, input);
  if (prog_instructions > 0 && base_instructions > 0) {
    std::printf("instr: stackmenu %.1fM, baseline %.1fM (callgrind)\n",
                prog_instructions / 1e6, base_instructions / 1e6);
    ok &= report("instr", prog_instructions / base_instructions, 0.50, "x",
                 "instructions against the baseline", !quick);
  } else {
    std::printf("instr: not counted: valgrind cannot run here\n");
  }

  double a = 0, b = 0;
  double ratio = paired(
      pairs, [&] { return run({prog}, input, to_path("/dev/null")).seconds; },
      [&] { return run({base}, input, to_path("/dev/null")).seconds; }, &a, &b);
  std::printf("null: stackmenu %.1f ms, baseline %.1f ms (medians of %d)\n",
              a * 1e3, b * 1e3, pairs);
  ok &= report("null", ratio, 0.80, "x",
               "wall time to /dev/null against the baseline", !quick);

  ratio = paired(
      pairs, [&] { return run({prog}, input, to_path(prog_file)).seconds; },
      [&] { return run({base}, input, to_path(base_file)).seconds; }, &a, &b);
  unlink(prog_file.c_str());
  unlink(base_file.c_str());
  std::printf("file: stackmenu %.1f ms, baseline %.1f ms (medians of %d)\n",
              a * 1e3, b * 1e3, pairs);
  ok &= report("file", ratio, 0.70, "x",
               "wall time to a file against the baseline", !quick);

  // 2. Peak memory per element, above an empty run.
  long empty_kb = 1L << 40, full_kb = 1L << 40;
  for (int i = 0; i < 3; ++i) {
    empty_kb = std::min(empty_kb, meter.measure({{"4\n", 1}}));
    full_kb = std::min(full_kb, meter.measure(input));
  }
  double per_element =
      (full_kb - empty_kb) * 1024.0 / static_cast<double>(main_n);
  std::printf("memory: %ld KiB empty, %ld KiB with %zu elements\n", empty_kb,
              full_kb, main_n);
  ok &= report("memory", per_element, 32.1, "bytes",
               "peak resident memory per element", !quick);
  // Output to a file has a buffer of 1 MiB, which this session fills: a
  // cost of the run, not of its elements, shown but not held to the limit.
  {
    std::string out = temporary("memory");
    long file_kb = 1L << 40;
    for (int i = 0; i < 3; ++i)
      file_kb = std::min(file_kb, meter.measure(input, out));
    unlink(out.c_str());
    std::printf("memory: %.2f bytes per element with the output to a file\n",
                (file_kb - empty_kb) * 1024.0 / static_cast<double>(main_n));
  }

  // 3. Growth: a hundred times the elements.
  {
    script small = main_session(growth_small), big = main_session(growth_big);
    ratio = paired(
        few_pairs,
        [&] { return run({prog}, big, to_path("/dev/null")).seconds; },
        [&] { return run({prog}, small, to_path("/dev/null")).seconds; }, &a,
        &b);
    std::printf("growth: %zu elements %.1f ms, %zu elements %.1f ms "
                "(medians of %d)\n",
                growth_big, a * 1e3, growth_small, b * 1e3, few_pairs);
    ok &=
        report("growth", ratio, 110, "x", "time for 100x the elements", !quick);
  }

  // 4. Beside it: a round trip with standard output on a pipe.
  {
    script trip = {{round_trip(trip_n), 1}};
    std::size_t prog_bytes = 0, base_bytes = 0;
    ratio = paired(
        pairs,
        [&] {
          auto r = run({prog}, trip, {});
          prog_bytes = r.out_bytes;
          return r.seconds;
        },
        [&] {
          auto r = run({base}, trip, {});
          base_bytes = r.out_bytes;
          return r.seconds;
        },
        &a, &b);
    if (prog_bytes != base_bytes) {
      std::fprintf(stderr, "bench: the baseline wrote %zu bytes, not %zu\n",
                   base_bytes, prog_bytes);
      return 2;
    }
    std::printf("pipes: stackmenu %.1f ms, baseline %.1f ms (medians of %d)\n",
                a * 1e3, b * 1e3, pairs);
    ok &= report("pipes", ratio, 1.15, "x",
                 "wall time to a pipe against the baseline", !quick);
  }

  // 5. On a pseudo-terminal, against cat writing the same bytes to one.
  {
    std::string path = temporary("screen");
    std::string bytes = screen_bytes(screen_n);
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                      static_cast<ssize_t>(bytes.size()))
      die("temporary file");
    close(fd);
    script screen_input = {{pushes(screen_n) + "3\n4\n", 1}};
    run_options on_pty;
    on_pty.stdout_on_pty = true;
    ratio = paired(
        pairs,
        [&] {
          run_options o = on_pty;
          o.key = "x";
          return run({prog}, screen_input, o).seconds;
        },
        [&] {
          return run({"/bin/cat", path}, {}, on_pty).seconds;
        });
    unlink(path.c_str());
    ok &= report("pty", ratio, 1.25, "x",
                 "wall time against cat to a pseudo-terminal", !quick);
  }
  return ok ? 0 : 1;
}
