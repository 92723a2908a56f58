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
  for (node = top; node != nullptr; node = node->next)
    cout << CONSOLE_TEXT("\n") << console::shown{node->name};
  getch();
}

// Reads one word and puts it on top of the stack. The word is read before
// the record is allocated, so that a failed read or a failed allocation
// leaves nothing behind, and a word that cannot be stored is never left in
// the input to be taken as the next choice. Every word read is pushed, one
// whose text is empty (its first byte a NUL) too.
void list::push() {
  char addel[sizeof data::name] = {}; // what a record holds, and no more

  cout << CONSOLE_TEXT("Enter  element to be added to stack : ");
  cin >> addel;
  if (!cin)
    return; // the input ended before any word: nothing is left to list it

  node = new (std::nothrow) data;
  if (node == nullptr) {
    cout << CONSOLE_TEXT("ERROR-OUT OF MEMORY!!!");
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
    cout << CONSOLE_TEXT("ERROR-STACK UNDERFLOW!!!");
  } else {
    node = top;
    top = top->next;
    delete node;
    node = nullptr;
    cout << CONSOLE_TEXT("ELEMENT HAS BEEN POPPED FROM STACK.");
  }
  getch();
}
