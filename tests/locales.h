// Locales that a machine seldom has installed, made for the tests by
// localedef into a folder of their own, which LOCPATH then names.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "process.h"

namespace testing_support {

// Japanese in EUC-JP, a charset of one to three bytes a character that is
// not UTF-8: its name, for LC_ALL.
inline const std::string euc_jp = "ja_JP.EUC-JP";

// The folder for LOCPATH that holds euc_jp, made once; empty when it cannot
// be made (no localedef, or no locale sources on this machine).
inline const std::string &euc_jp_path() {
  static const std::string path = [] {
    std::string dir = std::filesystem::temp_directory_path().string() +
                      "/stackmenu-locales-" + std::to_string(getuid());
    std::string made = dir + "/" + euc_jp;
    if (!std::filesystem::exists(made)) {
      // Made aside and moved in whole, as tests run side by side.
      std::string aside = dir + "/making-" + std::to_string(getpid());
      std::filesystem::create_directories(aside);
      run_command(
          {"localedef", "-i", "ja_JP", "-f", "EUC-JP", aside + "/" + euc_jp});
      std::error_code ignored;
      std::filesystem::rename(aside + "/" + euc_jp, made, ignored);
      std::filesystem::remove_all(aside, ignored);
    }
    return std::filesystem::exists(made) ? dir : std::string();
  }();
  return path;
}

} // namespace testing_support
