// Records of one type from a pool of their own, so that a record costs the
// free store its own size and no more: the free store is asked for chunks
// of at most chunk_bytes, each holding records side by side; a record given
// back is the first taken again; and every chunk goes back to the free store
// when the pool ends, with whatever records are still in it. With
// chunk_bytes 0, each record is asked of the free store alone, for a system
// whose free store already costs a record no more than its size. Plain
// standard C++.
#pragma once

#include <cstddef>
#include <new>

template <class T, std::size_t chunk_bytes> class record_pool {
public:
  // Whether the pool's end gives back the records still taken, so that
  // their owner need not give them back one by one first.
  static constexpr bool ends_with_its_records = chunk_bytes != 0;

  record_pool() = default;
  record_pool(const record_pool &) = delete;
  record_pool &operator=(const record_pool &) = delete;

  // The chunks go back oldest first: a free store that gives memory back to
  // the system from its top then gives it all back at once, with the
  // newest, rather than a piece with each chunk.
  ~record_pool() {
    if constexpr (chunk_bytes != 0) {
      while (oldest_ != nullptr) {
        chunk *c = oldest_;
        oldest_ = c->next;
        c->~chunk();
        ::operator delete(c, sizeof(chunk));
      }
    }
  }

  // Storage for one record; null when no more can be had.
  void *take() noexcept {
    if constexpr (chunk_bytes == 0) {
      return ::operator new(sizeof(T), std::nothrow);
    } else {
      if (free_ != nullptr) {
        link *l = free_;
        free_ = l->next;
        return l;
      }
      if (unused_ == end_ && !grow())
        return nullptr;
      return (unused_++)->bytes;
    }
  }

  // Takes back a record's storage, which take() gave, once the record in it
  // has ended.
  void give(void *p) noexcept {
    if (p == nullptr)
      return;
    if constexpr (chunk_bytes == 0) {
      // With its size, as it was asked for: a free store may have the
      // sized delete alone.
      ::operator delete(p, sizeof(T));
    } else {
      free_ = ::new (p) link{free_};
    }
  }

private:
  // What the storage of a record that is free holds: the link to the
  // record given back before it.
  struct link {
    link *next;
  };
  // The storage of one record, which holds the record while it is taken
  // and its link while it is free.
  static constexpr std::size_t slot_bytes =
      sizeof(T) < sizeof(link) ? sizeof(link) : sizeof(T);
  struct slot {
    alignas(T) alignas(link) unsigned char bytes[slot_bytes];
  };
  // Where a chunk's records start: after its link, at their alignment.
  static constexpr std::size_t header =
      alignof(slot) < sizeof(void *) ? sizeof(void *) : alignof(slot);
  static_assert(chunk_bytes == 0 || chunk_bytes >= header + sizeof(slot),
                "a chunk must hold its link and at least one record");
  static constexpr std::size_t per_chunk =
      chunk_bytes == 0 ? 1 : (chunk_bytes - header) / sizeof(slot);
  // A chunk: its link to the chunk taken after it, then its records.
  struct chunk {
    chunk *next;
    slot slots[per_chunk];
  };
  static_assert(chunk_bytes == 0 || sizeof(chunk) <= chunk_bytes,
                "a chunk must fit in chunk_bytes");

  // Takes a new chunk, whose records are left untouched until they are
  // taken, so that a chunk costs memory only as it fills.
  bool grow() noexcept {
    void *p = ::operator new(sizeof(chunk), std::nothrow);
    if (p == nullptr)
      return false;
    chunk *c = ::new (p) chunk;
    c->next = nullptr;
    if (newest_ != nullptr)
      newest_->next = c;
    else
      oldest_ = c;
    newest_ = c;
    unused_ = c->slots;
    end_ = c->slots + per_chunk;
    return true;
  }

  link *free_ = nullptr;                    // records given back
  slot *unused_ = nullptr, *end_ = nullptr; // the newest chunk's untaken ones
  chunk *oldest_ = nullptr, *newest_ = nullptr; // every chunk, in order
};
