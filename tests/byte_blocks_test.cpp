// The console's scans eight bytes at a time: the first byte below a bound,
// for every byte value at every place of a run, the run at every alignment,
// among bytes that a less careful test per byte takes for the bound's own
// (bytes with the top bit set, the bound itself); and nothing read past the
// run's end, which the sanitized build sees.
#include <gtest/gtest.h>

#include <memory>

#include "byte_blocks.h"

namespace {

// The answer, a byte at a time.
std::size_t first_below_by_bytes(const unsigned char *p, std::size_t n,
                                 unsigned char bound) {
  std::size_t i = 0;
  while (i < n && p[i] >= bound)
    ++i;
  return i;
}

// Each length the console scans, and one that is whole blocks; each bound
// it scans for: a NUL, and a byte not above the blank.
template <std::size_t N> void check_every_byte_at_every_place() {
  const unsigned char bounds[] = {1, ' ' + 1};
  for (unsigned char bound : bounds) {
    // Bytes that are never below the bound, the awkward ones among them.
    const unsigned char fill[] = {bound, 0x80, 0xFF, 0x7F, 'a', 0xA0, 0x81};
    for (std::size_t align = 0; align < byte_blocks::size; ++align) {
      for (std::size_t at = 0; at < N; ++at) {
        for (int v = 0; v < 256; ++v) {
          // Exactly as long as it must be, so that a read past the run's end
          // leaves the allocation.
          std::unique_ptr<unsigned char[]> storage(
              new unsigned char[align + N]);
          unsigned char *p = storage.get() + align;
          for (std::size_t i = 0; i < N; ++i)
            p[i] = fill[i % sizeof fill];
          p[at] = static_cast<unsigned char>(v);
          // A later byte below the bound never counts first. Near the end
          // there is none, and unless v is below, the answer is N.
          if (at + 3 < N)
            p[at + 3] = 0;
          ASSERT_EQ(byte_blocks::first_below<N>(p, bound),
                    first_below_by_bytes(p, N, bound))
              << "N " << N << ", bound " << int(bound) << ", byte " << v
              << " at " << at << ", aligned " << align;
        }
      }
    }
  }
}

TEST(ByteBlocks, FindTheFirstByteBelowTheBound) {
  if constexpr (byte_blocks::wide) {
    check_every_byte_at_every_place<8>();
    check_every_byte_at_every_place<16>();
    check_every_byte_at_every_place<20>();
  } else {
    GTEST_SKIP() << "this machine reads bytes one by one";
  }
}

} // namespace
