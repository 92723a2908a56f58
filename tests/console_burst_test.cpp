// What a burst of input at a key wait is, as every system's console asks it.
#include <gtest/gtest.h>

#include <cstddef>

#include "console_burst.h"
#include "named_case.h"

using console::sys::burst_use;
using console::sys::use_of_burst;
using testing_support::case_name;
using testing_support::named_case;

namespace {

struct burst : named_case {
  bool typed_input;
  std::size_t keys;
  bool after_lines;
  burst_use use;
};

class Burst : public ::testing::TestWithParam<burst> {};

// A paste, or a piece of one, is input whoever reads it; a key pressed
// alone answers the wait and is gone, Enter as much as any other. Beside a
// piped script, or once the input has ended, nothing typed at the terminal is
// input: keys stay keys.
TEST_P(Burst, AnswersTheWaitAsAKeyOrAsInput) {
  const burst &c = GetParam();
  EXPECT_EQ(use_of_burst(c.typed_input, c.keys, c.after_lines), c.use);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AtAWait, Burst, ::testing::Values(
    burst{{"OneKeyAlone"}, true, 1, false, burst_use::key},
    burst{{"EnterAlone"}, true, 1, false, burst_use::key},
    burst{{"TwoKeysAtOnce"}, true, 2, false, burst_use::input},
    burst{{"APastedLine"}, true, 6, false, burst_use::input},
    burst{{"OneKeyLeftOfAPasteAfterItsLines"}, true, 1, true, burst_use::input},
    burst{{"OneKeyBesideAScript"}, false, 1, false, burst_use::key},
    burst{{"TwoKeysBesideAScript"}, false, 2, false, burst_use::key},
    burst{{"APastedLineBesideAScript"}, false, 6, false, burst_use::key}),
    case_name());
// clang-format on

} // namespace
