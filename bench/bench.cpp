// bench STACKMENU BASELINE [--quick] [--flags FLAGS]
//
// Measures stackmenu against floors that do the same I/O, and prints its
// figures with their limits; a whole run takes about two minutes. The main
// session is 2,000,000 pushes of 8-byte words, a listing and the exit, its
// input on a pipe:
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
// And the physical limit of each of those four runs, shown beside the
// floors and held to no limit: the program's own reads and writes,
// recorded by a library preloaded into it (record_io.cpp) and made again
// by the replay (replay.cpp) with the same sizes, in the same order, with
// the same bytes and nothing else; the program's time against the
// replay's. Both are looked for beside this program; without them the
// limit is not measured.
//
// Times are taken in rounds, each of which runs the program and what it
// is held against once, in an order that turns each round. A time figure
// is the median of the rounds' ratios, shown with the interval that holds
// the true median with a chance of 95%, from the ratios' ranks alone. A
// machine that others load spreads the ratios, and the interval widens: a
// figure misses its limit only when the whole interval lies above it, and
// when the limit lies inside, the benchmark says that this machine cannot
// tell. Exits 1 when a figure misses its limit, 2 when it cannot measure.
//
// The limits hold for code built as the default build (RelWithDebInfo)
// and Debian's package build it: at -O2, without sanitizers. FLAGS are the
// compiler flags that the program and the baseline were built with, which
// the build passes; given flags that build at another level, or with a
// sanitizer, the benchmark refuses to run and says which build it needs.
// --quick runs small and checks nothing; without valgrind, the
// instructions are not counted.
#include <algorithm>
#include <cerrno>
#include <cmath>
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

// The times of rounds of runs: time[round][run].
using times = std::vector<std::vector<double>>;
using timed_run = std::function<double()>;

// Where --times writes every run's time, a line each: the figure, the
// round, the run (0 the program, 1 what it is held against, 2 its replay)
// and the seconds.
std::FILE *times_out = nullptr;

// Runs each of runs once a round, for n rounds, in an order that turns by
// one each round, so that each run comes first, and after each other, as
// often as the others.
times rounds(const char *figure, int n, const std::vector<timed_run> &runs) {
  times t(n, std::vector<double>(runs.size()));
  for (int r = 0; r < n; ++r)
    for (std::size_t k = 0; k < runs.size(); ++k) {
      std::size_t i = (r + k) % runs.size();
      t[r][i] = runs[i]();
      if (times_out != nullptr)
        std::fprintf(times_out, "%s %d %zu %.6f\n", figure, r, i, t[r][i]);
    }
  return t;
}

