// The console's scans eight bytes at a time: the first byte below a bound,
// or the first that is not printable ASCII, in a run of a fixed length and
// in a run up to an end, for every byte value at every place of a run, the
// run at every alignment, among bytes that a less careful test per byte
// takes for the one looked for (bytes with the top bit set, the bound
// itself, DEL's neighbours); and nothing read past the run's end, which
// the sanitized build sees.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "byte_blocks.h"

namespace {

using looked_for = std::function<bool(unsigned char)>;

// The answer, a byte at a time.
std::size_t first_by_bytes(const unsigned char *p, std::size_t n,
                           const looked_for &is) {
  std::size_t i = 0;
  while (i < n && !is(p[i]))
    ++i;
  return i;
}

// Runs check(p, n) on a run of n bytes, exactly as long as it must be (so
// that a read past its end leaves the allocation), at every alignment,
// with every byte value at every place among bytes that are never looked
// for, and a later byte that is (unless near the end).
template <class Check>
void every_byte_at_every_place(std::size_t n, const unsigned char (&fill)[7],
                               unsigned char later, Check check) {
  for (std::size_t align = 0; align < byte_blocks::size; ++align) {
    for (std::size_t at = 0; at < n; ++at) {
      for (int v = 0; v < 256; ++v) {
        std::unique_ptr<unsigned char[]> storage(new unsigned char[align + n]);
        unsigned char *p = storage.get() + align;
        for (std::size_t i = 0; i < n; ++i)
          p[i] = fill[i % sizeof fill];
        p[at] = static_cast<unsigned char>(v);
        if (at + 3 < n)
          p[at + 3] = later;
        check(p, n, v, at, align);
      }
    }
  }
}

// Each length the console scans in one window, and one that is whole
// blocks; each bound it scans for: a NUL, and a byte not above the blank.
template <std::size_t N> void check_first_below() {
  for (unsigned char bound :
       {static_cast<unsigned char>(1), static_cast<unsigned char>(' ' + 1)}) {
    const unsigned char fill[] = {bound, 0x80, 0xFF, 0x7F, 'a', 0xA0, 0x81};
    looked_for is = [bound](unsigned char b) { return b < bound; };
    every_byte_at_every_place(N, fill, 0,
                              [&](const unsigned char *p, std::size_t n, int v,
                                  std::size_t at, std::size_t align) {
                                ASSERT_EQ(byte_blocks::first_below<N>(p, bound),
                                          first_by_bytes(p, n, is))
                                    << "N " << N << ", bound " << int(bound)
                                    << ", byte " << v << " at " << at
                                    << ", aligned " << align;
                              });
  }
}

template <std::size_t N> void check_first_unprintable() {
  const unsigned char fill[] = {' ', '~', 'a', '!', 0x5F, 0x60, 'z'};
  looked_for is = [](unsigned char b) { return b < 0x20 || b >= 0x7F; };
  every_byte_at_every_place(N, fill, 0x7F,
                            [&](const unsigned char *p, std::size_t n, int v,
                                std::size_t at, std::size_t align) {
                              ASSERT_EQ(byte_blocks::first_unprintable<N>(p),
                                        first_by_bytes(p, n, is))
                                  << "N " << N << ", byte " << v << " at " << at
                                  << ", aligned " << align;
                            });
}

TEST(ByteBlocks, FindTheFirstByteBelowTheBound) {
  if constexpr (byte_blocks::wide) {
    check_first_below<8>();
    check_first_below<16>();
    check_first_below<20>();
  } else {
    GTEST_SKIP() << "this machine reads bytes one by one";
  }
}

TEST(ByteBlocks, FindTheFirstByteThatIsNotPrintableAscii) {
  if constexpr (byte_blocks::wide) {
    check_first_unprintable<8>();
    check_first_unprintable<20>();
  } else {
    GTEST_SKIP() << "this machine reads bytes one by one";
  }
}

// Up to an end: the first byte below the bound among the whole blocks, or
// else where the last few bytes begin, for runs of every length from none
// to three blocks and a half.
TEST(ByteBlocks, SkipToTheFirstByteBelowTheBoundOrTheLastFew) {
  if constexpr (!byte_blocks::wide)
    GTEST_SKIP() << "this machine reads bytes one by one";
  const unsigned char bound = ' ' + 1;
  const unsigned char fill[] = {bound, 0x80, 0xFF, 0x7F, 'a', 0xA0, 0x81};
  looked_for is = [](unsigned char b) { return b < bound; };
  for (std::size_t length = 0; length <= 28; ++length) {
    std::size_t whole = length / byte_blocks::size * byte_blocks::size;
    auto check = [&](const unsigned char *p, std::size_t n, int v,
                     std::size_t at, std::size_t align) {
      std::size_t first = first_by_bytes(p, n, is);
      std::size_t want = first < whole ? first : whole;
      ASSERT_EQ(byte_blocks::skip_to_below(p, p + n, bound) - p,
                static_cast<std::ptrdiff_t>(want))
          << "length " << n << ", byte " << v << " at " << at << ", aligned "
          << align;
    };
    if (length == 0) {
      unsigned char none[1] = {0};
      EXPECT_EQ(byte_blocks::skip_to_below(none, none, bound), none);
    } else {
      every_byte_at_every_place(length, fill, 0, check);
    }
  }
}

} // namespace
