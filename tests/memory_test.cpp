// The program's records: released when popped and at exit, and a failed
// allocation reported without touching the stack.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "process.h"
#include "transcript.h"

using testing_support::run;
using testing_support::run_options;

namespace {

bool have_valgrind() {
  return system("valgrind --version >/dev/null 2>&1") == 0;
}

// Records come in chunks of 64 KiB, 2,047 to a chunk: the long run fills
// four, so that a chunk past the first that went astray shows.
TEST(Memory, NothingLeaksWhetherPoppedOrLeftAtExit) {
#ifdef STACKMENU_SANITIZED
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#endif
  if (!have_valgrind())
    GTEST_SKIP() << "valgrind is not installed";
  run_options o;
  o.prefix = {"valgrind",
              "-q",
              "--leak-check=full",
              "--show-leak-kinds=all",
              "--errors-for-leak-kinds=all",
              "--error-exitcode=99"};
  std::string many;
  for (int i = 0; i < 7000; ++i)
    many += "1 w" + std::to_string(i) + "\n";
  many += "2\n2\n4\n";
  for (const std::string &input : {std::string("1 a\n1 b\n1 c\n2\n2\n4\n"),
                                   std::string("1 a\n1 b\n2\n"), many}) {
    auto r = run(input, o);
    EXPECT_TRUE(r.exited(0)) << input.substr(0, 40) << "\n" << r.err;
    EXPECT_EQ(r.err, "") << input.substr(0, 40);
  }
}

// With the data segment capped, pushes start to fail part way through. Each
// failure is reported and leaves the stack as it was: every element that was
// stored is still listed, and the stack still pops.
TEST(Memory, FailedAllocationIsReportedAndPushesNothing) {
#ifdef STACKMENU_SANITIZED
  GTEST_SKIP() << "a sanitizer's own memory does not fit under the cap";
#endif
  const int pushes = 100000;
  std::string input;
  for (int i = 0; i < pushes; ++i)
    input += "1 w\n";
  input += "2\n3\n4\n";
  run_options o;
  o.data_limit = 2L << 20;
  auto r = run(input, o);
  ASSERT_TRUE(r.exited(0)) << "wait status " << r.status << "\n" << r.err;
  std::size_t failed = transcript::count(r.out, transcript::no_memory);
  ASSERT_GT(failed, 0u) << "the cap was too high to make an allocation fail";
  ASSERT_LT(failed, static_cast<std::size_t>(pushes));
  EXPECT_EQ(transcript::count(r.out, transcript::popped), 1u);
  std::size_t listed = transcript::count(r.out, "\nw");
  EXPECT_EQ(listed, pushes - failed - 1);
}

} // namespace
