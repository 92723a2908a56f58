// The whole program driven through pipes, as a script would drive it: no
// terminal, so no screen clears and no key waits; every transcript is
// compared byte for byte, and every run must end with status 0 and nothing
// on standard error.
#include <gtest/gtest.h>

#include <string>

#include "named_case.h"
#include "process.h"
#include "scripted_cases.h"

using testing_support::case_name;
using testing_support::run;

namespace {

using namespace scripted;

class Scripted : public ::testing::TestWithParam<script> {};

TEST_P(Scripted, TranscriptAndStatus) {
  const script &s = GetParam();
  auto r = run(s.input);
  EXPECT_EQ(r.out, s.expected);
  EXPECT_TRUE(r.exited(0)) << "wait status " << r.status;
  EXPECT_EQ(r.err, "");
}

#define INSTANTIATE(suite, table)                                              \
  INSTANTIATE_TEST_SUITE_P(suite, Scripted, ::testing::ValuesIn(table),        \
                           case_name());
SCRIPTED_TABLES(INSTANTIATE)
#undef INSTANTIATE

} // namespace
