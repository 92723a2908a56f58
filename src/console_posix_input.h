// Standard input at a terminal: where it ends, whose the lines typed ahead
// of a key wait are and how long a wait takes them, the burst that answers
// a wait and whose its bytes are, and where all of it waits to be read.
// Plain C++, so that it is tested as it is.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include "console_burst.h"

namespace console {
namespace sys {

// Whether a read of standard input that returned nothing is the end of the
// input: from a file or a pipe; from a terminal after a hangup, in line
// mode (Ctrl-D), or in modes that cannot be known. In a mode whose reads
// return at once with nothing (MIN 0, as a crash may leave it) it is not.
inline bool read_of_nothing_ends(bool terminal, bool hung_up, bool modes_known,
                                 bool line_mode) {
  return !terminal || hung_up || !modes_known || line_mode;
}

// What a key wait does with whole lines typed ahead on its terminal, as it
// enters single-key mode, where they would be read as keys (only in line
// mode can they be told from keys). Where that terminal is standard input,
// and the input has not ended, they are input, taken for the line reads.
inline bool takes_typed_lines(bool key_from_standard_input, bool line_mode,
                              bool input_ended) {
  return key_from_standard_input && line_mode && !input_ended;
}

// Elsewhere (a script comes through a pipe, or Ctrl-D was typed ahead) they
// are the shell's: the wait leaves them whole and does not wait, as reading
// keys would take them. lines_ready(), asked only then, can tell: a wait
// reads every byte typed at it, so that none left unread becomes readable
// as if it were a line when line mode comes back.
template <class Ready>
bool leaves_typed_lines(bool key_from_standard_input, bool line_mode,
                        bool input_ended, Ready &&lines_ready) {
  return line_mode && (!key_from_standard_input || input_ended) &&
         lines_ready();
}

// Text typed at the terminal, kept in order until it is read: lines taken
// ahead of a wait (and whether the input ends after them), or keys typed
// at a wait. A key's worth is kept in the object, so that a key needs no
// memory (as at the wait after a push that found none); past it, storage
// grows from the free store as text comes: besides the records, the one
// place where the program allocates.
class typed_text {
public:
  typed_text() = default;
  ~typed_text() { ::operator delete(buf_); }
  typed_text(const typed_text &) = delete;
  typed_text &operator=(const typed_text &) = delete;

