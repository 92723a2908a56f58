// Where a transcript differs from the one it should be, told so that the
// bytes can be read and typed again.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace testing_support {

// Bytes as a C string literal would write them.
inline std::string escaped(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += {'\\', static_cast<char>(c)};
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out;
}

// Where got and want first differ, and a little of each from there, each
// under its name.
inline std::string difference(const std::string &got, const std::string &want,
                              const std::string &got_name = "program",
                              const std::string &want_name = "model") {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at])
    ++at;
  std::size_t from = at < 40 ? 0 : at - 40;
  std::size_t width = std::max(got_name.size(), want_name.size()) + 2;
  auto line = [&](const std::string &name, const std::string &text) {
    std::string label = name + ":";
    label.resize(width, ' ');
    return "\n  " + label + "\"" + escaped(text.substr(from, 100)) + "\"";
  };
  return "first difference at byte " + std::to_string(at) +
         line(got_name, got) + line(want_name, want);
}

} // namespace testing_support
