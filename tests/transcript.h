// The program's texts, for building expected transcripts.
#pragma once

#include <string>

namespace transcript {

inline const std::string menu = "Your Options : \n"
                                "1)Add an element to stack.\n"
                                "2)Delete an element from stack.\n"
                                "3)Display the elements of stack.\n"
                                "4)Exit.\n\n"
                                "Enter your choice : ";
inline const std::string prompt = "Enter  element to be added to stack : ";
inline const std::string popped = "ELEMENT HAS BEEN POPPED FROM STACK.";
inline const std::string underflow = "ERROR-STACK UNDERFLOW!!!";
inline const std::string no_memory = "ERROR-OUT OF MEMORY!!!";

// A listing of the given elements, newest first.
inline std::string listing(std::initializer_list<std::string> newest_first) {
  std::string s;
  for (const std::string &e : newest_first)
    s += "\n" + e;
  return s;
}

} // namespace transcript
