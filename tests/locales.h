// Locales that a machine seldom has installed, made for the tests by
// localedef into a folder of the build's own, which LOCPATH then names.
// A locale counts as made only when localedef says it made it and it then
// loads, with its charset, from that folder; a test without its locale
// skips, and says why.
#pragma once

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.h"

#ifndef STACKMENU_LOCALES_DIR
#error "STACKMENU_LOCALES_DIR names the build's folder of made locales"
#endif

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

namespace made_locales {

// Whether l loads from the folder dir, every category of it, with l's
// charset: what the program under LOCPATH=dir and LC_ALL=l.name will see.
// Asked in a child of its own, as the C library remembers a locale that it
// could not load for the rest of the process, and the test's own process
// may load l once it is made.
inline bool loads(const std::string &dir, const made_locale &l) {
  pid_t pid = fork();
  if (pid < 0)
    return false;
  if (pid == 0) {
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t loaded = newlocale(LC_ALL_MASK, l.name, locale_t{});
    _exit(loaded != locale_t{} &&
                  std::strcmp(nl_langinfo_l(CODESET, loaded), l.charmap) == 0
              ? 0
              : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What localedef said of its failure, in a line: its first error, else its
// last line.
inline std::string first_error(const std::string &err) {
  std::string last;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos)
      end = err.size();
    std::string line = err.substr(start, end - start);
    if (line.find("error") != std::string::npos)
      return line;
    if (!line.empty())
      last = line;
    start = end + 1;
  }
  return last;
}

// How a command ended, in words.
inline std::string status_of(const outcome &o) {
  if (WIFEXITED(o.status))
    return "exit status " + std::to_string(WEXITSTATUS(o.status));
  if (WIFSIGNALED(o.status))
    return std::string("killed by ") + strsignal(WTERMSIG(o.status));
  return "wait status " + std::to_string(o.status);
}

// Holds the folder's lock, so that tests side by side make each locale
// once and never see one half made.
class folder_lock {
public:
  explicit folder_lock(const std::string &dir)
      : fd_(open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                 0600)) {
    int locked = -1;
    while (fd_ >= 0 && (locked = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (fd_ >= 0 && locked != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~folder_lock() {
    if (fd_ >= 0)
      close(fd_); // and the lock with it
  }
  folder_lock(const folder_lock &) = delete;
  folder_lock &operator=(const folder_lock &) = delete;
  bool held() const { return fd_ >= 0; }

private:
  int fd_;
};

// Where l is, for LOCPATH, or why it cannot be had here.
struct place {
  std::string dir, why_not;
};

// Makes l in dir unless it is there and loads already. It is made aside
// and moved in whole, so that a localedef stopped half way leaves nothing
// that counts; a folder of l that does not load (left by another tool, or
// by hand) is made again.
inline place make(const std::string &dir, const made_locale &l) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return {"", "cannot make " + dir + ": " + error.message()};
  folder_lock lock(dir);
  if (!lock.held())
    return {"", "cannot lock " + dir + "/.lock: " + std::strerror(errno)};
  if (loads(dir, l))
    return {dir, ""};
  // Under the lock only one maker works at a time: what a maker that was
  // stopped left aside goes first.
  std::string aside = dir + "/making";
  std::filesystem::remove_all(aside, error);
  std::filesystem::create_directories(aside, error);
  // A charmap that is not ASCII at every byte (Shift-JIS's 5C is the yen
  // sign) is only warned of, yet that warning alone makes localedef's
  // status 1: it is turned off, so that any status but 0 is a locale that
  // was not made.
  std::string how =
      std::string("localedef -i ") + l.source + " -f " + l.charmap;
  outcome made = run_command({"localedef", "--no-warnings=ascii", "-i",
                              l.source, "-f", l.charmap, aside + "/" + l.name});
  std::string why_not;
  if (made.exited(127) && made.err.empty())
    why_not = "localedef is not installed";
  else if (!made.exited(0))
    why_not =
        how + " failed (" + status_of(made) + "): " + first_error(made.err);
  else if (!loads(aside, l))
    why_not = how + " made a locale that does not load as " + l.charmap;
  if (why_not.empty()) {
    std::filesystem::remove_all(dir + "/" + l.name, error);
    std::filesystem::rename(aside + "/" + l.name, dir + "/" + l.name, error);
    if (error)
      why_not = "cannot move " + std::string(l.name) + " into " + dir + ": " +
                error.message();
  }
  std::filesystem::remove_all(aside, error);
  if (why_not.empty() && !loads(dir, l))
    why_not = std::string(l.name) + " does not load from " + dir;
  if (!why_not.empty())
    return {"", why_not};
  return {dir, ""};
}

// Each locale's place, found or made once in a test's process.
inline const place &place_of(const made_locale &l) {
  static std::map<const made_locale *, place> known;
  auto found = known.find(&l);
  if (found == known.end())
    found = known.emplace(&l, make(STACKMENU_LOCALES_DIR, l)).first;
  return found->second;
}

} // namespace made_locales

// The folder for LOCPATH that holds l, made once; empty when it cannot be
// had here (no localedef, no locale sources, or a locale that does not
// load), and why_not_made(l) says why.
inline std::string locale_path(const made_locale &l) {
  return made_locales::place_of(l).dir;
}

// Why l cannot be had here, for a test's skip: "skipped: " and the reason.
inline std::string why_not_made(const made_locale &l) {
  const std::string &why = made_locales::place_of(l).why_not;
  return std::string("skipped: no locale ") + l.name + ": " +
         (why.empty() ? "it is made, but the test cannot load it" : why);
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
