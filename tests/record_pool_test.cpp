// The records' pool: records of their own size, carved from chunks, the
// ones given back taken again first, and every chunk given back at its end
// (the sanitized build's leak checker and valgrind see that).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "record_pool.h"

namespace {

struct record {
  char text[20];
  record *next;
};

// Chunks of three records each, so that a few takes cross chunks.
using small_pool = record_pool<record, sizeof(void *) + 3 * sizeof(record)>;

TEST(RecordPool, RecordsAreDistinctAlignedAndReusedFirst) {
  small_pool pool;
  std::vector<void *> taken;
  for (int i = 0; i < 10; ++i) {
    void *p = pool.take();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(record), 0u);
    taken.push_back(p);
  }
  EXPECT_EQ(std::set<void *>(taken.begin(), taken.end()).size(), 10u);
  // Within a chunk, records lie side by side at their own size.
  EXPECT_EQ(static_cast<char *>(taken[1]) - static_cast<char *>(taken[0]),
            static_cast<std::ptrdiff_t>(sizeof(record)));
  pool.give(taken[4]);
  pool.give(taken[7]);
  EXPECT_EQ(pool.take(), taken[7]);
  EXPECT_EQ(pool.take(), taken[4]);
  for (void *p : taken)
    pool.give(p);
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
