// The program's texts, for building expected transcripts and screens.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace transcript {

inline const std::string menu = "Your Options : \n"
                                "1)Add an element to stack.\n"
                                "2)Delete an element from stack.\n"
                                "3)Display the elements of stack.\n"
                                "4)Exit.\n\n"
                                "Enter your choice : ";
// The menu's last line, which asks for the choice, and the row of a cleared
// screen that it stands on.
inline const std::string choice_prompt = menu.substr(menu.rfind('\n') + 1);
inline const int choice_row =
    static_cast<int>(std::count(menu.begin(), menu.end(), '\n'));

inline const std::string prompt = "Enter  element to be added to stack : ";
inline const std::string popped = "ELEMENT HAS BEEN POPPED FROM STACK.";
inline const std::string underflow = "ERROR-STACK UNDERFLOW!!!";
inline const std::string no_memory = "ERROR-OUT OF MEMORY!!!";

// The most bytes of a word that the stack keeps.
constexpr std::size_t longest_word = 19;

// A listing of the given elements, newest first.
inline std::string listing(std::initializer_list<std::string> newest_first) {
  std::string s;
  for (const std::string &e : newest_first)
    s += "\n" + e;
  return s;
}

// How often what stands in text.
inline std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// A row of a screen without the blanks at its end, which no screen tells
// apart from the row's end.
inline std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Text as the rows of a screen show it: one row per line, ended by LF or
// CR LF, without the blanks at the end of each.
inline std::vector<std::string> rows(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    out.push_back(trimmed(line));
  }
  return out;
}

// One line of text as its row shows it.
inline std::string row(const std::string &line) {
  return rows(line).at(0);
}

} // namespace transcript
