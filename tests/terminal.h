// A real terminal emulator for the tests: a tmux server of its own, without
// a status line, running the program in a pane (80x24 unless asked
// otherwise) as the foreground job of a small parent (ttyparent) that
// records how it ended.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct terminal_options {
  int cols = 80, rows = 24;
  bool utf8 = false; // the emulator takes text as UTF-8 whatever its locale
  // How the parent runs the job: "--background", "--bg-first" or
  // "--no-job-control".
  const char *job = nullptr;
  bool hold = false; // a stopped job waits for continue_job()
};

class terminal {
public:
  // Starts command (by default the program) in a new pane, with LC_ALL set
  // to C.UTF-8. env holds NAME=VALUE settings for it; "-NAME" removes NAME.
  explicit terminal(std::vector<std::string> command = {},
                    std::vector<std::string> env = {},
                    terminal_options options = {});
  ~terminal();
  terminal(const terminal &) = delete;
  terminal &operator=(const terminal &) = delete;

  // The rendered screen, one string per row, trailing blanks removed.
  std::vector<std::string> screen();
  std::string screen_text();            // the rows joined with line breaks
  std::string screen_with_attributes(); // rows with their escape sequences
  std::pair<int, int> cursor();         // column and row, from 0
  std::string title();
  int history(); // how many rows have scrolled off the top so far
  // The last rows that scrolled off the top (as many as there are, up to
  // rows), then the screen's rows.
  std::vector<std::string> scrollback(int rows);

  // Types text as it stands, or sends named keys (Up, F5, C-c, ...).
  void type(const std::string &text);
  void keys(const std::vector<std::string> &names);
  // Types each piece as it stands, gap_ms after the one before (timed by
  // tmux itself, as a slow link hands a paste over).
  void type_apart(const std::vector<std::string> &pieces, int gap_ms);
  // Pastes text, as a terminal pastes a selection: line feeds become
  // carriage returns, and it comes as fast as the program takes it.
  void paste(const std::string &text);
  // Presses the named key when there is one, else sends sig to the job.
  void press_or_send(const char *key, int sig);

  // True while the pane's terminal is unechoed and in single-key mode.
  bool single_key_mode();

  // Polls pred until it holds or the time limit has passed.
  bool wait_for(const std::function<bool()> &pred,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool wait_for_screen(const std::string &text);       // some row contains text
  bool wait_for_row(int row, const std::string &text); // row equals text

  // The job's process id, and the report of how it ended (waits for it).
  int job();
  int stops();         // how often the job has been stopped so far
  void continue_job(); // with hold: the parent continues the stopped job
  std::string report();

  std::string tmux(const std::vector<std::string> &args);
  const std::string &socket() const { return socket_; }

private:
  std::string display(const std::string &format); // tmux's #{...} formats

  terminal_options options_;
  std::string dir_, socket_, report_, tty_;
  int watch_ = -1; // held open while the test lives (see terminal.cpp)
};

// The report that the parent writes when its job has ended: how it ended
// ("exit N" or "signal N"), whether the terminal's modes were as before once
// it had ended, how often it stopped, and whether the modes were as before
// whenever it was stopped.
std::string parent_report(const std::string &end, int stops = 0,
                          bool modes_same = true,
                          bool stopped_modes_same = true);

// The report of a job that exited with status 0, never stopped, and left the
// terminal's modes as it found them.
inline const std::string exited_cleanly = parent_report("exit 0");

// The menu alone on a cleared screen, with the cursor after the prompt.
::testing::AssertionResult shows_menu(terminal &t);
// A screen with nothing on it.
::testing::AssertionResult blank(terminal &t);
// The program waits for a key, in single-key mode.
::testing::AssertionResult waits_for_key(terminal &t);
// Types text; then the menu stands alone on the screen, or the program
// waits for a key.
::testing::AssertionResult shows_menu_after(terminal &t,
                                            const std::string &typed);
::testing::AssertionResult waits_for_key_after(terminal &t,
                                               const std::string &typed);
// The screen shows rows again, with the cursor at cursor, as after a
// repaint.
::testing::AssertionResult shows_again(terminal &t,
                                       const std::vector<std::string> &rows,
                                       std::pair<int, int> cursor);
// Stops the job with the key typed, or with sig sent when key is null; the
// parent continues it at once, as fg does. Then the program waits for a key
// again if it waited before.
::testing::AssertionResult continued_after_stop(terminal &t, const char *key,
                                                int sig);
// The same, and then the screen and the cursor are as they were before the
// stop.
::testing::AssertionResult repainted_after_stop(terminal &t, const char *key,
                                                int sig);

} // namespace testing_support
