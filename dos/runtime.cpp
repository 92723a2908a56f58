// The little that a C++ program needs of a runtime, for a real-mode .COM:
// the start that clears the zeroed data and runs the constructors once the
// start code (start.S) has checked the processor and the memory, exit()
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
// Where the block that DOS gave the program ends, as an offset in its
// segment (10000h for all of it), as the start code found it.
extern std::uint32_t dos_block_end;
[[noreturn]] void exit(int status) noexcept;
void *memset(void *to, int c, std::size_t n) noexcept;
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

// Blocks are handed out upwards from the end of the zeroed data to the
// stack's room, never moved, all of one size: a record's, as the build
// gives it (the users' texts count the words that fit by it, and the
// program checks it where the record is). A freed block goes on the list
// of free blocks, which the next request takes first, so a session of
// pushes and pops uses each block again and never runs out while no more
// records are kept than fit. A request for more than a record is refused:
// the program makes none.
constexpr std::size_t block_size = STACKMENU_DOS_RECORD_BYTES;
static_assert(block_size % 4 == 0 && block_size >= sizeof(void *),
              "a block must be aligned for any field and hold a link");

struct free_block {
  free_block *next;
};

std::uintptr_t store_next, store_end;
free_block *free_blocks;

void *allocate(std::size_t n) {
  if (n > block_size)
    return nullptr;
  if (free_blocks != nullptr) {
    free_block *b = free_blocks;
    free_blocks = b->next;
    return b;
  }
  if (block_size > store_end - store_next)
    return nullptr;
  void *p = reinterpret_cast<void *>(store_next);
  store_next += block_size;
  return p;
}

void release(void *p) {
  if (p == nullptr)
    return;
  free_block *b = static_cast<free_block *>(p);
  b->next = free_blocks;
  free_blocks = b;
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

// Reached from _start with the stack at the top of the block, which the
// start code has found large enough for the zeroed data, the stack's room
// and a useful free store: the zeroed data is cleared, the free store laid
// out between it and the stack's room, and the constructors run; then
// main.
extern "C" [[noreturn]] void dos_start() {
  memset(__bss_start, 0, static_cast<std::size_t>(_end - __bss_start));
  store_next = reinterpret_cast<std::uintptr_t>(_end);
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
// flag is clear everywhere but inside memmove(). A copy moves four bytes
// at a time, then the rest: each move of a repeated instruction takes
// about as long as a whole instruction.
void *memcpy(void *to, const void *from, std::size_t n) noexcept {
  void *d = to;
  std::size_t dwords = n >> 2;
  asm volatile("addr32 rep movsl\n\t"
               "movl %[rest], %%ecx\n\t"
               "addr32 rep movsb"
               : "+D"(d), "+S"(from), "+c"(dwords)
               : [rest] "rm"(n & 3)
               : "memory");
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
  std::uint32_t four = 0x01010101u * static_cast<unsigned char>(c);
  std::size_t dwords = n >> 2;
  asm volatile("addr32 rep stosl\n\t"
               "movl %[rest], %%ecx\n\t"
               "addr32 rep stosb"
               : "+D"(d), "+c"(dwords)
               : "a"(four), [rest] "rm"(n & 3)
               : "memory");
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

// Every block is of one size, so the size adds nothing here. The unsized
// delete is left out on purpose (GCC asks for it): what the program
// deletes comes here, and a call of the other would fail to link rather
// than lose its block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void *p, std::size_t) noexcept {
  release(p);
}
#pragma GCC diagnostic pop
