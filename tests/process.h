// Runs the built program as a user's script would: in a session of its own,
// with no controlling terminal, standard input and output on pipes; or with
// standard output on a pseudo-terminal that is its controlling terminal.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct run_options {
  bool close_stdin = false;        // start with descriptor 0 closed
  bool close_stdout = false;       // start with descriptor 1 closed
  bool ignore_sigpipe = false;     // start with SIGPIPE ignored
  bool close_output_early = false; // no reader on standard output
  std::string stdin_path;          // read standard input from this file
  std::string stdout_path;         // write standard output to this file
  long data_limit = 0;             // RLIMIT_DATA in bytes, 0 for none
  std::vector<std::string> prefix; // run under this command (valgrind ...)
  std::vector<std::string> env;    // NAME=VALUE settings added for the run
  // Standard output on a new pseudo-terminal of 24x80, TERM=xterm, which is
  // the controlling terminal, and key typed at it before the run starts.
  bool stdout_on_pty = false;
  std::string key;
  bool count_output = false; // only count what standard output gets
  // Each piece of standard input written only once the program has read
  // all that came before it, so that the program's reads end there.
  bool one_read_a_piece = false;
};

// Standard output on a full disk, closed, or a pipe that nobody reads.
run_options to_full_disk();
run_options closed_stdout();
run_options without_reader(bool ignore_sigpipe);

struct outcome {
  std::string out;
  std::string err;
  std::size_t out_bytes = 0; // how much standard output got
  double seconds = 0;        // from the start to the end, wall time
  int status = -1;           // raw wait status
  long max_rss_kb = 0;       // peak resident memory of the process
  bool exited(int code) const;
  bool killed_by(int sig) const;
};

// The path of the program under test, and runs of it (program.cpp, in the
// builds that have a program under test).
const char *program();
outcome run(const std::string &input, const run_options &options = {});

// Input given as pieces, each written repeat times: large input without
// holding it in the test's own memory, which the program's child would
// otherwise be counted with.
struct piece {
  std::string text;
  std::size_t repeat;
};
outcome run(const std::vector<piece> &input, const run_options &options = {});

// Runs any command the same way.
outcome run_command(const std::vector<std::string> &command,
                    const std::string &input = "",
                    const run_options &options = {});
outcome run_command(const std::vector<std::string> &command,
                    const std::vector<piece> &input,
                    const run_options &options = {});

} // namespace testing_support
