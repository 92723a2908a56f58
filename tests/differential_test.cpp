// The program against a model of its dialogue (dialogue_model.h), written
// from its rules: the model first against the scripted table, then the
// built program against the model over random dialogues, and over every
// fuzzing seed and every input that ever crashed it. The dialogues are
// random but seeded, so that every run tries the same ones; they lean
// towards the shapes where a reader slips: words about 19 bytes long with
// multibyte characters, NULs, runs of whitespace and CR, numbers in every
// base and sign and past a short, choices that are no number, pops of an
// empty stack, listings, and input that ends anywhere. Each goes to the
// program through a pipe at once, in small pieces (so that its reads end
// at every offset), or from a file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "dialogue_model.h"
#include "difference.h"
#include "process.h"
#include "scripted_cases.h"
#include "stored_inputs.h"

namespace fs = std::filesystem;
using testing_support::difference;
using testing_support::escaped;
using testing_support::run;
using testing_support::run_options;

namespace {

using namespace scripted;

class ModelOfScripted : public ::testing::TestWithParam<script> {};

// The model gives every transcript of the scripted table, the one of text
// cut by bytes too: a check of the model itself.
TEST_P(ModelOfScripted, GivesTheTableTranscript) {
  const script &s = GetParam();
  dialogue_model::outcome o = dialogue_model::run(s.input);
  EXPECT_EQ(o.out, s.expected) << difference(s.expected, o.out, "table");
  EXPECT_EQ(o.status, 0);
  const std::string &by_bytes = s.by_bytes.empty() ? s.expected : s.by_bytes;
  o = dialogue_model::run(s.input, dialogue_model::text::bytes);
  EXPECT_EQ(o.out, by_bytes) << difference(by_bytes, o.out, "table");
}

#define INSTANTIATE(suite, table)                                              \
  INSTANTIATE_TEST_SUITE_P(suite, ModelOfScripted, ::testing::ValuesIn(table), \
                           testing_support::case_name());
SCRIPTED_TABLES(INSTANTIATE)
#undef INSTANTIATE

// Random dialogues, made from one seed each.
class generator {
public:
  explicit generator(std::uint32_t seed) : rng_(seed) {}

  std::string dialogue() {
    std::string s;
    for (int steps = pick(1, 14); steps > 0; --steps)
      s += step();
    switch (pick(0, 3)) {
    case 0:
      break; // the input ends after the last step
    case 1:
      s.resize(pick(0, static_cast<int>(s.size()))); // ends anywhere
      break;
    default:
      s += choice(4) + line_end();
    }
    return s;
  }

private:
  int pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }
  bool one_in(int n) { return pick(1, n) == 1; }
  template <std::size_t N> const char *any(const char *const (&of)[N]) {
    return of[pick(0, N - 1)];
  }

  std::string step() {
    switch (pick(0, 9)) {
    case 0:
    case 1:
    case 2: // a push: the word on the choice's line or on its own
      return choice(1) + (one_in(2) ? blanks() : line_end()) + word() +
             line_end();
    case 3:
      return choice(2) + line_end();
    case 4:
      return choice(3) + line_end();
    case 5: // a choice with more text on its line
      return choice(pick(1, 3)) + word() + line_end();
    case 6:
      return any(odd_numbers) + line_end();
    case 7:
      return blanks();
    case 8: // a line that is no number
      return word() + blanks() + choice(pick(1, 4)) + line_end();
    default:
      return choice(pick(0, 9)) + line_end();
    }
  }

  // The number n written in one of the ways that read as it.
  std::string choice(int n) {
    const std::string d = std::to_string(n);
    switch (pick(0, 7)) {
    case 0:
      return "+" + d;
    case 1:
      return n < 8 ? "0" + d : d;
    case 2:
      return n < 8 ? "000" + d : d;
    case 3:
      return "0x" + d;
    case 4:
      return "+0X0" + d;
    default:
      return d;
    }
  }

  // Numbers at the edges, and what is almost a number.
  // clang-format off
  static constexpr const char *odd_numbers[] = {
      "0", "-0", "-1", "-4", "08", "09", "0x", "0X", "0xg", "0x0", "+", "-",
      "+-1", "--2", "65537", "65538", "-65535", "-65534", "32767", "32768",
      "-32768", "-32769", "0x1", "0xFFFF3", "0x10003", "0177777", "0200001",
      "1e1", "3abc", "0003", "99999999999999999999999",
      "-99999999999999999999", "4294967297", "18446744073709551617",
      "0x00000000000000000001", "x3", ".3"};
  // clang-format on

  std::string blanks() {
    static const char *const one[] = {" ",  "\t", "\n", "\r\n", "\v",
                                      "\f", "\r", "  ", "\n\n"};
    std::string s;
    for (int n = pick(1, one_in(8) ? 12 : 2); n > 0; --n)
      s += any(one);
    return s;
  }

  std::string line_end() {
    if (one_in(6))
      return blanks() + "\n";
    return one_in(5) ? "\r\n" : "\n";
  }

