/*
 * Runs a batch file inside a DOSBox process whose drive C is a temporary folder on the host. A run
 * writes the batch and a configuration into that folder, forks DOSBox, then polls until the
 * process ends. The folder is the channel both ways: tests put files in before the run and read
 * results from it afterwards. pid_ tracks one process at a time and is -1 when there is none to
 * wait for, so a batch has to end or be stopped before the next one starts. The free functions at
 * the end build batch lines and parse what DOS programs wrote.
 */
#include "dosbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// What has changed in the folder shows as a change of this.
std::string signature(const std::string &dir) {
  // Only names and sizes count, in directory order: A.TXT with 12 bytes adds "A.TXT12;". A log
  // that grows therefore changes the result.
  std::string s;
  std::error_code ignored;
  for (const auto &e : fs::directory_iterator(dir, ignored)) {
    s += e.path().filename().string();
    s += std::to_string(e.file_size(ignored));
    s += ';';
  }
  return s;
}

} // namespace

dosbox::dosbox() {
  // A writable array, because mkdtemp replaces the X's in place with the name it created.
  char tmpl[] = "/tmp/stackmenu-dos-XXXXXX";
  if (mkdtemp(tmpl) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  dir_ = tmpl;
  fs::create_directory(dir_ + "/home");
  fs::copy_file(STACKMEN_COM, dir_ + "/STACKMEN.COM");
  for (const auto &e : fs::directory_iterator(DOS_TOOLS))
    if (e.path().extension() == ".COM")
      fs::copy_file(e.path(), dir_ + "/" + e.path().filename().string());
}

// DOSBox has to be gone before the folder is, or it could still write there during the removal.
// The error code keeps a failed removal from throwing out of the destructor.
dosbox::~dosbox() {
  stop();
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void dosbox::stop() {
  // The guard matters: kill with -1 would signal every process the user may signal. The waitpid
  // collects the killed child so that no zombie stays, and resetting pid_ makes a second call
  // harmless.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

void dosbox::put(const std::string &name, const std::string &bytes) {
  std::ofstream f(dir_ + "/" + name, std::ios::binary);
  f << bytes;
  if (!f)
    throw std::runtime_error("cannot write " + name);
}

void dosbox::copy_in(const std::string &host_path) {
  fs::copy_file(host_path, dir_ + "/" + fs::path(host_path).filename().string(),
                fs::copy_options::overwrite_existing);
}

// A file that is missing reads as an empty string, so has() is needed to tell it from an empty
// one.
std::string dosbox::get(const std::string &name) const {
  std::ifstream f(dir_ + "/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool dosbox::has(const std::string &name) const {
  return fs::exists(dir_ + "/" + name);
}

// The configuration: the machine set, no sound, as fast as the host allows
// (or as fast as set), drive C on the folder, and the batch run from there as
// the last thing DOSBox does.
void dosbox::write_config(const std::vector<std::string> &batch, bool window) {
  std::string bat = "@echo off\r\n";
  for (const std::string &line : batch)
    bat += line + "\r\n";
  put("TESTRUN.BAT", bat);
  // The stream closes when this method returns, so the configuration is complete on disk before
  // spawn() starts DOSBox.
  std::ofstream conf(dir_ + "/home/dosbox.conf");
  conf << "[sdl]\n"
       << (window ? "output=surface\nfullresolution=original\n"
                    "windowresolution=original\n"
                  : "")
       << "[render]\naspect=false\nscaler=none\n"
       << "[dosbox]\nmachine=" << machine_ << "\nmemsize=16\n"
       << "[cpu]\ncore=normal\ncycles=" << cycles_ << "\n"
       << "[mixer]\nnosound=true\n"
       << "[speaker]\npcspeaker=false\n"
       << "[dos]\nkeyboardlayout=none\n"
       << "[autoexec]\nmount c \"" << dir_ << "\"\nc:\ncall TESTRUN.BAT\n"
       << "exit\n";
}

int dosbox::spawn(bool window, const std::string &display) {
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // DOSBox keeps its own settings in the home folder: a scratch one.
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (window) {
      setenv("DISPLAY", display.c_str(), 1);
      // An inherited driver setting, such as dummy, would keep the window off the display.
      unsetenv("SDL_VIDEODRIVER");
    } else {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string conf = dir_ + "/home/dosbox.conf";
    execlp("dosbox", "dosbox", "-conf", conf.c_str(), nullptr);
    // Reached only if execlp fails. _exit skips the exit handlers and buffered output copied from
    // the parent; reaped() then reports wait status 32512, which is 127 * 256.
    _exit(127);
  }
  return pid;
}

// Whether DOSBox has ended; how, in result: well only with status 0.
bool dosbox::reaped(::testing::AssertionResult &result) {
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so the caller can go on polling.
  if (waitpid(pid_, &status, WNOHANG) != pid_)
    return false;
  // The process has been collected and its number may be reused, so stop() must not signal it any
  // more.
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    result = ::testing::AssertionSuccess();
  else
    result = ::testing::AssertionFailure()
             << "DOSBox ended with wait status " << status;
  return true;
}

::testing::AssertionResult dosbox::run(const std::vector<std::string> &batch,
                                       std::chrono::seconds stall) {
  write_config(batch, false);
  pid_ = spawn(false, "");
  std::string last = signature(dir_);
  auto changed = std::chrono::steady_clock::now();
  for (;;) {
    ::testing::AssertionResult ended = ::testing::AssertionSuccess();
    if (reaped(ended))
      return ended;
    std::string now = signature(dir_);
    if (now != last) {
      // Each change restarts the clock, so stall limits the silence and not the whole run: with 20
      // s, a batch that adds a file every 15 s can go on for minutes.
      last = now;
      changed = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - changed > stall) {
      return ::testing::AssertionFailure()
             << "DOSBox stalled: nothing changed for " << stall.count() << " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

::testing::AssertionResult
dosbox::start_window(const std::vector<std::string> &batch,
                     const std::string &display) {
  write_config(batch, true);
  pid_ = spawn(true, display);
  // Success here means only that the fork worked; a DOSBox that cannot be executed shows up as a
  // failure in finish().
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult dosbox::finish(std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  // With no process to wait for, the loop is skipped and the result is success. After a timeout
  // pid_ stays set, so stop() or the destructor can still end DOSBox.
  while (pid_ > 0) {
    ::testing::AssertionResult ended = ::testing::AssertionSuccess();
    if (reaped(ended))
      return ended;
    if (std::chrono::steady_clock::now() > until)
      return ::testing::AssertionFailure() << "DOSBox did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> run_recording_status(const std::string &command,
                                              const std::string &status) {
  std::vector<std::string> lines = {command};
  // IF ERRORLEVEL n holds for any status of n or more, so the levels must ascend for the last line
  // written to be the highest. Status 5 records 1, 2, 3 and 4, and is read back as 4.
  for (int level : {1, 2, 3, 4, 127, 128, 255})
    lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " ECHO " +
                    std::to_string(level) + ">> " + status);
  return lines;
}

int recorded_status(const std::string &bytes) {
  // Empty input leaves this at 0, which is how a status of 0 is recorded.
  int status = 0;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);)
    status = std::atoi(line.c_str()); // the last is the highest level reached
  return status;
}

std::map<std::string, std::string> report_of(const std::string &text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::size_t blank = line.find(' ');
    // Only the first blank splits: "SIZE 12 34" gives SIZE the value "12 34". A line without a
    // blank is dropped, and a repeated first word keeps its last value.
    if (blank != std::string::npos)
      fields[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return fields;
}

// Expects bare line feeds: text that already has CR LF would come out as CR CR LF.
std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

} // namespace testing_support
