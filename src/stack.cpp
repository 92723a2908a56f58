#include "stack.h"

#include <cstring>
#include <new>

#include "console.h"
#include "console_text.h"
#include "record_pool.h"

using console::cin;
using console::cout;
using console::getch;

namespace {

// The records' pool, in chunks of the size that the system's build gives.
// Made before datalist and so ended after it: with chunks, its end gives
// back the records still on the stack; without, datalist gives them back
// first.
record_pool<list::data, STACKMENU_RECORD_CHUNK> records;

// The stack's texts, each written where its dialogue shows it and drawn
// again from here: the console asks each screen what it shows (console.h).
const auto &prompt() {
  return CONSOLE_TEXT("Enter  element to be added to stack : ");
}
const auto &no_memory() {
  return CONSOLE_TEXT("ERROR-OUT OF MEMORY!!!");
}
const auto &underflow() {
  return CONSOLE_TEXT("ERROR-STACK UNDERFLOW!!!");
}
const auto &popped() {
  return CONSOLE_TEXT("ELEMENT HAS BEEN POPPED FROM STACK.");
}

// The elements newest first, one per line below the line the cursor is on:
// written by display(), and drawn again from the stack while it waits.
template <class Screen> void write_elements(Screen &out, list &l) {
  for (l.node = l.top; l.node != nullptr; l.node = l.node->next)
    out << CONSOLE_TEXT("\n") << console::shown{l.node->name};
}

} // namespace

// What a record takes, as the system's build states it (DOS counts the
// words that fit by it).
static_assert(sizeof(list::data) == STACKMENU_RECORD_BYTES,
              "a record is not the size that the system's build gives");

list datalist;

void *list::data::operator new(std::size_t, const std::nothrow_t &) noexcept {
  return records.take();
}

void list::data::operator delete(void *p) noexcept {
  records.give(p);
}

void list::clear() {
  while (top != nullptr) {
    node = top;
    top = top->next;
    delete node;
  }
  node = nullptr;
}

// The records left at exit go back with the pool's chunks, all at once,
// where the pool has chunks: a leak checker run over the program reports
// nothing either way.
list::~list() {
  if constexpr (!decltype(records)::ends_with_its_records)
    clear();
}

// Lists the elements newest first, one per line below the line the cursor
// is on, then holds the listing on the screen until a key is pressed.
void list::display() {
  console::shows([](console::screen &s) { write_elements(s, datalist); });
  write_elements(cout, *this);
  getch();
}

// Reads one word and puts it on top of the stack. The word is read before
// the record is allocated, so that a failed read or a failed allocation
// leaves nothing behind, and a word that cannot be stored is never left in
// the input to be taken as the next choice. Every word read is pushed, one
// whose text is empty (its first byte a NUL) too.
void list::push() {
  char addel[sizeof data::name] = {}; // what a record holds, and no more

  console::shows([](console::screen &s) { s << prompt(); });
  cout << prompt();
  cin >> addel;
  if (!cin)
    return; // the input ended before any word: nothing is left to list it

  node = new (std::nothrow) data;
  if (node == nullptr) {
    console::shows([](console::screen &s) { s << prompt() << no_memory(); });
    cout << no_memory();
    getch();
    return;
  }
  std::memcpy(node->name, addel, sizeof addel);
  node->next = top;
  top = node;
}

// Takes the top element off the stack and releases it; the text of the
// removed element is not shown.
void list::pop() {
  if (top == nullptr) {
    console::shows([](console::screen &s) { s << underflow(); });
    cout << underflow();
  } else {
    node = top;
    top = top->next;
    delete node;
    node = nullptr;
    console::shows([](console::screen &s) { s << popped(); });
    cout << popped();
  }
  getch();
}
