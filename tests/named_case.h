// Cases of a parameterised test that carry their own name: gtest prints a
// case by it, and the case's full test name ends with it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace testing_support {

// The base of every case struct: {{"Name"}, ...} in a table of cases.
struct named_case {
  const char *name;
};

inline std::ostream &operator<<(std::ostream &os, const named_case &c) {
  return os << c.name;
}

// For INSTANTIATE_TEST_SUITE_P: the case's name, without what gtest does not
// take in a test name (anything but letters, digits and _).
struct case_name {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T> &info) const {
    std::string name;
    for (const char *p = info.param.name; *p != '\0'; ++p)
      if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
        name += *p;
    return name;
  }
};

} // namespace testing_support
