// The program under test, as the build that makes the tests names it, or
// as the environment's STACKMENU_TEST_PROGRAM does, and the runs of it.
#include <cstdlib>

#include "process.h"

namespace testing_support {

const char *program() {
  const char *chosen = std::getenv("STACKMENU_TEST_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? chosen : STACKMENU_PATH;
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
