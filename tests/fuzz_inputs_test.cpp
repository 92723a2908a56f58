// Every fuzzing seed, and every input that ever crashed the program, run
// through the built program: each must end normally with nothing on
// standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "process.h"

namespace fs = std::filesystem;

TEST(FuzzInputs, RunCleanly) {
  int seen = 0;
  for (const char *dir : {FUZZ_DIR "/corpus", FUZZ_DIR "/crashes"}) {
    for (const auto &entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README")
        continue;
      std::ifstream f(entry.path(), std::ios::binary);
      std::stringstream input;
      input << f.rdbuf();
      auto r = testing_support::run(input.str());
      EXPECT_TRUE(r.exited(0)) << entry.path() << ": wait status " << r.status;
      EXPECT_EQ(r.err, "") << entry.path();
      ++seen;
    }
  }
  EXPECT_GT(seen, 0) << "no inputs found under " FUZZ_DIR;
}
