// The little that a C++ program needs of a runtime, for a real-mode .COM:
// the start that clears the zeroed data and runs the constructors, exit()
// with the functions registered to run then, the free store behind
// new (std::nothrow) and delete, and the memory and string functions that
// the compiler and the program call. DOS itself is asked only to end the
// program (INT 21h function 4Ch).
//
// The C library's headers are not included here: the functions are defined
// with C linkage, as the program's other files, which include them, call.
#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
extern char __bss_start[], _end[];
extern void (*__init_array_start[])(), (*__init_array_end[])();
[[noreturn]] void exit(int status) noexcept;
}

// The program's main(), which C++ does not let the program call by its name.
extern "C" int program_main() __asm__("main");

namespace {

// ---------------------------------------------------------------------------
// The free store
// ---------------------------------------------------------------------------

// The program's own stack keeps this much of the segment's top for itself;
// the free store never reaches into it.
constexpr std::uintptr_t stack_room = 3072;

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

// Sizes are kept in whole words, so that every block is aligned for any
// field and can hold the link of a free one.
std::size_t block_size(std::size_t n) {
  n = n < sizeof(free_block) ? sizeof(free_block) : n;
  return (n + 3) & ~std::size_t{3};
}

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

} // namespace

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

// Reached from _start with the stack set up. The zeroed data is cleared,
// the free store laid out between it and the stack's room, and the
// constructors run; then main.
extern "C" [[noreturn]] void dos_start() {
  std::uintptr_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  for (char *p = __bss_start; p < _end; ++p)
    *p = 0;
  store_next = reinterpret_cast<std::uintptr_t>(_end);
  store_end = sp > store_next + stack_room ? sp - stack_room : store_next;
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

// The compiler calls these for copies, moves and fills of its own, so they
// are written as plain loops that it cannot turn back into calls.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *
memcpy(void *to, const void *from, std::size_t n) noexcept {
  char *d = static_cast<char *>(to);
  const char *s = static_cast<const char *>(from);
  while (n-- > 0)
    *d++ = *s++;
  return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *
memmove(void *to, const void *from, std::size_t n) noexcept {
  char *d = static_cast<char *>(to);
  const char *s = static_cast<const char *>(from);
  if (d < s) {
    while (n-- > 0)
      *d++ = *s++;
  } else {
    while (n-- > 0)
      d[n] = s[n];
  }
  return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *
memset(void *to, int c, std::size_t n) noexcept {
  unsigned char *d = static_cast<unsigned char *>(to);
  while (n-- > 0)
    *d++ = static_cast<unsigned char>(c);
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
  const unsigned char *p = static_cast<const unsigned char *>(s);
  for (; n > 0; --n, ++p)
    if (*p == static_cast<unsigned char>(c))
      return const_cast<unsigned char *>(p);
  return nullptr;
}

std::size_t strlen(const char *s) noexcept {
  const char *p = s;
  while (*p != '\0')
    ++p;
  return static_cast<std::size_t>(p - s);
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
