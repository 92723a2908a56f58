// The fuzzer's seeds and every input that ever made it fail, as the files
// under the fuzzing folder hold them (tests/fuzz/corpus and crashes).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Each input with the file it came from; the READMEs are none.
inline std::vector<std::pair<std::filesystem::path, std::string>>
stored_inputs(const std::string &fuzz_dir) {
  std::vector<std::pair<std::filesystem::path, std::string>> inputs;
  for (const char *sub : {"/corpus", "/crashes"}) {
    for (const auto &entry :
         std::filesystem::directory_iterator(fuzz_dir + sub)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README")
        continue;
      std::ifstream f(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << f.rdbuf();
      inputs.emplace_back(entry.path(), bytes.str());
    }
  }
  return inputs;
}

} // namespace testing_support
