// A model of the scripted dialogue, for checking the program against: given
// all of standard input, what the program writes to standard output when
// that is not a terminal (no clears, and every key wait returns at once),
// the exit status, and the words left on the stack. It is written from the
// program's rules, not from its code, and kept plain enough to be checked
// against those rules line by line; it is slow where plainness costs
// nothing that matters to a test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "transcript.h"
#include "utf8.h"

namespace dialogue_model {

struct outcome {
  std::string out;
  int status = 0;
  std::vector<std::string> stack; // the words left on the stack, oldest first
};

// How words are cut at the limit: as UTF-8 (never half of a character), or
// byte by byte where text is one byte a character (DOS).
enum class text { utf8, bytes };

class dialogue {
public:
  dialogue(const std::string &input, text kind) : in_(input), kind_(kind) {}

  // The whole run: the menu, a choice, its action, again and again, until
  // the choice 4 or the end of the input, both of which end it with status
  // 0.
  outcome run() {
    outcome o;
    for (;;) {
      o.out += transcript::menu;
      long choice = 0;
      switch (read_number(choice)) {
      case read::ended:
        return o;
      case read::failed:
        drop_line(); // and the menu again
        continue;
      case read::done:
        break;
      }
      if (choice == 1) {
        o.out += transcript::prompt;
        std::string word;
        if (read_word(word) == read::ended)
          return o; // the input ended before any word: nothing is pushed
        o.stack.push_back(word);
      } else if (choice == 2) {
        if (o.stack.empty()) {
          o.out += transcript::underflow;
        } else {
          o.stack.pop_back();
          o.out += transcript::popped;
        }
      } else if (choice == 3) {
        for (auto e = o.stack.rbegin(); e != o.stack.rend(); ++e)
          o.out += "\n" + *e;
      } else if (choice == 4) {
        return o;
      }
      // Any other number shows the menu again.
    }
  }

private:
  enum class read { done, failed, ended };

  bool at_end() const { return at_ == in_.size(); }
  char next() const { return in_[at_]; }

  // The whitespace that every read skips first and that ends a word.
  static bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
  }
  static int digit_value(char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return 99;
  }

  void skip_blanks() {
    while (!at_end() && blank(next()))
      ++at_;
  }

  // The choice: an optional sign, then hexadecimal after 0x or 0X, octal
  // after any other leading 0, else decimal, up to the first character that
  // cannot continue it. A read that meets the end of the input before it
  // has a number is the end of the input; one that meets anything else that
  // is no number fails. A number too large to hold is still a number, and
  // not one of 1 to 4.
  read read_number(long &value) {
    skip_blanks();
    bool negative = false;
    if (!at_end() && (next() == '+' || next() == '-'))
      negative = in_[at_++] == '-';
    if (at_end())
      return read::ended;
    int base = 10;
    if (next() == '0') {
      ++at_;
      base = 8; // the 0 is itself an octal digit: a number is already read
      if (!at_end() && (next() == 'x' || next() == 'X')) {
        ++at_;
        if (at_end())
          return read::ended;
        if (digit_value(next()) >= 16)
          return read::failed;
        base = 16;
      }
    } else if (digit_value(next()) >= 10) {
      return read::failed;
    }
    const long huge = 1000000; // far past every choice
    long n = 0;
    for (; !at_end() && digit_value(next()) < base; ++at_)
      n = std::min(huge, n * base + digit_value(next()));
    value = negative ? -n : n;
    return read::done;
  }

  // After a choice that is no number: the rest of its line is dropped, its
  // line feed too.
  void drop_line() {
    while (!at_end() && in_[at_++] != '\n') {
    }
  }

  // A word: everything up to the next whitespace or the end of the input.
  // It keeps at most 19 bytes; where text is UTF-8 and the limit cuts a
  // character, that character is left out whole. A NUL ends the kept text.
  // The rest of the word is read and dropped.
  read read_word(std::string &kept) {
    skip_blanks();
    if (at_end())
      return read::ended;
    std::string word;
    while (!at_end() && !blank(next()))
      word += in_[at_++];
    const std::size_t limit = transcript::longest_word;
    kept = word.substr(0, limit);
    if (kind_ == text::utf8 && word.size() > limit)
      kept.resize(whole_characters(word, limit));
    kept = kept.substr(0, kept.find('\0'));
    return read::done;
  }

  // How many of the word's first limit bytes are kept: all, but where the
  // limit cuts a character. The last lead byte among the last four kept
  // starts the character that may be cut; it is cut when its bytes, read
  // on past the limit up to the word's end, make one well-formed character
  // that ends past the limit, and then it is left out whole. A byte that is
  // no character's start, and a sequence that is no character (a byte that
  // cannot continue it, or the word's end, comes first), are whole as they
  // stand.
  static std::size_t whole_characters(const std::string &word,
                                      std::size_t limit) {
    for (std::size_t i = limit; i > 0 && limit - i < utf8::max_length;) {
      if (utf8::is_continuation(static_cast<unsigned char>(word[--i])))
        continue;
      char32_t cp = 0;
      std::size_t length =
          utf8::decode(reinterpret_cast<const unsigned char *>(word.data()) + i,
                       word.size() - i, cp);
      return length > limit - i ? i : limit;
    }
    return limit;
  }

  const std::string &in_;
  text kind_;
  std::size_t at_ = 0;
};

inline outcome run(const std::string &input, text kind = text::utf8) {
  return dialogue(input, kind).run();
}

} // namespace dialogue_model
