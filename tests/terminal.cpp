/*
 * Runs a program in a tmux pane and reads back what it shows, so that tests can compare the two.
 * The constructor starts a tmux server on a socket in a fresh temporary directory, and the methods
 * then reach the pane through tmux(), which runs one client command on that socket. What concerns
 * the job itself goes through files named after report_ in the same directory. The pane changes in
 * its own time, so states are awaited by polling with wait_for(), and the assertion helpers at the
 * end build on such polls and put the screen into most of their failure messages.
 */
#include "terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process.h"
#include "transcript.h"

namespace testing_support {

namespace {

// A file that does not exist yet reads as an empty string, which the callers take as "nothing
// reported so far".
std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Ends the tmux server on socket, and with it what runs in its panes, and
// takes dir away, once the test that started them is gone, however it went:
// the end of its terminal, or a kill on a timeout, which runs no
// destructor. The watch is a process of its own, out of the test's group
// and session, as what ends a test on a timeout ends those; it learns that
// the test is gone when the last end of the pipe that the test holds (the
// returned descriptor) closes.
int watch_over(const std::string &socket, const std::string &dir) {
  int alive[2];
  // Close-on-exec keeps the write end out of the tmux server and other commands the test runs; a
  // copy there would keep the pipe open after the test had gone.
  if (pipe2(alive, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2 failed");
  pid_t child = fork();
  if (child == 0) {
    setsid();
    // The first child exits at once, so the test can reap it below without waiting for the watch
    // itself.
    if (fork() != 0)
      _exit(0);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
      dup2(null, fd);
    // This also closes the watch's own copy of alive[1]; with that open, the read below would
    // never see the end of the pipe.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != alive[0])
        close(fd);
    char byte;
    // Nothing is ever written to the pipe, so the read returns 0 when the last write end closes;
    // only an interrupted read is tried again.
    while (read(alive[0], &byte, 1) < 0 && errno == EINTR) {
    }
    pid_t tmux = fork();
    if (tmux == 0) {
      execlp("tmux", "tmux", "-S", socket.c_str(), "kill-server",
             static_cast<char *>(nullptr));
      _exit(127);
    }
    // The socket lies in dir, so the client must be done with it before the directory is removed.
    waitpid(tmux, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    _exit(0);
  }
  close(alive[0]);
  waitpid(child, nullptr, 0);
  return alive[1];
}

} // namespace

terminal::terminal(std::vector<std::string> command,
                   std::vector<std::string> env, terminal_options options)
    : options_(options) {
  char tmpl[] = "/tmp/stackmenu-tty-XXXXXX";
  if (mkdtemp(tmpl) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  socket_ = dir_ + "/socket";
  report_ = dir_ + "/report";
  // The watch stands before the first tmux command, so a test killed during the start is covered
  // too.
  watch_ = watch_over(socket_, dir_);
  std::ofstream(dir_ + "/tmux.conf")
      << "set -g status off\nset -g history-limit 100000\n";
  if (command.empty())
    command = {program()};

  // The pane's command line becomes, for env {"-LANG", "A=b"}: env -uLANG LC_ALL=C.UTF-8 A=b, then
  // ttyparent with the report path and its options, "--", and the command. The removals need a
  // pass of their own because env takes its options before the first assignment.
  std::vector<std::string> args = {"-f",          dir_ + "/tmux.conf",
                                   "new-session", "-d",
                                   "-x",          std::to_string(options.cols),
                                   "-y",          std::to_string(options.rows),
                                   "env"};
  // The program runs in a UTF-8 locale unless the test asks for another.
  for (const std::string &e : env)
    if (e[0] == '-')
      args.push_back("-u" + e.substr(1));
  args.push_back("LC_ALL=C.UTF-8");
  // These follow the default because the last assignment of a name wins, which lets a test set its
  // own LC_ALL.
  for (const std::string &e : env)
    if (e[0] != '-')
      args.push_back(e);
  args.insert(args.end(), {TTYPARENT_PATH, report_});
  if (options.job != nullptr)
    args.push_back(options.job);
  if (options.hold)
    args.push_back("--hold");
  args.push_back("--");
  args.insert(args.end(), command.begin(), command.end());
  tmux(args);
}

terminal::~terminal() {
  tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  // Closed last: the watch wakes on this, and by then the server and the directory have already
  // been dealt with here.
  close(watch_);
}

std::string terminal::tmux(const std::vector<std::string> &args) {
  std::vector<std::string> command = {"tmux", "-S", socket_};
  if (options_.utf8)
    command.push_back("-u");
  command.insert(command.end(), args.begin(), args.end());
  return run_command(command).out;
}

std::vector<std::string> terminal::screen() {
  std::vector<std::string> rows =
      transcript::rows(tmux({"capture-pane", "-p"}));
  // Pads or cuts to the pane's height, so callers may index any row from 0 to rows - 1 even when
  // tmux printed less.
  rows.resize(static_cast<std::size_t>(options_.rows));
  return rows;
}

std::string terminal::screen_text() {
  std::string text;
  for (const std::string &row : screen())
    text += row + "\n";
  return text;
}

std::string terminal::screen_with_attributes() {
  return tmux({"capture-pane", "-p", "-e"});
}

std::string terminal::display(const std::string &format) {
  std::string text = tmux({"display", "-p", format});
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

std::pair<int, int> terminal::cursor() {
  std::istringstream s(display("#{cursor_x} #{cursor_y}"));
  // With no output from tmux both stay -1, which matches no real position.
  int x = -1, y = -1;
  s >> x >> y;
  return {x, y};
}

std::string terminal::title() {
  return display("#{pane_title}");
}

int terminal::history() {
  return std::atoi(display("#{history_size}").c_str());
}

std::vector<std::string> terminal::scrollback(int rows) {
  // tmux counts lines from 0 at the top of the visible screen and backwards into the history, so 5
  // rows give "-S -5".
  return transcript::rows(
      tmux({"capture-pane", "-p", "-S", std::to_string(-rows)}));
}

void terminal::type(const std::string &text) {
  // With -l the text is not looked up as key names: "Up" types two letters here, while keys()
  // presses the arrow.
  tmux({"send-keys", "-l", text});
}

void terminal::keys(const std::vector<std::string> &names) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void terminal::type_apart(const std::vector<std::string> &pieces, int gap_ms) {
  // Dividing by 1000.0 keeps the fraction: 50 ms gives "sleep 0.050000". All pieces go in one
  // client call, where run-shell holds up the next send-keys until its sleep ends, so starting a
  // client adds nothing to the gap.
  const std::string sleep = "sleep " + std::to_string(gap_ms / 1000.0);
  std::vector<std::string> args;
  for (const std::string &piece : pieces) {
    if (!args.empty())
      args.insert(args.end(), {";", "run-shell", sleep, ";"});
    args.insert(args.end(), {"send-keys", "-l", piece});
  }
  tmux(args);
}

void terminal::paste(const std::string &text) {
  std::string path = dir_ + "/paste";
  // The temporary stream is closed at the end of this statement, so the file is complete when tmux
  // loads it.
  std::ofstream(path) << text;
  tmux({"load-buffer", path});
  tmux({"paste-buffer", "-d"});
}

void terminal::press_or_send(const char *key, int sig) {
  if (key != nullptr)
    keys({key});
  else
    kill(job(), sig);
}

bool terminal::single_key_mode() {
  if (tty_.empty())
    tty_ = display("#{pane_tty}"); // the pane's terminal, for its whole life
  // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal.
  int fd = open(tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return false;
  termios t{};
  bool ok = tcgetattr(fd, &t) == 0;
  close(fd);
  return ok && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
}

bool terminal::wait_for(const std::function<bool()> &pred,
                        std::chrono::milliseconds limit) {
  // The condition is tested before the clock, so it runs at least once, whatever the limit.
  auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool terminal::wait_for_screen(const std::string &text) {
  return wait_for(
      [&] { return screen_text().find(text) != std::string::npos; });
}

bool terminal::wait_for_row(int row, const std::string &text) {
  return wait_for([&] { return screen()[row] == text; });
}

int terminal::job() {
  std::string pid;
  // The predicate fills pid as it polls, so the text that ended the wait is the one converted.
  wait_for([&] { return !(pid = read_file(report_ + ".pid")).empty(); });
  return std::atoi(pid.c_str());
}

int terminal::stops() {
  return std::atoi(read_file(report_ + ".stopped").c_str());
}

void terminal::continue_job() {
  std::ofstream(report_ + ".go") << "go\n";
}

std::string terminal::report() {
  std::string text;
  wait_for([&] { return !(text = read_file(report_)).empty(); });
  return text;
}

std::string parent_report(const std::string &end, int stops, bool modes_same,
                          bool stopped_modes_same) {
  auto same = [](bool s) { return s ? "same" : "changed"; };
  // Tests compare this text as a whole with the parent's file. For "exit 0" and 1 stop it is "exit
  // 0", "modes same", "stops 1" and "stopped-modes same", each ended by a line feed.
  return end + "\nmodes " + same(modes_same) + "\nstops " +
         std::to_string(stops) + "\nstopped-modes " + same(stopped_modes_same) +
         "\n";
}

// The menu alone on a cleared screen, with the cursor after the prompt.
::testing::AssertionResult shows_menu(terminal &t) {
  const std::vector<std::string> menu_rows = transcript::rows(transcript::menu);
  const std::pair<int, int> after_prompt(
      static_cast<int>(transcript::choice_prompt.size()),
      transcript::choice_row);
  bool ok = t.wait_for([&] {
    auto rows = t.screen();
    // Rows below the menu must be empty, so leftovers of an earlier screen fail the match.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] != (i < menu_rows.size() ? menu_rows[i] : ""))
        return false;
    return t.cursor() == after_prompt;
  });
  if (ok)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no menu on the screen:\n"
                                       << t.screen_text();
}

::testing::AssertionResult waits_for_key(terminal &t) {
  // Looks at the terminal's modes alone; a test that needs certain rows has to wait for them as
  // well.
  if (t.wait_for([&] { return t.single_key_mode(); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no key wait; the screen is:\n"
                                       << t.screen_text();
}

::testing::AssertionResult shows_menu_after(terminal &t,
                                            const std::string &typed) {
  t.type(typed);
  return shows_menu(t) << " after " << ::testing::PrintToString(typed);
}

::testing::AssertionResult waits_for_key_after(terminal &t,
                                               const std::string &typed) {
  t.type(typed);
  return waits_for_key(t) << " after " << ::testing::PrintToString(typed);
}

::testing::AssertionResult shows_again(terminal &t,
                                       const std::vector<std::string> &rows,
                                       std::pair<int, int> cursor) {
  if (t.wait_for([&] { return t.screen() == rows && t.cursor() == cursor; }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not repainted as it was:\n"
                                       << t.screen_text();
}

::testing::AssertionResult continued_after_stop(terminal &t, const char *key,
                                                int sig) {
  bool waited = t.single_key_mode();
  // Both values are taken before the stop is caused, as the checks below compare against them.
  int stops = t.stops();
  t.press_or_send(key, sig);
  if (!t.wait_for([&] { return t.stops() == stops + 1; }))
    return ::testing::AssertionFailure() << "the job did not stop";
  if (waited && !t.wait_for([&] { return t.single_key_mode(); }))
    return waits_for_key(t) << " after the stop";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult repainted_after_stop(terminal &t, const char *key,
                                                int sig) {
  // Taken as it stands, without polling, so the caller must have waited until the screen is fully
  // drawn.
  auto before = t.screen();
  auto cursor = t.cursor();
  ::testing::AssertionResult continued = continued_after_stop(t, key, sig);
  if (!continued)
    return continued;
  return shows_again(t, before, cursor);
}

::testing::AssertionResult blank(terminal &t) {
  if (t.wait_for([&] {
        for (const std::string &row : t.screen())
          if (!row.empty())
            return false;
        return true;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen is not blank:\n"
                                       << t.screen_text();
}

} // namespace testing_support
