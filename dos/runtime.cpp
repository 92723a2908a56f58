// The little that a C++ program needs of a runtime, for a real-mode .COM:
// the start that checks the memory DOS gave, clears the zeroed data and
// runs the constructors, exit() with the functions registered to run then,
// the free store behind new (std::nothrow) and delete, and the memory and
// string functions that the compiler and the program call. DOS itself is
// asked only to write a message and to end the program (INT 21h functions
// 40h and 4Ch).
//
// The C library's headers are not included here: the functions are defined
// with C linkage, as the program's other files, which include them, call.
#include <cstddef>
#include <cstdint>
#include <new>

#include "stack.h"

extern "C" {
extern char __bss_start[], _end[];
extern void (*__init_array_start[])(), (*__init_array_end[])();
// Where the block that DOS gave the program ends, as an offset in its
// segment (10000h for all of it), as the start code found it.
extern std::uint32_t dos_block_end;
[[noreturn]] void exit(int status) noexcept;
}

// The program's main(), which C++ does not let the program call by its name.
extern "C" int program_main() __asm__("main");

namespace {

// ---------------------------------------------------------------------------
// The free store
// ---------------------------------------------------------------------------

// The program's own stack keeps this much of the block's top for itself;
// the free store never reaches into it. The deepest the program goes, an
// error exit from a write, takes well under a third of it (the tests paint
// it and measure); the rest is for the interrupt handlers of the BIOS and
// of resident programs, which run on whatever stack is in use.
constexpr std::uintptr_t stack_room = STACKMENU_DOS_STACK_ROOM;
// Less than this much room for the free store, and the program refuses to
// run: it could hold no more than a few words.
constexpr std::uintptr_t least_store = STACKMENU_DOS_LEAST_STORE;

// Blocks are handed out upwards from the end of the zeroed data to the
// stack's room, never moved, and given back by size: a freed block goes on
// the list of free blocks of its size, which the next request of that size
// takes first. The program asks for blocks of one size only, its records,
// so a session of pushes and pops uses each block again and never runs out
// while no more records are kept than fit.
struct free_block {
  free_block *next;
};

struct size_list {
  std::size_t size;
  free_block *first;
};

std::uintptr_t store_next, store_end;
size_list free_lists[4];

// Sizes are rounded up to a multiple of 4 bytes, so that every block is
// aligned for any field and can hold the link of a free one.
constexpr std::size_t block_size(std::size_t n) {
  n = n < sizeof(free_block) ? sizeof(free_block) : n;
  return (n + 3) & ~std::size_t{3};
}

// What a record costs, which the build states in the users' text: the
// figure it gives is checked here.
static_assert(block_size(sizeof(list::data)) == STACKMENU_DOS_RECORD_BYTES,
              "the build's figure for a record's cost is not its size");

size_list *list_for(std::size_t size, bool make) {
  for (size_list &l : free_lists)
    if (l.size == size)
      return &l;
  if (make)
    for (size_list &l : free_lists)
      if (l.size == 0) {
        l.size = size;
        return &l;
      }
  return nullptr;
}

void *allocate(std::size_t n) {
  std::size_t size = block_size(n);
  size_list *l = list_for(size, false);
  if (l != nullptr && l->first != nullptr) {
    free_block *b = l->first;
    l->first = b->next;
    return b;
  }
  if (size > store_end - store_next)
    return nullptr;
  void *p = reinterpret_cast<void *>(store_next);
  store_next += size;
  return p;
}

void release(void *p, std::size_t n) {
  if (p == nullptr)
    return;
  size_list *l = list_for(block_size(n), true);
  if (l == nullptr)
    return; // a fifth size: the block is not used again
  free_block *b = static_cast<free_block *>(p);
  b->next = l->first;
  l->first = b;
}

// ---------------------------------------------------------------------------
// Exit
// ---------------------------------------------------------------------------

struct exit_call {
  void (*function)(void *);
  void *argument;
};

exit_call exit_calls[8];
int exit_count = 0;

[[noreturn]] void terminate(int status) {
  unsigned short ax = static_cast<unsigned short>(0x4C00 | (status & 0xFF));
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}

// Writes a message to standard error, as the one thing the program does
// before it has set itself up.
void say(const char *text, unsigned short n) {
  unsigned short ax = 0x4000, bx = 2;
  asm volatile("int $0x21"
               : "+a"(ax), "+b"(bx), "+c"(n)
               : "d"(text)
               : "memory", "cc");
}

} // namespace

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

