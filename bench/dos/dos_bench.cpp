// dos_bench TOOLS [--quick]
//
// The DOS build's benchmark, in DOSBox at a fixed speed of the emulated
// processor (3,000 cycles a millisecond, DOSBox's own speed for a real-mode
// program), so that its figures do not depend on the host's: STACKMEN.COM
// with 2,000 pushes, and then a listing of them, through redirection, and
// the floor it is held against, FLOOR.COM, the same dialogue written as
// plainly as it can be, which makes the same reads and writes and writes
// the same bytes. COUNT21.COM counts each one's reads, writes and clock
// ticks, over ten rounds of each, as a tick is 55 ms. Prints four figures
// with their limits:
//   writes per push, from the run that only pushes;
//   writes per listed element, what the listing adds;
//   time against the floor, for the run that pushes and lists;
//   the records that the free store of a whole segment holds.
// Exits 1 when a figure misses its limit. --quick runs small and checks
// nothing. TOOLS is the folder of COUNT21.COM and FLOOR.COM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dosbox.h"
#include "transcript.h"

using testing_support::dosbox;

namespace {

// COUNT21's report: each line's first word, and the number after it.
std::map<std::string, long> counted(const std::string &report) {
  std::map<std::string, long> fields;
  for (const auto &[name, value] : testing_support::report_of(report))
    fields[name] = std::atol(value.c_str());
  return fields;
}

// A figure and its limit, an upper one unless at_least.
bool report(const char *name, double value, double limit, const char *unit,
            const char *what, bool check, bool at_least = false) {
  bool ok = !check || (at_least ? value >= limit : value <= limit);
  std::printf("%-8s %8.3f %-6s (limit %s%.2f)  %s%s\n", name, value, unit,
              at_least ? ">= " : "", limit, what,
              check ? (ok ? "  ok" : "  MISSED")
                    : "  (quick round: not checked)");
  return ok;
}

std::string pushes_of(int n) {
  std::string input;
  for (int i = 1; i <= n; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "1 w%04d\n", i);
    input += line;
  }
  return input;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dos_bench TOOLS [--quick]\n");
    return 2;
  }
  std::string tools = argv[1];
  bool quick = argc > 2 && std::strcmp(argv[2], "--quick") == 0;
  const int pushes = quick ? 200 : 2000;

  std::string input = pushes_of(pushes);
  const int rounds = quick ? 1 : 10;
  dosbox box;
  box.set_cycles("fixed 3000");
  box.copy_in(tools + "/COUNT21.COM");
  box.copy_in(tools + "/FLOOR.COM");
  box.put("PUSHES.TXT", input + "4\n");
  box.put("LISTED.TXT", input + "3\n4\n");
  box.put("FILL.TXT", pushes_of(3000) + "4\n");
  std::vector<std::string> batch = {"STACKMEN.COM < FILL.TXT > O4.TXT"};
  for (int r = 0; r < rounds; ++r) {
    std::string n = std::to_string(r);
    batch.push_back("COUNT21.COM P" + n +
                    ".TXT STACKMEN.COM < PUSHES.TXT > O1.TXT");
    batch.push_back("COUNT21.COM L" + n +
                    ".TXT STACKMEN.COM < LISTED.TXT > O2.TXT");
    batch.push_back("COUNT21.COM F" + n +
                    ".TXT FLOOR.COM < LISTED.TXT > O3.TXT");
  }
  if (!box.run(batch, std::chrono::seconds(120))) {
    std::fprintf(stderr, "dos_bench: DOSBox did not finish\n");
    return 2;
  }
  // Each round's reads and writes are the same; its ticks are added up.
  std::map<std::string, long> pushed, listed, floor;
  for (int r = 0; r < rounds; ++r) {
    std::string n = std::to_string(r);
    for (auto [total, name] :
         {std::make_pair(&pushed, "P"), std::make_pair(&listed, "L"),
          std::make_pair(&floor, "F")}) {
      auto round = counted(box.get(name + n + ".TXT"));
      if (round["status"] != 0 || round.count("writes") == 0) {
        std::fprintf(stderr, "dos_bench: a run failed\n");
        return 2;
      }
      (*total)["reads"] = round["reads"];
      (*total)["writes"] = round["writes"];
      (*total)["ticks"] += round["ticks"];
    }
  }
  std::string out = box.get("O2.TXT");
  if (floor["reads"] != listed["reads"] ||
      floor["writes"] != listed["writes"] || box.get("O3.TXT") != out ||
      transcript::count(out, "w0001") != 1) {
    std::fprintf(stderr, "dos_bench: the floor did not make the program's "
                         "reads and writes\n");
    return 2;
  }
  long stored = 3000 - static_cast<long>(transcript::count(
                           box.get("O4.TXT"), transcript::no_memory));
  std::printf("dos: %ld and %ld writes, %ld reads, %ld and %ld ticks; the "
              "floor the same reads, writes and bytes, %ld ticks (%d pushes, "
              "%d rounds)\n",
              pushed["writes"], listed["writes"], listed["reads"],
              pushed["ticks"], listed["ticks"], floor["ticks"], pushes, rounds);
  bool ok = true;
  ok &= report("writes", static_cast<double>(pushed["writes"]) / pushes, 0.4,
               "/push", "writes per push", !quick);
  ok &=
      report("listing",
             static_cast<double>(listed["writes"] - pushed["writes"]) / pushes,
             0.03, "/elem", "writes per listed element", !quick);
  double floor_ticks = floor["ticks"] > 0 ? floor["ticks"] : 1;
  ok &= report("dos", listed["ticks"] / floor_ticks, 1.3, "x",
               "time against the floor's same reads and writes", !quick);
  ok &= report("store", static_cast<double>(stored), 2200, "rec",
               "records in a whole segment", !quick, true);
  return ok ? 0 : 1;
}
