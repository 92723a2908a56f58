// The element stack: a last-in, first-out chain of short words, newest first.
//
// Each operation carries out its own short dialogue on the console and then
// returns to the menu. The stack itself knows nothing of terminals: it writes
// and reads through the console's streams, waits through getch(), and tells
// the console what each of its screens shows.
#pragma once

#include <cstddef>
#include <new>

class list {
public:
  // One element: its text and the link to the next older element. Records
  // come from a pool of their own, at their own size; final, so that no
  // larger record is ever asked of it.
  struct data final {
    char name[20]; // at most 19 bytes of text and the terminating NUL
    data *next;    // null in the bottom element

    static void *operator new(std::size_t size,
                              const std::nothrow_t &) noexcept;
    static void operator delete(void *p) noexcept;
  };

  data *top = nullptr;  // the newest element; null when the stack is empty
  data *node = nullptr; // work pointer, set by each operation before use

  list() = default;
  list(const list &) = delete;
  list &operator=(const list &) = delete;
  ~list();

  void display();
  void push();
  void pop();

  // Gives every record back to the pool; the stack is empty after it.
  void clear();
};

// The one stack of the program; it lives for the whole run.
extern list datalist;
