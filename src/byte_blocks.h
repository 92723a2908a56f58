// Bytes eight at a time, for the console's fast paths: where the first byte
// below a bound lies in a run of bytes, found with one load and a few
// operations per eight bytes rather than a test per byte. Only where a
// register holds eight bytes and a block's lowest byte is its first (wide);
// elsewhere the callers take their bytes one by one. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_blocks {

using block = std::uint64_t;
constexpr std::size_t size = sizeof(block);
constexpr bool wide =
    sizeof(std::size_t) >= size && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The block at p, which may lie at any address.
inline block load(const unsigned char *p) {
  block b;
  std::memcpy(&b, p, size);
  return b;
}

// The top bit of each byte of b that is below bound (at most 0x80), and no
// other bit. Each byte is tested on its own, with no carry into the next,
// so that every bit is exact, not only the lowest.
constexpr block below(block b, unsigned char bound) {
  constexpr block ones = ~block(0) / 0xFF;
  return ~(((b & ones * 0x7F) + ones * (0x80 - bound)) | b) & ones * 0x80;
}

// Where the first byte below bound lies in p[0, N), or N when none does.
// Reads p[0, N) and nothing past it: the last block overlaps the one before
// it when N is not a whole number of blocks.
template <std::size_t N>
std::size_t first_below(const unsigned char *p, unsigned char bound) {
  static_assert(wide && N >= size, "for eight bytes at a time only");
  for (std::size_t at = 0;; at += size) {
    if (at > N - size)
      at = N - size;
    if (block found = below(load(p + at), bound))
      return at + static_cast<std::size_t>(__builtin_ctzll(found)) / 8;
    if (at == N - size)
      return N;
  }
}

} // namespace byte_blocks
