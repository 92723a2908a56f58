// Standard input at a terminal: where it ends, whose the lines typed ahead
// of a key wait are, how long a wait goes on taking them, what the burst of
// input that answers a wait is and whose its bytes are, and where all of it
// waits to be read. Plain C++, so that it is tested as it is.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "console_burst.h"

namespace console {
namespace sys {

// Whether a read of standard input that returned nothing is the end of the
// input: from a file or a pipe it is; from a terminal, after a hangup, or in
// line mode (Ctrl-D at the start of a line), or when its modes cannot be
// known. In a mode whose reads return at once with nothing (MIN 0, as a
// program that crashed may leave it) it is not: nothing was typed yet.
inline bool read_of_nothing_ends(bool terminal, bool hung_up, bool modes_known,
                                 bool line_mode) {
  return !terminal || hung_up || !modes_known || line_mode;
}

// What a key wait does with the whole lines typed ahead on the terminal it
// reads its key from, as it enters single-key mode, where their bytes would
// be read as keys. Only in line mode can they be told from keys: nothing
// but whole lines, and the end of the input, can be read there.
//
// Where that terminal is standard input, and the input has not ended, they
// are the program's input, and are taken for the line reads.
inline bool takes_typed_lines(bool key_from_standard_input, bool line_mode,
                              bool input_ended) {
  return key_from_standard_input && line_mode && !input_ended;
}

// Where that terminal is not standard input (a script comes through a
// pipe), or the input has ended (Ctrl-D was typed ahead), the lines are the
// shell's, typed ahead for it, and no key pressed at the wait comes before
// them: the wait leaves them whole and does not wait, as it does where
// reading keys could take what another program is meant to read.
// lines_ready() says whether whole lines are ready there; it is asked only
// then. It can tell: a wait reads every byte typed at it (read_burst()), so
// that no key is left unread when line mode comes back, which would make
// it readable as if it were a line.
template <class Ready>
bool leaves_typed_lines(bool key_from_standard_input, bool line_mode,
                        bool input_ended, Ready &&lines_ready) {
  return line_mode && (!key_from_standard_input || input_ended) &&
         lines_ready();
}

// How long the taking goes on. Nothing ready at once: nothing was typed
// ahead, and the wait begins. Once a line was taken, it goes on until the
// terminal has been quiet for settle_ms, so that a paste still arriving,
// which the terminal hands over a line queue at a time, is taken whole and
// never cut by the wait. It ends at the end of the input (Ctrl-D): what
// was typed after that is no line of the program's. A signal cuts it short,
// to be acted on at once (Ctrl-C or Ctrl-Z during a long paste); the next
// entry into single-key mode takes the rest.
class drain_steps {
public:
  static constexpr int settle_ms = 100;

  enum class step { wait, read, stop };

  // After a wait for the terminal of wait_ms(): n as poll() returns it,
  // whether a signal interrupted it, whether the terminal has input.
  step after_wait(int n, bool interrupted, bool readable) {
    cut_ = n < 0 && interrupted;
    return n > 0 && readable ? step::read : step::stop; // quiet, or gone
  }

  // After a read: got as read() returns it, whether a signal interrupted
  // it, and whether it found nothing after all, to be waited for again.
  step after_read(long got, bool interrupted, bool would_block) {
    took_ = took_ || got > 0;
    ended_ = got == 0;
    cut_ = got < 0 && interrupted;
    return got > 0 || (got < 0 && would_block) ? step::wait : step::stop;
  }

  int wait_ms() const { return took_ ? settle_ms : 0; }
  bool ended() const { return ended_; } // the input ends after what was taken
  bool cut() const { return cut_; }     // a signal waits to be acted on

private:
  bool took_ = false, ended_ = false, cut_ = false;
};

// Text typed at the terminal, kept in order until it is read: the lines
// taken ahead of a key wait (and whether the input ends after them) until
// the line reads ask for them, or the keys typed at a wait until the waits
// that follow take them. A key's worth is kept in the object itself, so
// that a key pressed at a wait needs no memory (as the wait after a push
// that found none does); past it, storage comes from the free store and
// grows as text comes, bounded by what was typed: besides the records, the
// one place where the program allocates.
class typed_text {
public:
  typed_text() = default;
  ~typed_text() { ::operator delete(buf_); }
  typed_text(const typed_text &) = delete;
  typed_text &operator=(const typed_text &) = delete;
  typed_text &operator=(typed_text &&other) noexcept {
    std::swap(small_, other.small_);
    std::swap(buf_, other.buf_);
    std::swap(size_, other.size_);
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(ends_, other.ends_);
    return *this;
  }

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
  // Puts p[0..n) after what is kept; false, with nothing kept of it, when no
  // memory can be had.
  bool append(const unsigned char *p, std::size_t n) {
    char *at = room(n);
    if (at == nullptr)
      return false;
    std::memcpy(at, p, n);
    added(n);
    return true;
  }

