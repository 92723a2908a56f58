// The records' pool: records of their own size, carved from chunks, the
// ones given back taken again first, and every chunk given back at its end
// (counted here, and seen by the sanitized build's leak checker).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "record_pool.h"

namespace {

// What the free store holds for this test program, in blocks, while a test
// counts: the pool's chunks, in a test that makes nothing else.
bool counting = false;
long blocks = 0;

void *take_block(std::size_t size) {
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr && counting)
    ++blocks;
  return p;
}

void give_block(void *p) {
  if (p != nullptr && counting)
    --blocks;
  std::free(p);
}

} // namespace

// The free store of this program, counted: every form that a pool, or the
// test framework, asks for.
void *operator new(std::size_t size) {
  if (void *p = take_block(size))
    return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return take_block(size);
}
void operator delete(void *p) noexcept {
  give_block(p);
}
void operator delete(void *p, std::size_t) noexcept {
  give_block(p);
}

namespace {

struct record {
  char text[20];
  record *next;
};

// Chunks of three records each, so that a few takes cross chunks.
using small_pool = record_pool<record, sizeof(void *) + 3 * sizeof(record)>;

// A record written whole, as a record is while it is taken.
void fill(void *p, char with) {
  std::memset(p, with, sizeof(record));
}

bool holds(const void *p, char with) {
  const char *c = static_cast<const char *>(p);
  for (std::size_t i = 0; i < sizeof(record); ++i)
    if (c[i] != with)
      return false;
  return true;
}

TEST(RecordPool, RecordsAreDistinctAlignedAndReusedFirst) {
  small_pool pool;
  std::vector<void *> taken;
  for (int i = 0; i < 10; ++i) {
    void *p = pool.take();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(record), 0u);
    fill(p, static_cast<char>('a' + i));
    taken.push_back(p);
  }
  EXPECT_EQ(std::set<void *>(taken.begin(), taken.end()).size(), 10u);
  // Within a chunk, records lie side by side at their own size.
  EXPECT_EQ(static_cast<char *>(taken[1]) - static_cast<char *>(taken[0]),
            static_cast<std::ptrdiff_t>(sizeof(record)));
  pool.give(taken[4]);
  pool.give(taken[7]);
  // A record given back holds the link to the one before it, and nothing
  // of another record's: every record still taken is as it was written.
  for (int i = 0; i < 10; ++i) {
    if (i != 4 && i != 7) {
      EXPECT_TRUE(holds(taken[i], static_cast<char>('a' + i))) << i;
    }
  }
  EXPECT_EQ(pool.take(), taken[7]);
  fill(taken[7], 'h');
  EXPECT_EQ(pool.take(), taken[4]);
  fill(taken[4], 'e');
  void *fresh = pool.take(); // none is given back: a new one
  EXPECT_EQ(std::set<void *>(taken.begin(), taken.end()).count(fresh), 0u);
  for (void *p : taken)
    pool.give(p);
  pool.give(fresh);
}

// Records still taken when the pool ends go back with its chunks: the
// sanitized build's leak checker and valgrind report none.
TEST(RecordPool, RecordsStillTakenGoBackWithThePool) {
  small_pool pool;
  for (int i = 0; i < 10; ++i)
    fill(pool.take(), 'x');
  pool.give(pool.take());
}

// Every chunk that the pool took goes back at its end, those past the first
// as well as the first: ten records, three to a chunk, take four.
TEST(RecordPool, EveryChunkGoesBackAtItsEnd) {
  counting = true;
  long held = 0;
  {
    small_pool pool;
    for (int i = 0; i < 10; ++i)
      fill(pool.take(), 'x');
    held = blocks;
  }
  long left = blocks;
  counting = false;
  blocks = 0;
  EXPECT_EQ(held, 4);
  EXPECT_EQ(left, 0);
}

// Without chunks, each record comes from the free store alone, and goes
// back to it.
TEST(RecordPool, WithoutChunksEachRecordIsTheFreeStoresOwn) {
  record_pool<record, 0> pool;
  void *a = pool.take(), *b = pool.take();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  pool.give(a);
  pool.give(b);
}

} // namespace