  // A word of about the limit's length, of ASCII, characters of two, three
  // and four bytes, bytes that are no character, controls and NULs.
  std::string word() {
    // clang-format off
    static const char *const unit[] = {
        "a", "b", "Z", "9", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xA9", "\xC0", "\xFF", "\x1b",
        "\x7f", "-", "+", "\x01"};
    // clang-format on
    const int lengths[] = {0, 1, 3, 15, 16, 17, 18, 19, 20, 21, 22, 23, 40};
    std::size_t length = lengths[pick(0, 12)];
    std::string w;
    if (one_in(8))
      w += '\0';
    while (w.size() < length) {
      if (one_in(24))
        w += '\0';
      else
        w += any(unit);
    }
    if (w.empty())
      w = "w";
    return w;
  }

  std::mt19937 rng_;
};

// How the input reaches the program: through a pipe at once, from a file,
// or through a pipe in pieces of random sizes up to most_per_read bytes,
// each written once the program has read all before it.
struct delivery {
  std::string name;
  run_options options;
  int most_per_read = 0;
};

delivery at_once() {
  return {"through a pipe at once", {}};
}

delivery in_pieces(int most) {
  run_options o;
  o.one_read_a_piece = true;
  return {most == 1 ? "through a pipe a byte at a time"
                    : "through a pipe in pieces of 1 to " +
                          std::to_string(most) + " bytes",
          o, most};
}

delivery from_file(const std::string &file) {
  run_options o;
  o.stdin_path = file;
  return {"from a file", o};
}

// The way the dialogue of a seed is given: most through a pipe at once, as
// most scripts give them; one in four in pieces; one in eight from a file.
delivery way_of(std::uint32_t seed, const std::string &file) {
  if (seed % 4 == 0)
    return in_pieces(seed % 16 == 0 ? 1 : 9);
  return seed % 8 == 1 ? from_file(file) : at_once();
}

// Runs input through the program as d gives it, cut where the seed says:
// empty when the transcript and the status are the model's, else what
// differs.
std::string disagreement(const std::string &input, const delivery &d,
                         std::uint32_t seed = 0) {
  testing_support::outcome r;
  if (d.most_per_read > 0) {
    std::mt19937 rng(seed);
    std::vector<testing_support::piece> pieces;
    for (std::size_t at = 0; at < input.size();) {
      std::size_t n =
          std::uniform_int_distribution<std::size_t>(1, d.most_per_read)(rng);
      pieces.push_back({input.substr(at, n), 1});
      at += n;
    }
    r = run(pieces, d.options);
  } else {
    if (!d.options.stdin_path.empty()) {
      std::ofstream f(d.options.stdin_path, std::ios::binary | std::ios::trunc);
      f << input;
    }
    r = run(input, d.options);
  }
  dialogue_model::outcome want = dialogue_model::run(input);
  if (r.out == want.out && r.exited(want.status) && r.err.empty())
    return "";
  return d.name + "\ninput: \"" + escaped(input) + "\"\n" +
         difference(r.out, want.out) + "\nwait status " +
         std::to_string(r.status) + " (want exit " +
         std::to_string(want.status) + "), standard error \"" + escaped(r.err) +
         "\"";
}

// A file for the input of a run from a file, one for each thread.
std::string scratch_file(int n) {
  return (fs::temp_directory_path() /
          ("differential-" + std::to_string(getpid()) + "-" +
           std::to_string(n)))
      .string();
}

// Seeds 1 to 1500, in four threads, as each dialogue waits mostly on its
// own process; DIALOGUE_SEED=n runs only the dialogue of that seed, and in
// every way, as a failure names it.
TEST(Differential, RandomDialoguesGiveTheModelsTranscript) {
  std::uint32_t first = 1, last = 1500;
  const char *only = std::getenv("DIALOGUE_SEED");
  if (only != nullptr)
    first = last = static_cast<std::uint32_t>(std::strtoul(only, nullptr, 0));
  std::atomic<std::uint32_t> next{first};
  std::vector<std::map<std::uint32_t, std::string>> failures(4);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      const std::string file = scratch_file(t);
      for (std::uint32_t seed; (seed = next++) <= last;) {
        const std::string input = generator(seed).dialogue();
        std::vector<delivery> ways = {way_of(seed, file)};
        if (only != nullptr)
          ways = {at_once(), from_file(file), in_pieces(1), in_pieces(9)};
        for (const delivery &d : ways) {
          std::string why = disagreement(input, d, seed);
          if (!why.empty())
            failures[t][seed] += why + "\n";
        }
      }
      fs::remove(file);
    });
  }
  for (std::thread &w : workers)
    w.join();
  std::map<std::uint32_t, std::string> all;
  for (const auto &f : failures)
    all.insert(f.begin(), f.end());
  int shown = 0;
  for (const auto &[seed, why] : all)
    if (++shown <= 5)
      ADD_FAILURE() << "seed " << seed << " (DIALOGUE_SEED=" << seed << "), "
                    << why;
  EXPECT_EQ(all.size(), 0u) << "dialogues that differ from the model";
}

// The fuzzer's seeds and every input that ever crashed it, at once and a
// byte at a time.
TEST(Differential, FuzzInputsGiveTheModelsTranscript) {
  auto inputs = testing_support::stored_inputs(FUZZ_DIR);
  for (const auto &[path, input] : inputs)
    for (const delivery &d : {at_once(), in_pieces(1)})
      EXPECT_EQ(disagreement(input, d), "") << path;
  EXPECT_FALSE(inputs.empty()) << "no inputs found under " FUZZ_DIR;
}

} // namespace
