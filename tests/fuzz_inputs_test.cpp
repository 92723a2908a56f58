// Every fuzzing seed, and every input that ever crashed the program, run
// through the built program: each must end normally with nothing on
// standard error.
#include <gtest/gtest.h>

#include "process.h"
#include "stored_inputs.h"

TEST(FuzzInputs, RunCleanly) {
  auto inputs = testing_support::stored_inputs(FUZZ_DIR);
  for (const auto &[path, input] : inputs) {
    auto r = testing_support::run(input);
    EXPECT_TRUE(r.exited(0)) << path << ": wait status " << r.status;
    EXPECT_EQ(r.err, "") << path;
  }
  EXPECT_FALSE(inputs.empty()) << "no inputs found under " FUZZ_DIR;
}
