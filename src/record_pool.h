// Records of one type from a pool of their own, so that a record costs the
// free store its own size and no more: the free store is asked for chunks
// of chunk_bytes, each carved into records; a record given back is the
// first taken again; and every chunk goes back to the free store when the
// pool ends. With chunk_bytes 0, each record is asked of the free store
// alone, for a system whose free store already costs a record no more than
// its size. Plain standard C++.
#pragma once

#include <cstddef>
#include <new>

template <class T, std::size_t chunk_bytes> class record_pool {
public:
  record_pool() = default;
  record_pool(const record_pool &) = delete;
  record_pool &operator=(const record_pool &) = delete;

  ~record_pool() {
    if constexpr (chunk_bytes != 0) {
      while (chunks_ != nullptr) {
        chunk *c = chunks_;
        chunks_ = c->next;
        ::operator delete(c, chunk_bytes);
      }
    }
  }

  // Storage for one record; null when no more can be had.
  void *take() noexcept {
    if constexpr (chunk_bytes == 0) {
      return ::operator new(sizeof(T), std::nothrow);
    } else {
      if (free_ != nullptr) {
        slot *s = free_;
        free_ = s->next;
        return s;
      }
      if (unused_ == end_ && !grow())
        return nullptr;
      return unused_++;
    }
  }

  // Takes back a record's storage, which take() gave.
  void give(void *p) noexcept {
    if (p == nullptr)
      return;
    if constexpr (chunk_bytes == 0) {
      ::operator delete(p, sizeof(T));
    } else {
      slot *s = static_cast<slot *>(p);
      s->next = free_;
      free_ = s;
    }
  }

private:
  // A record's storage, or the link of one that is free.
  union slot {
    slot *next;
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  // A chunk: its link to the chunk taken before it, then its records.
  struct chunk {
    chunk *next;
  };
  static_assert(chunk_bytes == 0 ||
                    (sizeof(chunk) % alignof(slot) == 0 &&
                     alignof(slot) <= alignof(std::max_align_t) &&
                     chunk_bytes >= sizeof(chunk) + sizeof(slot)),
                "a chunk must hold its link and at least one record");
  static constexpr std::size_t per_chunk =
      chunk_bytes == 0 ? 0 : (chunk_bytes - sizeof(chunk)) / sizeof(slot);

  bool grow() noexcept {
    void *p = ::operator new(chunk_bytes, std::nothrow);
    if (p == nullptr)
      return false;
    chunk *c = static_cast<chunk *>(p);
    c->next = chunks_;
    chunks_ = c;
    unused_ = reinterpret_cast<slot *>(c + 1);
    end_ = unused_ + per_chunk;
    return true;
  }

  slot *free_ = nullptr;                    // records given back
  slot *unused_ = nullptr, *end_ = nullptr; // the newest chunk's untaken ones
  chunk *chunks_ = nullptr;                 // every chunk, newest first
};
