// The program under test, as the build that makes the tests names it, and
// the runs of it.
#include "process.h"

namespace testing_support {

const char *program() {
  return STACKMENU_PATH;
}

outcome run(const std::string &input, const run_options &options) {
  return run(std::vector<piece>{{input, 1}}, options);
}

outcome run(const std::vector<piece> &input, const run_options &options) {
  std::vector<std::string> command = options.prefix;
  command.push_back(program());
  return run_command(command, input, options);
}

} // namespace testing_support