std::vector<double> column(const times &t, std::size_t run) {
  std::vector<double> c;
  for (const std::vector<double> &round : t)
    c.push_back(round[run]);
  return c;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a time figure says of run a against run b: the median of the
// rounds' ratios, and the interval that holds the ratio's true median with
// a chance of 95% (by the ranks of the ratios alone, whatever their
// spread).
struct comparison {
  double ratio, low, high;
  double a_time, b_time; // the medians, in seconds
  std::size_t rounds;
};

// The rank, from 0, of the lower end of that interval among n sorted
// ratios (the upper end's is n - 1 less it): the most below which the
// median falls with a chance of 2.5% at most, as a coin's tosses count.
std::size_t lower_rank(std::size_t n) {
  double below = std::pow(0.5, static_cast<double>(n)), // k ratios below
      chance = below;                                   // k or fewer
  std::size_t k = 0;
  while (k + 1 < n / 2) {
    below *= static_cast<double>(n - k) / static_cast<double>(k + 1);
    if (chance + below > 0.025)
      break;
    chance += below;
    ++k;
  }
  return k;
}

comparison compare(const times &t, std::size_t a, std::size_t b) {
  std::vector<double> ratios;
  for (const std::vector<double> &round : t)
    ratios.push_back(round[a] / round[b]);
  std::sort(ratios.begin(), ratios.end());
  std::size_t n = ratios.size(), lo = lower_rank(n);
  return {ratios[n / 2],        ratios[lo],           ratios[n - 1 - lo],
          median(column(t, a)), median(column(t, b)), n};
}

bool report(const char *name, double value, double limit, const char *unit,
            const char *what, bool check) {
  bool ok = !check || value <= limit;
  std::printf(
      "%-7s %8.3f %-6s (limit %.3f)  %s%s\n", name, value, unit, limit, what,
      check ? (ok ? "  ok" : "  MISSED") : "  (quick round: not checked)");
  std::fflush(stdout);
  return ok;
}

// A time figure misses its limit only when its whole interval lies above
// it: a busy machine widens the interval, and does not make a figure that
// holds on an idle one miss. When the limit lies inside the interval, this
// machine cannot tell, and says so.
bool report(const char *name, const comparison &c, double limit,
            const char *what, bool check) {
  const char *verdict = !check            ? "  (quick round: not checked)"
                        : c.high <= limit ? "  ok"
                        : c.low > limit   ? "  MISSED"
                                          : "  unsure: within the noise";
  std::printf("%-7s %8.3f x      (limit %.3f)  %s%s\n"
              "        %.3f to %.3f over %zu rounds; medians %.1f ms and "
              "%.1f ms\n",
              name, c.ratio, limit, what, verdict, c.low, c.high, c.rounds,
              c.a_time * 1e3, c.b_time * 1e3);
  std::fflush(stdout);
  return !check || c.low <= limit;
}

// The physical limit of a run, shown: the program against its replay.
void report_limit(const comparison &c, const char *where) {
  std::printf("limit   %8.3f x      against its own reads and writes, "
              "replayed %s\n"
              "        %.3f to %.3f; medians %.1f ms and %.1f ms\n",
              c.ratio, where, c.low, c.high, c.a_time * 1e3, c.b_time * 1e3);
  std::fflush(stdout);
}

// The last optimization level that flags ask for, as GCC and clang take
// them ("-O" alone is -O1); "0" when they ask for none.
std::string optimization(const std::string &flags) {
  std::string level = "0";
  std::size_t at = 0;
  while ((at = flags.find("-O", at)) != std::string::npos) {
    if (at == 0 || flags[at - 1] == ' ') {
      std::size_t end = flags.find(' ', at);
      level =
          flags.substr(at + 2, end == std::string::npos ? end : end - at - 2);
      if (level.empty())
        level = "1";
    }
    at += 2;
  }
  return level;
}

// The program's own reads and writes in a run, recorded, and their replay.
struct replayer {
  std::string recorder, replay;  // empty when not built beside the benchmark
  std::vector<std::string> made; // the records' files, removed at the end

  explicit replayer(const char *bench) {
    std::string self = bench;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
      self.assign(path, static_cast<std::size_t>(n));
    std::string dir = self.substr(0, self.rfind('/') + 1);
    recorder = dir + "libstackmenu_record_io.so";
    replay = dir + "stackmenu_replay";
    if (access(recorder.c_str(), R_OK) != 0 ||
        access(replay.c_str(), X_OK) != 0)
      recorder.clear();
  }
  ~replayer() {
    for (const std::string &f : made)
      unlink(f.c_str());
  }
  bool ready() const { return !recorder.empty(); }

  // Records a run of the program, and returns the replay's command for it,
  // whose last argument is the file of the bytes that the run wrote.
  std::vector<std::string> record(const char *prog, const script &input,
                                  run_options o, const char *name) {
    std::string base = temporary(name);
    made.push_back(base);
    made.push_back(base + ".calls");
    made.push_back(base + ".bytes");
    o.env.push_back("LD_PRELOAD=" + recorder);
    o.env.push_back("STACKMENU_RECORD=" + base);
    run({prog}, input, o);
    return {replay, base + ".calls", base + ".bytes"};
  }
};

} // namespace