// Reached from _start with the stack at the top of the block. Where the
// block cannot hold the zeroed data, the stack's room and a useful free
// store, the program says so and ends before it writes anything more;
// otherwise the zeroed data is cleared, the free store laid out between it
// and the stack's room, and the constructors run; then main.
extern "C" [[noreturn]] void dos_start() {
  std::uintptr_t data_end = reinterpret_cast<std::uintptr_t>(_end);
  if (dos_block_end < data_end + stack_room + least_store) {
    const char message[] = "stackmenu: not enough memory\r\n";
    say(message, sizeof message - 1);
    terminate(1);
  }
  for (char *p = __bss_start; p < _end; ++p)
    *p = 0;
  store_next = data_end;
  store_end = dos_block_end - stack_room;
  for (auto f = __init_array_start; f < __init_array_end; ++f)
    (*f)();
  exit(program_main());
}

extern "C" {

void *__dso_handle = nullptr;

int __cxa_atexit(void (*function)(void *), void *argument, void *) {
  if (exit_count == static_cast<int>(sizeof exit_calls / sizeof *exit_calls))
    return -1;
  exit_calls[exit_count++] = {function, argument};
  return 0;
}

void exit(int status) noexcept {
  while (exit_count > 0) {
    exit_call c = exit_calls[--exit_count];
    c.function(c.argument);
  }
  terminate(status);
}

// The memory and string functions, with the 386's string instructions, on
// 32-bit offsets (addr32) as all the program's pointers are. The direction
// flag is clear everywhere but inside memmove().
void *memcpy(void *to, const void *from, std::size_t n) noexcept {
  void *d = to;
  asm volatile("addr32 rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

// Copies downwards when the copy overlaps the end of the source. The
// addresses are compared as numbers, as they point into different objects.
void *memmove(void *to, const void *from, std::size_t n) noexcept {
  auto d = reinterpret_cast<std::uintptr_t>(to);
  auto s = reinterpret_cast<std::uintptr_t>(from);
  if (d <= s || d >= s + n)
    return memcpy(to, from, n);
  d += n - 1;
  s += n - 1;
  asm volatile("std\n\taddr32 rep movsb\n\tcld"
               : "+D"(d), "+S"(s), "+c"(n)
               :
               : "memory");
  return to;
}

void *memset(void *to, int c, std::size_t n) noexcept {
  void *d = to;
  asm volatile("addr32 rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return to;
}

int memcmp(const void *a, const void *b, std::size_t n) noexcept {
  const unsigned char *p = static_cast<const unsigned char *>(a),
                      *q = static_cast<const unsigned char *>(b);
  for (; n > 0; --n, ++p, ++q)
    if (*p != *q)
      return *p < *q ? -1 : 1;
  return 0;
}

void *memchr(const void *s, int c, std::size_t n) noexcept {
  if (n == 0)
    return nullptr;
  const unsigned char *p = static_cast<const unsigned char *>(s);
  bool found;
  asm volatile("addr32 repne scasb"
               : "+D"(p), "+c"(n), "=@ccz"(found)
               : "a"(c)
               : "memory", "cc");
  return found ? const_cast<unsigned char *>(p - 1) : nullptr;
}

std::size_t strlen(const char *s) noexcept {
  const char *p = s;
  std::size_t n = ~std::size_t{0};
  asm volatile("addr32 repne scasb"
               : "+D"(p), "+c"(n)
               : "a"(0)
               : "memory", "cc");
  return static_cast<std::size_t>(p - s) - 1;
}

} // extern "C"

const std::nothrow_t std::nothrow{};

void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return allocate(n);
}

void operator delete(void *p, std::size_t n) noexcept {
  release(p, n);
}

// The program deletes only whole objects of known size, which come to the
// delete above. A block whose size is not known could not be used again by
// size, so it is left where it is.
void operator delete(void *) noexcept {}
