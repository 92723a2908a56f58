// Locales that a machine seldom has installed, made for the tests by
// localedef into a folder of their own, which LOCPATH then names.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "process.h"

namespace testing_support {

// A locale that localedef makes from the sources of a language and the
// charmap of a charset: its name is what LC_ALL is set to.
struct made_locale {
  const char *name, *source, *charmap;
};

// Charsets that are not UTF-8, of one to four bytes a character.
inline const made_locale euc_jp_locale{"ja_JP.EUC-JP", "ja_JP", "EUC-JP"},
    shift_jis_locale{"ja_JP.SJIS", "ja_JP", "SHIFT_JIS"},
    gb18030_locale{"zh_CN.GB18030", "zh_CN", "GB18030"},
    big5_locale{"zh_TW.BIG5", "zh_TW", "BIG5"},
    koi8_r_locale{"ru_RU.KOI8-R", "ru_RU", "KOI8-R"},
    latin1_locale{"de_DE.ISO-8859-1", "de_DE", "ISO-8859-1"};

// The folder for LOCPATH that holds l, made once; empty when it cannot be
// made (no localedef, or no locale sources on this machine).
inline std::string locale_path(const made_locale &l) {
  std::string dir = std::filesystem::temp_directory_path().string() +
                    "/stackmenu-locales-" + std::to_string(getuid());
  std::string made = dir + "/" + l.name;
  if (!std::filesystem::exists(made)) {
    // Made aside and moved in whole, as tests run side by side. localedef
    // warns of a charmap that is not ASCII at every byte (Shift-JIS's 5C
    // is the yen sign), and makes the locale all the same.
    std::string aside = dir + "/making-" + std::to_string(getpid());
    std::filesystem::create_directories(aside);
    run_command(
        {"localedef", "-i", l.source, "-f", l.charmap, aside + "/" + l.name});
    std::error_code ignored;
    std::filesystem::rename(aside + "/" + l.name, made, ignored);
    std::filesystem::remove_all(aside, ignored);
  }
  return std::filesystem::exists(made) ? dir : std::string();
}

// Loads l for LC_CTYPE in the test itself, making it first; false when it
// cannot be had here.
inline bool load_locale(const made_locale &l) {
  std::string path = locale_path(l);
  if (path.empty())
    return false;
  setenv("LOCPATH", path.c_str(), 1);
  return std::setlocale(LC_CTYPE, l.name) != nullptr;
}

// Japanese in EUC-JP: its name, for LC_ALL, and its folder, as above.
inline const std::string euc_jp = euc_jp_locale.name;
inline const std::string &euc_jp_path() {
  static const std::string path = locale_path(euc_jp_locale);
  return path;
}

} // namespace testing_support