int main(int argc, char **argv) {
  bool quick = false;
  const char *flags = nullptr;
  int n_rounds = 0; // as the figures need, unless --rounds says
  std::vector<const char *> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc)
      flags = argv[++i];
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      n_rounds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc)
      times_out = std::fopen(argv[++i], "w");
    else
      programs.push_back(argv[i]);
  }
  if (programs.size() != 2) {
    std::fprintf(stderr, "usage: bench STACKMENU BASELINE [--quick] "
                         "[--flags FLAGS] [--rounds N] [--times FILE]\n");
    return 2;
  }
  if (flags != nullptr && !quick) {
    std::string f = flags, level = optimization(f);
    if (level != "2" || f.find("-fsanitize") != std::string::npos) {
      std::fprintf(
          stderr,
          "bench: the limits are for code built at -O2 without "
          "sanitizers, as the default build (RelWithDebInfo) builds "
          "it, and this build's flags are \"%s\": configure a build "
          "folder without CMAKE_BUILD_TYPE, or with RelWithDebInfo, "
          "and run the benchmark there\n",
          f.substr(std::min(f.size(), f.find_first_not_of(' '))).c_str());
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  const char *prog = programs[0], *base = programs[1];
  peak_meter meter;
  meter.start(prog);
  replayer replays(argv[0]);
  const std::size_t main_n = quick ? 20000 : 2000000;
  const std::size_t growth_small = quick ? 2000 : 200000,
                    growth_big = growth_small * 100;
  const std::size_t trip_n = quick ? 2000 : 200000;
  const std::size_t screen_n = quick ? 200 : 20000;
  const int many = n_rounds > 0 ? n_rounds : quick ? 3 : 31;
  const int few = n_rounds > 0 ? n_rounds : quick ? 3 : 11;
  bool ok = true;
  if (!quick)
    std::printf("bench: about two minutes; %d rounds of each time\n", many);
  if (!replays.ready())
    std::printf("bench: no replay beside the benchmark: the physical limits "
                "are not measured\n");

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
  // The replays of the session, to /dev/null and to a file, each as the
  // program writes there (its buffer is larger for a file).
  std::vector<std::string> null_replay, file_replay;
  if (replays.ready()) {
    null_replay = replays.record(prog, input, to_path("/dev/null"), "null");
    std::string out = temporary("recorded");
    file_replay = replays.record(prog, input, to_path(out), "file");
    unlink(out.c_str());
    if (!same_file(null_replay[2], prog_file) ||
        !same_file(file_replay[2], prog_file)) {
      std::fprintf(stderr, "bench: the record holds other bytes\n");
      return 2;
    }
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

  // The program, the baseline and, where it is measured, the replay.
  auto runs_of = [&](const script &in, const run_options &o,
                     const std::vector<std::string> &replay) {
    std::vector<timed_run> r = {[&, o] { return run({prog}, in, o).seconds; },
                                [&, o] { return run({base}, in, o).seconds; }};
    if (!replay.empty())
      r.push_back([&, o, replay] { return run(replay, in, o).seconds; });
    return r;
  };
  times t =
      rounds("null", many, runs_of(input, to_path("/dev/null"), null_replay));
  ok &= report("null", compare(t, 0, 1), 0.80,
               "wall time to /dev/null against the baseline", !quick);
  if (!null_replay.empty())
    report_limit(compare(t, 0, 2), "to /dev/null");

  t = rounds("file", many, runs_of(input, to_path(prog_file), file_replay));
  unlink(prog_file.c_str());
  unlink(base_file.c_str());
  ok &= report("file", compare(t, 0, 1), 0.70,
               "wall time to a file against the baseline", !quick);
  if (!file_replay.empty())
    report_limit(compare(t, 0, 2), "to a file");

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
    t = rounds(
        "growth", few,
        {[&] { return run({prog}, big, to_path("/dev/null")).seconds; },
         [&] { return run({prog}, small, to_path("/dev/null")).seconds; }});
    std::printf("growth: %zu elements against %zu\n", growth_big, growth_small);
    ok &= report("growth", compare(t, 0, 1), 110, "time for 100x the elements",
                 !quick);
  }

  // 4. Beside it: a round trip with standard output on a pipe.
  {
    script trip = {{round_trip(trip_n), 1}};
    std::vector<std::string> replay;
    if (replays.ready())
      replay = replays.record(prog, trip, {}, "pipe");
    std::size_t prog_bytes = 0, base_bytes = 0;
    std::vector<timed_run> r = {[&] {
                                  auto o = run({prog}, trip, {});
                                  prog_bytes = o.out_bytes;
                                  return o.seconds;
                                },
                                [&] {
                                  auto o = run({base}, trip, {});
                                  base_bytes = o.out_bytes;
                                  return o.seconds;
                                }};
    if (!replay.empty())
      r.push_back([&] { return run(replay, trip, {}).seconds; });
    t = rounds("pipes", many, r);
    if (prog_bytes != base_bytes) {
      std::fprintf(stderr, "bench: the baseline wrote %zu bytes, not %zu\n",
                   base_bytes, prog_bytes);
      return 2;
    }
    ok &= report("pipes", compare(t, 0, 1), 1.15,
                 "wall time to a pipe against the baseline", !quick);
    if (!replay.empty())
      report_limit(compare(t, 0, 2), "to a pipe");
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
    run_options with_key = on_pty;
    with_key.key = "x";
    std::vector<std::string> replay;
    if (replays.ready())
      replay = replays.record(prog, screen_input, with_key, "pty");
    std::vector<timed_run> r = {
        [&] { return run({prog}, screen_input, with_key).seconds; },
        [&] {
          return run({"/bin/cat", path}, {}, on_pty).seconds;
        }};
    if (!replay.empty())
      r.push_back([&] { return run(replay, screen_input, on_pty).seconds; });
    t = rounds("pty", many, r);
    unlink(path.c_str());
    ok &= report("pty", compare(t, 0, 1), 1.25,
                 "wall time against cat to a pseudo-terminal", !quick);
    if (!replay.empty())
      report_limit(compare(t, 0, 2), "to a pseudo-terminal");
  }
  return ok ? 0 : 1;
}