  // Room for at least n more bytes after what is kept (space() bytes in
  // all): where they go, or null when no memory can be had, with what is
  // kept left as it was.
  char *room(std::size_t n) {
    if (begin_ > 0) {
      std::memmove(data(), data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (n > size_ - end_ && !grow(n))
      return nullptr;
    return data() + end_;
  }
  std::size_t space() const { return size_ - end_; }
  void added(std::size_t n) { end_ += n; }
  void ends() { ends_ = true; }
  // Puts p[0..n) after what is kept; false, keeping none of it, without
  // memory.
  bool append(const unsigned char *p, std::size_t n) {
    char *at = room(n);
    if (at == nullptr)
      return false;
    std::memcpy(at, p, n);
    added(n);
    return true;
  }

  // What is kept, and how much; dropping its first n bytes.
  const unsigned char *front() {
    return reinterpret_cast<const unsigned char *>(data()) + begin_;
  }
  std::size_t size() const { return end_ - begin_; }
  void drop(std::size_t n) { begin_ += n < size() ? n : size(); }

  // Whether there is anything to take, text or the end; and whether the
  // input ends after what is kept.
  bool holds() const { return begin_ < end_ || ends_; }
  bool ends_after() const { return ends_; }

  // Takes up to n bytes into p and returns how many; 0 is the end of the
  // input, which is taken once.
  std::size_t take(unsigned char *p, std::size_t n) {
    std::size_t got = size() < n ? size() : n;
    std::memcpy(p, front(), got);
    drop(got);
    ends_ = ends_ && got > 0;
    return got;
  }

private:
  char *data() { return buf_ != nullptr ? buf_ : small_; }

  // At least twice the storage, and room for n more.
  bool grow(std::size_t n) {
    const std::size_t most = static_cast<std::size_t>(-1);
    if (n > most - end_)
      return false;
    std::size_t want = size_ < most / 2 ? size_ * 2 : most;
    if (want < end_ + n)
      want = end_ + n;
    char *grown = static_cast<char *>(::operator new(want, std::nothrow));
    if (grown == nullptr)
      return false;
    std::memcpy(grown, data(), end_);
    ::operator delete(buf_);
    buf_ = grown;
    size_ = want;
    return true;
  }

  char small_[64];
  char *buf_ = nullptr; // null while small_ holds it all
  std::size_t size_ = sizeof small_, begin_ = 0, end_ = 0;
  bool ends_ = false;
};

// What a drain's wait for the terminal and its read of it report: n and got
// as poll() and read() return them, and what errno says. A read has room
// for a terminal's line queue, 4 KiB.
struct drain_wait {
  int n;
  bool interrupted, readable;
};
struct drain_read {
  long got;
  bool interrupted, would_block;
};
enum class drained { done, cut, no_memory };
constexpr std::size_t line_room = 4096;

// How long a wait takes lines typed ahead into kept (wait(ms) waits for the
// terminal, read(at, n) reads it). Nothing ready at once: nothing was typed
// ahead. Once a line was taken, until the terminal has been quiet for
// settle_ms, so that a paste still arriving a line queue at a time is
// taken whole. The end of the input (Ctrl-D) ends it: what follows is no
// line of the program's. A signal cuts it short (cut), to be acted on at
// once; the next entry takes the rest. no_memory: nothing was lost yet.
constexpr int settle_ms = 100;

template <class Wait, class Read>
drained drain(typed_text &kept, Wait &&wait, Read &&read) {
  for (int ms = 0;;) {
    drain_wait w = wait(ms);
    if (w.n <= 0 || !w.readable) // quiet, or gone
      return w.n < 0 && w.interrupted ? drained::cut : drained::done;
    char *at = kept.room(line_room);
    if (at == nullptr)
      return drained::no_memory;
    drain_read r = read(at, line_room);
    if (r.got > 0) {
      kept.added(static_cast<std::size_t>(r.got));
      ms = settle_ms;
    } else if (r.got == 0) {
      kept.ends();
      return drained::done;
    } else if (!r.would_block) { // a signal, or an error
      return r.interrupted ? drained::cut : drained::done;
    } // else it was not ready after all: it is waited for again
  }
}

// The burst that answers a key wait (console_burst.h), read whole through
// read(ms), which reads what the terminal has within ms (forever when
// negative): how many bytes, 0 when none came in time, -1 when none will.
// It is what is there at once, typed ahead without Enter, or else what
// comes first; then whatever follows within burst_gap_ms of the last.
struct burst_read {
  bool got;         // there is a burst: the wait is answered
  bool typed_ahead; // it was there as the wait began
};

template <class Read> burst_read read_burst(Read &&read) {
  long n = read(0);
  burst_read b{n > 0, n > 0};
  if (n == 0)
    b.got = (n = read(-1)) > 0;
  while (n > 0)
    n = read(burst_gap_ms);
  return b;
}

// Whose the bytes read at a key wait are, once its key is read: the key's
// own, and those after it (the rest of the burst, a byte that cut the key's
// character short).
struct burst_bytes {
  bool key_is_input;  // the key's own bytes are input as well
  bool rest_is_input; // else they are keys, one for each wait that follows
};

// typed_input and keys as use_of_burst() takes them. A burst there as the
// wait began (typed_ahead) after whole lines that the wait took
// (lines_taken) is the rest of their paste, cut inside a line.
inline burst_bytes whose_burst(bool typed_input, std::size_t keys,
                               bool typed_ahead, bool lines_taken) {
  return {use_of_burst(typed_input, keys, typed_ahead && lines_taken) ==
              burst_use::input,
          typed_input};
}

} // namespace sys
} // namespace console
