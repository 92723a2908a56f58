// ttyparent REPORT [--background | --bg-first | --no-job-control] [--hold]
//           -- COMMAND...
//
// Runs COMMAND as the foreground job of the terminal on standard input, the
// way a job-control shell would: it records how the job ended and whether
// the terminal's modes are what they were before it started, both while the
// job is stopped and after it has ended. When the job stops, this parent
// does what a shell does: it takes the terminal back, puts its own modes
// back on it, and says so on the screen; then it continues the job at once
// in the foreground, as fg would. After the job has ended it repairs
// nothing. The report is written to REPORT, the job's process id to
// REPORT.pid; then this parent waits to be killed, so that the screen stays
// as the job left it.
//
// --background starts the job in the background, as `job &` does: in a
// group of its own that does not have the terminal. The first time it stops
// this parent continues it where it is, as bg would; after that, in the
// foreground. --bg-first starts it in the foreground, and continues its
// first stop in the background, as bg would. --no-job-control runs it as a
// terminal emulator does that starts a program with no shell: in this
// parent's own group, which no shell watches (it is orphaned: a stop from
// the keyboard never happens there). --hold keeps a stopped job stopped,
// with the terminal in this parent's modes, until the file REPORT.go
// appears (it is then taken away), as a user at a shell types ahead before
// fg.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool same_modes(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

void write_file(const std::string &path, const std::string &text) {
  std::string tmp = path + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr)
    return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

} // namespace

int main(int argc, char **argv) {
  int command = 2;
  bool background = false, bg_first = false, job_control = true, hold = false,
       known = true;
  for (; command < argc && std::strcmp(argv[command], "--") != 0; ++command)
    if (std::strcmp(argv[command], "--background") == 0)
      background = bg_first = true;
    else if (std::strcmp(argv[command], "--bg-first") == 0)
      bg_first = true;
    else if (std::strcmp(argv[command], "--no-job-control") == 0)
      job_control = false;
    else if (std::strcmp(argv[command], "--hold") == 0)
      hold = true;
    else
      known = false;
  if (argc < 2 || !known || ++command >= argc) {
    std::fprintf(stderr, "usage: ttyparent REPORT [--background | "
                         "--bg-first | --no-job-control] [--hold] -- "
                         "COMMAND...\n");
    return 2;
  }
  std::string report = argv[1];
  termios before{};
  if (tcgetattr(0, &before) != 0) {
    std::perror("ttyparent: tcgetattr");
    return 2;
  }
  // Handing the terminal back and forth from the background needs these.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);

  pid_t job = fork();
  if (job == 0) {
    if (job_control)
      setpgid(0, 0);
    if (job_control && !background)
      tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    signal(SIGTTIN, SIG_DFL);
    rlimit no_core{0, 0}; // the tests end jobs by signals that dump core
    setrlimit(RLIMIT_CORE, &no_core);
    execvp(argv[command], argv + command);
    _exit(127);
  }
  if (job_control)
    setpgid(job, job);
  if (job_control && !background)
    tcsetpgrp(0, job);
  write_file(report + ".pid", std::to_string(job) + "\n");

  int stops = 0;
  bool stopped_modes_same = true;
  int status = 0;
  for (;;) {
    if (waitpid(job, &status, WUNTRACED) < 0)
      return 2;
    if (!WIFSTOPPED(status))
      break;
    ++stops;
    termios now{};
    tcgetattr(0, &now);
    stopped_modes_same = stopped_modes_same && same_modes(before, now);
    tcsetpgrp(0, getpgrp());
    tcsetattr(0, TCSADRAIN, &before);
    bool to_foreground = !bg_first || stops > 1;
    const char *note = to_foreground ? "\r\n[job stopped]\r\n$ fg\r\n"
                                     : "\r\n[job stopped]\r\n$ bg\r\n";
    if (write(1, note, std::strlen(note)) < 0) {
    }
    write_file(report + ".stopped", std::to_string(stops) + "\n");
    for (std::string go = report + ".go"; hold && std::remove(go.c_str()) != 0;)
      usleep(10000);
    if (to_foreground)
      tcsetpgrp(0, job);
    kill(job_control ? -job : job, SIGCONT);
  }
  // The job has ended once every process of its group has: a helper of its
  // own may put the terminal back a moment after the first has ended (as
  // wine's console host does).
  for (int i = 0; job_control && i < 500 && kill(-job, 0) == 0; ++i)
    usleep(10000);
  tcsetpgrp(0, getpgrp());
  termios after{};
  tcgetattr(0, &after);

  std::string text;
  if (WIFEXITED(status))
    text += "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
  else
    text += "signal " + std::to_string(WTERMSIG(status)) + "\n";
  text += std::string("modes ") +
          (same_modes(before, after) ? "same" : "changed") + "\n";
  text += "stops " + std::to_string(stops) + "\n";
  text += std::string("stopped-modes ") +
          (stopped_modes_same ? "same" : "changed") + "\n";
  write_file(report, text);
  for (;;)
    pause();
}
