// Bytes eight at a time, for the console's fast loops: where the first byte
// of a kind lies in a run of bytes, found with one load and a few operations
// per eight bytes rather than a test per byte. Only where a register holds
// eight bytes and a block's lowest byte is its first (wide); elsewhere the
// callers take their bytes one by one. Plain C++.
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

constexpr block ones = ~block(0) / 0xFF;
constexpr block tops = ones * 0x80;

// The top bit of each byte of b that is below bound (at most 0x80), and no
// other bit. Each byte is tested on its own, with no carry into the next,
// so that every bit is exact, not only the lowest.
constexpr block below(block b, unsigned char bound) {
  return ~(((b & ones * 0x7F) + ones * (0x80 - bound)) | b) & tops;
}

// The top bit of each byte of b that is not printable ASCII: below the
// blank, DEL, or 80 and above.
constexpr block unprintable(block b) {
  return below(b, ' ') | (~below(b, 0x7F) & tops);
}

// Which byte of its block is the first that a mask of top bits marks.
inline std::size_t first_marked(block found) {
  return static_cast<std::size_t>(__builtin_ctzll(found)) / 8;
}

// Where the first byte that found() marks lies in p[0, N), or N when none
// does; found(b) gives the top bit of each such byte of block b and no
// other bit. Reads p[0, N) and nothing past it: the last block overlaps the
// one before it when N is not a whole number of blocks.
template <std::size_t N, class Found>
std::size_t first(const unsigned char *p, Found found) {
  static_assert(wide && N >= size, "for eight bytes at a time only");
  for (std::size_t at = 0;; at += size) {
    if (at > N - size)
      at = N - size;
    if (block f = found(load(p + at)))
      return at + first_marked(f);
    if (at == N - size)
      return N;
  }
}

// Where the first byte below bound lies in p[0, N), or N.
template <std::size_t N>
std::size_t first_below(const unsigned char *p, unsigned char bound) {
  return first<N>(p, [bound](block b) { return below(b, bound); });
}

// Where the first byte that is not printable ASCII lies in p[0, N), or N.
template <std::size_t N> std::size_t first_unprintable(const unsigned char *p) {
  return first<N>(p, unprintable);
}

// Where the first byte below bound lies in p[0, end), looked for in the
// whole blocks from p; where fewer than eight bytes are left before end
// with none found, the first of those few, which the caller takes one by
// one. Reads nothing at or past end.
inline const unsigned char *skip_to_below(const unsigned char *p,
                                          const unsigned char *end,
                                          unsigned char bound) {
  for (; end - p >= static_cast<std::ptrdiff_t>(size); p += size)
    if (block found = below(load(p), bound))
      return p + first_marked(found);
  return p;
}

} // namespace byte_blocks