  // What is kept, from its first byte, and how much; and dropping the first
  // n bytes of it.
  const unsigned char *front() {
    return reinterpret_cast<const unsigned char *>(data()) + begin_;
  }
  std::size_t size() const { return end_ - begin_; }
  void drop(std::size_t n) { begin_ += n < size() ? n : size(); }

  // Whether the line reads have anything here to take: text, or the end;
  // and whether the input ends after what is kept.
  bool holds() const { return begin_ < end_ || ends_; }
  bool ends_after() const { return ends_; }

  // Takes up to n bytes into p and returns how many; 0 is the end of the
  // input, which is taken once.
  std::size_t take(unsigned char *p, std::size_t n) {
    std::size_t got = end_ - begin_ < n ? end_ - begin_ : n;
    if (got == 0) {
      ends_ = false;
      return 0;
    }
    std::memcpy(p, data() + begin_, got);
    begin_ += got;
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
// as poll() and read() return them, and what errno tells.
struct drain_wait {
  int n;
  bool interrupted, readable;
};
struct drain_read {
  long got;
  bool interrupted, would_block;
};
enum class drained { done, cut, no_memory };

// Room for one read of a terminal's line: its line queue holds 4 KiB.
constexpr std::size_t line_room = 4096;

// One drain of the lines typed ahead into kept, as drain_steps steers it:
// wait(ms) waits for the terminal, read(at, n) reads it. cut: a signal is
// to be acted on; no_memory: nothing more could be kept, and nothing was
// lost yet.
template <class Wait, class Read>
drained drain(typed_text &kept, Wait &&wait, Read &&read) {
  using step = drain_steps::step;
  drain_steps steps;
  for (step next = step::wait; next != step::stop;) {
    if (next == step::wait) {
      drain_wait w = wait(steps.wait_ms());
      next = steps.after_wait(w.n, w.interrupted, w.readable);
      continue;
    }
    char *at = kept.room(line_room);
    if (at == nullptr)
      return drained::no_memory;
    drain_read r = read(at, line_room);
    next = steps.after_read(r.got, r.interrupted, r.would_block);
    if (r.got > 0)
      kept.added(static_cast<std::size_t>(r.got));
  }
  if (steps.ended())
    kept.ends();
  return steps.cut() ? drained::cut : drained::done;
}

// The burst of input that answers a key wait (console_burst.h), read whole
// through read(ms), which reads what the terminal has within ms (forever
// when negative) and returns how many bytes it got, 0 when none came in
// time, or -1 when none will come. It is what is there at once as the wait
// begins, typed ahead without Enter, or else what comes first; then
// whatever follows within burst_gap_ms of the last bytes, however many
// reads it takes.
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

// Whether p[0..n) ends a line: Enter, as single-key mode reads it.
inline bool holds_line_end(const unsigned char *p, std::size_t n) {
  return std::memchr(p, '\n', n) != nullptr ||
         std::memchr(p, '\r', n) != nullptr;
}

// Whose the bytes read at a key wait are, once its key has been read from
// them: the burst that answered it, its first key included, and whatever
// came after that key (the rest of the burst, and a byte that cut the key's
// character short).
struct burst_bytes {
  bool key_is_input;  // the key's own bytes are input as well
  bool rest_is_input; // else they are keys, one for each wait that follows
};

// typed_input, keys and line_end are what use_of_burst() takes. A burst
// typed ahead without Enter right after whole lines that the wait took is
// the rest of their paste, cut inside a line on its way: it ends a line as
// the paste does, and is input whatever its length. typed_ahead: the burst
// was there as the wait began; lines_taken: the wait took whole lines.
inline burst_bytes whose_burst(bool typed_input, std::size_t keys,
                               bool line_end, bool typed_ahead,
                               bool lines_taken) {
  bool ends = line_end || (typed_ahead && lines_taken);
  return {use_of_burst(typed_input, keys, ends) == burst_use::input,
          typed_input};
}

} // namespace sys
} // namespace console
