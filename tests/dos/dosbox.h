// DOSBox for the DOS build's tests: a DOSBox of its own whose drive C is a
// scratch folder holding STACKMEN.COM, the DOS tools of the tests and the
// files a test puts there, running one batch file of the test's and ending
// with it. Headless by default; on an X display, a window that a test types
// at and reads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class dosbox {
public:
  dosbox();
  ~dosbox();
  dosbox(const dosbox &) = delete;
  dosbox &operator=(const dosbox &) = delete;

  // How fast the emulated processor runs: DOSBox's cycles setting, "max"
  // unless set here ("fixed 20000" for a speed that does not depend on the
  // host's, as a benchmark wants).
  void set_cycles(const std::string &cycles) { cycles_ = cycles; }
  // The machine that DOSBox emulates, its machine setting: "svga_s3"
  // unless set here ("cga", "hercules", "tandy", "pcjr", "ega", "vgaonly",
  // ...), which decides what the BIOS does with the keyboard and the screen
  // and how DOS's console reads the keys.
  void set_machine(const std::string &machine) { machine_ = machine; }

  // Files on drive C, by their DOS names.
  void put(const std::string &name, const std::string &bytes);
  std::string get(const std::string &name) const;
  void copy_in(const std::string &host_path); // by its own name
  bool has(const std::string &name) const;
  const std::string &folder() const { return dir_; }

  // Runs the lines as a batch file, headless, until DOSBox has ended. A run
  // whose files stop changing for stall before it ends (a program waiting
  // for a key that never comes) is stopped, and fails.
  ::testing::AssertionResult
  run(const std::vector<std::string> &batch,
      std::chrono::seconds stall = std::chrono::seconds(20));

  // Starts the batch in a window on the X display, and returns at once.
  // The window is the text screen's pixels as the machine draws them (on
  // svga_s3 720x400, one 9x16 cell a character of the 80x25 screen), with
  // nothing drawn around it. finish() waits for DOSBox to end.
  ::testing::AssertionResult start_window(const std::vector<std::string> &batch,
                                          const std::string &display);
  ::testing::AssertionResult finish(std::chrono::seconds limit);
  // Ends DOSBox at once, if it runs.
  void stop();
  int pid() const { return pid_; }

private:
  void write_config(const std::vector<std::string> &batch, bool window);
  int spawn(bool window, const std::string &display);
  bool reaped(::testing::AssertionResult &result);

  std::string dir_;
  std::string cycles_ = "max";
  std::string machine_ = "svga_s3";
  int pid_ = -1;
};

// Batch lines that run command and record its exit status in the file
// status: the highest of 1, 2, 3, 4, 127, 128 and 255 that the status
// reaches, or nothing for 0. (Each line appends to the file: DOSBox opens
// and empties the file of a redirection even where the condition of its IF
// does not hold.)
std::vector<std::string> run_recording_status(const std::string &command,
                                              const std::string &status);
// The exit status that those lines recorded in bytes.
int recorded_status(const std::string &bytes);

// A report of a DOS tool of the tests (SEGCHECK, COUNT21): each line's
// first word, and the rest of the line.
std::map<std::string, std::string> report_of(const std::string &text);

// Text as DOS writes it: every line feed as CR LF.
std::string crlf(const std::string &text);

} // namespace testing_support
