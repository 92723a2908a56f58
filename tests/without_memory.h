// Settings for a command under which every allocation the program checks
// finds no memory: the fault library preloaded, for the tests built where
// it is (FAULTY_IO_PATH).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> without_memory() {
  return {std::string("LD_PRELOAD=") + FAULTY_IO_PATH, "FAULTY_IO=new-fails"};
}

} // namespace testing_support
