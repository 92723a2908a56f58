// STACKMEN.COM in DOSBox, through redirection (STACKMEN < IN > OUT): the
// scripted runs that every build passes, with DOS's CR LF line ends and its
// one-byte text; the free store filled, emptied and filled again, in the
// whole segment and in less memory than that; for every such run, that
// nothing outside the memory DOS gave the program was written, and how
// much of its stack's room it took; the keys that answer a wait; and the
// start code that must run on any processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dosbox.h"
#include "named_case.h"
#include "process.h"
#include "scripted_cases.h"
#include "transcript.h"

using testing_support::case_name;
using testing_support::crlf;
using testing_support::dosbox;
using testing_support::named_case;
using testing_support::recorded_status;
using testing_support::report_of;
using testing_support::run_recording_status;

namespace {

using namespace scripted;

// A DOS file name for the n-th case's file of a kind: I001.TXT, O001.TXT.
std::string file_of(char kind, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%03d.TXT", kind, n);
  return name;
}

struct outcome {
  std::string out;
  int status = -1;
};

// Every scripted case, run in one DOSBox: starting one takes most of a
// second.
const std::map<std::string, outcome> &scripted_outcomes() {
  static std::map<std::string, outcome> outcomes = [] {
    dosbox box;
    std::vector<std::string> batch;
    std::vector<std::string> names;
    int n = 0;
    auto add = [&](const auto &table) {
      for (const script &s : table) {
        ++n;
        box.put(file_of('I', n), s.input);
        for (const std::string &line : run_recording_status(
                 "STACKMEN.COM < " + file_of('I', n) + " > " + file_of('O', n),
                 file_of('S', n)))
          batch.push_back(line);
        names.push_back(s.name);
      }
    };
#define ADD(suite, table) add(table);
    SCRIPTED_TABLES(ADD)
#undef ADD
    std::map<std::string, outcome> result;
    EXPECT_TRUE(box.run(batch));
    for (int i = 1; i <= n; ++i)
      result[names[i - 1]] = {box.get(file_of('O', i)),
                              recorded_status(box.get(file_of('S', i)))};
    return result;
  }();
  return outcomes;
}

class DosScripted : public ::testing::TestWithParam<script> {};

TEST_P(DosScripted, TranscriptWithCrLfAndStatus) {
  const script &s = GetParam();
  const outcome &o = scripted_outcomes().at(s.name);
  EXPECT_EQ(o.out, crlf(s.by_bytes.empty() ? s.expected : s.by_bytes));
  EXPECT_EQ(o.status, 0);
}

#define INSTANTIATE(suite, table)                                              \
  INSTANTIATE_TEST_SUITE_P(suite, DosScripted, ::testing::ValuesIn(table),     \
                           case_name());
SCRIPTED_TABLES(INSTANTIATE)
#undef INSTANTIATE

// One run of STACKMEN.COM under SEGCHECK, with input from a file and
// output to one, in all of the free memory or in a hole of that many
// paragraphs, started as SEGCHECK's options say: what it wrote, SEGCHECK's
// report, and what DOS's own MEM wrote afterwards.
struct checked_run {
  std::string out, errors, mem;
  std::map<std::string, std::string> report;
  int status() const { return std::stoi(report.at("status")); }
  // Memory outside the program's untouched, and DOS's chain of memory
  // control blocks whole, so that DOS goes on after the program.
  ::testing::AssertionResult left_memory_as_it_was() const {
    if (report.count("beyond") == 0 || report.at("beyond") != "clean")
      return ::testing::AssertionFailure()
             << "beyond: "
             << (report.count("beyond") ? report.at("beyond") : "no report");
    if (report.at("chain") != "intact")
      return ::testing::AssertionFailure() << "chain " << report.at("chain");
    if (mem.find("free") == std::string::npos)
      return ::testing::AssertionFailure() << "MEM did not run:\n" << mem;
    return ::testing::AssertionSuccess();
  }
};

checked_run run_checked(const std::string &input,
                        const std::string &program = "STACKMEN.COM",
                        unsigned hole = 0, const std::string &options = "") {
  dosbox box;
  box.put("IN.TXT", input);
  char hole_arg[16];
  std::snprintf(hole_arg, sizeof hole_arg, " %X", hole);
  EXPECT_TRUE(box.run({"SEGCHECK.COM REPORT.TXT ERR.TXT " + program + hole_arg +
                           (options.empty() ? "" : " " + options) +
                           " < IN.TXT > OUT.TXT",
                       "MEM > MEM.TXT"}));
  return {box.get("OUT.TXT"), box.get("ERR.TXT"), box.get("MEM.TXT"),
          report_of(box.get("REPORT.TXT"))};
}

// How many words the users' text says that a whole segment holds.
int words_the_text_gives() {
  std::ifstream f(std::string(DOS_TEXTS) + "/README.TXT");
  std::stringstream text;
  text << f.rdbuf();
  std::smatch m;
  std::string all = text.str();
  if (!std::regex_search(all, m, std::regex("holds ([0-9,]+) words")))
    return -1;
  std::string digits = m[1];
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  return std::stoi(digits);
}

std::string word(int i) {
  char w[16];
  std::snprintf(w, sizeof w, "w%04d", i);
  return w;
}

// The listing of w0001 to wN, newest first, as DOS writes it.
std::string listing_of(int n) {
  std::string s;
  for (int i = n; i >= 1; --i)
    s += "\r\n" + word(i);
  return s;
}

// More pushes than fit: each one that finds the free store full says so
// and stores nothing; the listing shows exactly the words stored, newest
// first; a pop makes room for exactly one more push.
TEST(FreeStore, FullStoreRefusesPushesAndAPopMakesRoom) {
  const int pushes = 3000;
  std::string input;
  for (int i = 1; i <= pushes; ++i)
    input += "1 " + word(i) + "\n";
  input += "3\n2\n1 again\n1 more\n4\n";
  checked_run r = run_checked(input);
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(r.left_memory_as_it_was());
  EXPECT_EQ(r.errors, "");

  std::size_t refused = transcript::count(r.out, transcript::no_memory);
  ASSERT_GT(refused, 0u) << "the free store never filled";
  int stored = pushes - static_cast<int>(refused - 1); // "more" was refused
  std::printf("the free store holds %d records\n", stored);
  EXPECT_GE(stored, 2200);
  EXPECT_EQ(stored, words_the_text_gives())
      << "the users' text gives another figure";
  std::string menu = crlf(transcript::menu);
  EXPECT_NE(r.out.find(menu + listing_of(stored) + menu), std::string::npos)
      << "the listing is not exactly the stored words, newest first";
  // The pop, then "again" stored in its place, and "more" refused.
  std::string tail = menu + transcript::popped + menu + transcript::prompt +
                     menu + transcript::prompt + transcript::no_memory + menu;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// A long session of pops and pushes on a full store never runs out: each
// popped record is used again.
TEST(FreeStore, PoppedRecordsAreUsedAgain) {
  std::string input;
  for (int i = 1; i <= 2500; ++i)
    input += "1 " + word(i) + "\n";
  std::string fill_only = input;
  for (int i = 0; i < 3000; ++i)
    input += "2\n1 x\n";
  input += "4\n";
  checked_run r = run_checked(input);
  EXPECT_EQ(r.status(), 0);
  EXPECT_TRUE(r.left_memory_as_it_was());
  std::size_t refused_filling =
      transcript::count(run_checked(fill_only).out, transcript::no_memory);
  EXPECT_EQ(transcript::count(r.out, transcript::no_memory), refused_filling)
      << "a push after a pop found no memory";
}

// The check itself: a program that writes one byte past its segment is
// caught.
TEST(FreeStore, SegmentCheckSeesAWritePastTheSegment) {
  checked_run r = run_checked("", "OVERRUN.COM");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.report["beyond"].substr(0, 11), "written at ")
      << r.report["beyond"];
}

std::string floppy_image();

struct hole : named_case {
  unsigned paragraphs; // the free memory that DOS loads the program into
  bool runs;           // whether the program can run in it
  // How the loader starts it, as SEGCHECK's options: what its PSP claims
  // of its block's end (PSP:2), where DOS's own claim is left as it is.
  std::string start = "";
};

class InLessMemory : public ::testing::TestWithParam<hole> {};

// Loaded into a hole of free memory with a guard block right above it, the
// program writes nothing outside what DOS gave it, whether it runs a short
// session, thousands of pushes or refuses to run at all; DOS's chain of
// memory blocks stays whole, and MEM runs after it. A hole too small for a
// useful store is refused with a message and status 1; in any other, fewer
// words fit than in a whole segment, and the rest are refused as a full
// store is. Its block ends where the lower of its PSP and its memory
// control block says: a PSP that claims more than the block is held to the
// block, one that claims less is taken at its word (nothing past it is
// written either), and one whose end is not above the PSP is refused.
TEST_P(InLessMemory, WritesNothingOutsideItsBlock) {
  const hole &h = GetParam();
  const int pushes = 3000;
  std::string many;
  for (int i = 1; i <= pushes; ++i)
    many += "1 " + word(i) + "\n";
  many += "3\n4\n";
  const std::string brief = "1 a\n3\n4\n";
  const std::string *inputs[] = {&brief, &many};
  for (const std::string *input : inputs) {
    SCOPED_TRACE(input == &brief ? "a short session" : "thousands of pushes");
    checked_run r = run_checked(*input, "STACKMEN.COM", h.paragraphs, h.start);
    EXPECT_TRUE(r.left_memory_as_it_was());
    if (!h.runs) {
      EXPECT_EQ(r.status(), 1);
      EXPECT_EQ(r.errors, "stackmenu: not enough memory\r\n");
      EXPECT_EQ(r.out, "");
      continue;
    }
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.errors, "");
    using namespace transcript;
    if (input == &brief) {
      EXPECT_EQ(r.out, crlf(menu + prompt + menu + listing({"a"}) + menu));
      continue;
    }
    int refused = static_cast<int>(transcript::count(r.out, no_memory));
    int stored = pushes - refused;
    EXPECT_GT(stored, 0);
    if (h.paragraphs < 0x1000 || !h.start.empty()) {
      EXPECT_LT(stored, words_the_text_gives());
    }
    EXPECT_NE(r.out.find(crlf(menu) + listing_of(stored) + crlf(menu)),
              std::string::npos)
        << "the listing is not exactly the stored words, newest first";
  }
}

// In paragraphs of 16 bytes: 10 KiB holds the program but no useful store;
// 16 KiB holds a few hundred words; 64 KiB is just too little for a whole
// segment once DOS has taken the program's environment and control block
// from it; 68 KiB holds a whole segment. 2E2h paragraphs hold a store of a
// few dozen words, and a PSP that claims one paragraph more than the hole
// would put the stack on the guard's control block.
INSTANTIATE_TEST_SUITE_P(
    Memory, InLessMemory,
    ::testing::Values(
        hole{{"TenKiB"}, 0x280, false}, hole{{"SixteenKiB"}, 0x400, true},
        hole{{"JustUnderASegment"}, 0x1000, true},
        hole{{"JustOverASegment"}, 0x1100, true},
        hole{{"PspClaimsMoreThanASmallBlock"}, 0x2E2, true, "END+2E3"},
        hole{{"PspClaimsASegmentInSixteenKiB"}, 0x400, true, "END+1000"},
        hole{{"PspClaimsSixteenKiBOfASegment"}, 0x1100, true, "END+400"},
        hole{{"PspClaimsItsBlockEndsAtThePsp"}, 0x1100, false, "END+0"},
        hole{{"PspClaimsItsBlockEndsAtZero"}, 0x1100, false, "END=0"}),
    case_name());

// A loader need not start a .COM as DOS does, with DS, ES and SS on its
// segment: the program takes them from CS before anything else, so it
// writes nothing outside its block and says what it says under DOS.
class EntryRegisters : public ::testing::TestWithParam<named_case> {};

TEST_P(EntryRegisters, AreTakenFromTheCodeSegment) {
  std::string options = GetParam().name;
  for (char &c : options)
    if (c == '_')
      c = ' ';
  checked_run r = run_checked("1 a\n3\n4\n", "STACKMEN.COM", 0, options);
  EXPECT_TRUE(r.left_memory_as_it_was());
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.errors, "");
  using namespace transcript;
  EXPECT_EQ(r.out, crlf(menu + prompt + menu + listing({"a"}) + menu));
}

// Each case is SEGCHECK's options, a blank as _.
INSTANTIATE_TEST_SUITE_P(Start, EntryRegisters,
                         ::testing::Values(named_case{"DS=9000"},
                                           named_case{"ES=9000"},
                                           named_case{"SS=9000"},
                                           named_case{"DS=9000_ES=9000"}),
                         case_name());

// The stack's room at the top of the block holds the deepest the program
// goes, with room to spare for the interrupt handlers that run on it: a
// long word at every prompt and the listing of a full store, key waits
// (with the screen as output, and keys put in the keyboard's buffer), and
// an error exit from a write that fails.
TEST(Stack, StaysWellInsideItsRoom) {
  std::string long_words;
  for (int i = 1; i <= 3000; ++i)
    long_words += "1 " + word(i) + std::string(300, 'x') + "\n";
  checked_run full = run_checked(long_words + "3\n4\n");
  EXPECT_EQ(full.status(), 0);

  dosbox waits;
  waits.put("IN.TXT", "1 " + std::string(300, 'y') + "\n3\n2\n2\n4\n");
  ASSERT_TRUE(waits.run({"KEYS.COM 2D78 2D78 2D78",
                         "SEGCHECK.COM REPORT.TXT ERR.TXT STACKMEN.COM "
                         "< IN.TXT"}));
  auto waited = report_of(waits.get("REPORT.TXT"));
  EXPECT_EQ(waited["status"], "0");

  dosbox failing;
  failing.put("FLOPPY.IMG", floppy_image());
  failing.put("IN.TXT", long_words + "3\n3\n3\n4\n");
  ASSERT_TRUE(
      failing.run({"imgmount a " + failing.folder() + "/FLOPPY.IMG -t floppy",
                   "SEGCHECK.COM REPORT.TXT ERR.TXT STACKMEN.COM "
                   "< IN.TXT > A:\\OUT.TXT"}));
  auto failed = report_of(failing.get("REPORT.TXT"));
  EXPECT_EQ(failed["status"], "1");

  for (const auto &[what, report] : {std::make_pair("full store", full.report),
                                     std::make_pair("key waits", waited),
                                     std::make_pair("error exit", failed)}) {
    int used = std::stoi(report.at("stack"));
    std::printf("the stack took %d of its %d bytes (%s)\n", used,
                DOS_STACK_ROOM, what);
    EXPECT_GT(used, 0) << what;
    EXPECT_LE(used * 3, DOS_STACK_ROOM) << what;
  }
}

// Each key answers one wait whole, with input from a file (the key waits
// read the BIOS): F11 and F12, which only the enhanced keyboard's service
// gives, and 0000h, which the BIOS leaves for Ctrl-Break, in the middle
// and first, at the head of the buffer when the program starts, where
// DOSBox's console throws it away when the program asks what its handles
// are. Each listing takes one key, and none is left over.
TEST(Keys, EveryKeyAnswersOneWaitWithInputFromAFile) {
  for (std::string keys : {"8500 8600 0000 2D78", "0000 0000 8500 2D78"}) {
    SCOPED_TRACE(keys);
    dosbox box;
    box.put("IN.TXT", "3\n3\n3\n3\n4\n");
    std::vector<std::string> batch = {"KEYS.COM " + keys};
    for (const std::string &line :
         run_recording_status("STACKMEN.COM < IN.TXT", "ST.TXT"))
      batch.push_back(line);
    batch.push_back("KEYS.COM ? > LEFT.TXT");
    ASSERT_TRUE(box.run(batch, std::chrono::seconds(10)))
        << "a wait went on waiting";
    EXPECT_EQ(recorded_status(box.get("ST.TXT")), 0);
    EXPECT_EQ(box.get("LEFT.TXT"), "no keys left\r\n");
  }
}

struct typed_ahead : named_case {
  std::string keys; // KEYS.COM's arguments, put in the BIOS's buffer
};

class KeysTypedAhead : public ::testing::TestWithParam<typed_ahead> {};

// At the console, each key answers one wait, whatever is typed after it:
// 0000h (what the BIOS leaves for Ctrl-Break) comes as one code from DOS's
// console input, an arrow as two, and which it is, the key at the head of
// the BIOS's buffer says before the wait takes it. Had a wait taken the
// next key as a second code, the choice after it would be lost and the
// program would wait for ever; a line with 0000h in it is a line of its
// text alone, the first line too, whose 0000h was there before the program
// started. The program's screen is DOSBox's, unseen.
TEST_P(KeysTypedAhead, EachKeyAnswersOneWait) {
  dosbox box;
  std::vector<std::string> batch = {"KEYS.COM " + GetParam().keys};
  for (const std::string &line : run_recording_status("STACKMEN.COM", "ST.TXT"))
    batch.push_back(line);
  batch.push_back("KEYS.COM ? > LEFT.TXT");
  ASSERT_TRUE(box.run(batch)) << "the program went on waiting";
  EXPECT_EQ(recorded_status(box.get("ST.TXT")), 0);
  EXPECT_EQ(box.get("LEFT.TXT"), "no keys left\r\n");
}

// The keys as typed: 3 and Enter (0433 1C0D), 4 and Enter (0534 1C0D).
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysTypedAhead,
    ::testing::Values(typed_ahead{{"NoScanCodeKeyThenAChoice"},
                                  "0433 1C0D 0000 0534 1C0D"},
                      typed_ahead{{"TwoWaitsEachAnsweredByNoScanCodeKey"},
                                  "0433 1C0D 0000 0433 1C0D 0000 0534 1C0D"},
                      typed_ahead{{"AKeyForTheWaitThenNoScanCodeKeysInALine"},
                                  "0433 1C0D 0433 1C0D 0000 0000 0534 1C0D"},
                      typed_ahead{{"NoScanCodeKeyFirstIsPartOfTheFirstLine"},
                                  "0000 0433 1C0D 0000 0534 1C0D"}),
    case_name());

struct typed_line : named_case {
  std::string keys;     // KEYS.COM's arguments
  std::string expected; // the transcript, with LF
};

class ConsoleLine : public ::testing::TestWithParam<typed_line> {};

// A line typed at the console is read as typed: it ends at its CR only, so
// that a Ctrl-Z after a Ctrl-J inside it is text; a key that types no
// character comes into the line as 00h and its scan code, and is dropped,
// whole. Standard output is a file here, so no key wait holds the run.
TEST_P(ConsoleLine, IsReadAsTyped) {
  dosbox box;
  std::vector<std::string> batch = {"KEYS.COM " + GetParam().keys};
  for (const std::string &line :
       run_recording_status("STACKMEN.COM > OUT.TXT", "ST.TXT"))
    batch.push_back(line);
  ASSERT_TRUE(box.run(batch)) << "the program went on reading";
  EXPECT_EQ(box.get("OUT.TXT"), crlf(GetParam().expected));
  EXPECT_EQ(recorded_status(box.get("ST.TXT")), 0);
}

// Keys: 1 0231, blank 3920, a 1E61, b 3062, c 2E63, d 2064, Enter 1C0D,
// Ctrl-J 240A, Ctrl-Z 2C1A, Left 4B00, F11 8500, the grey Up 48E0, 3 0433,
// 4 0534.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleLine,
    ::testing::Values(
        typed_line{{"CtrlZAfterCtrlJInsideALineIsText"},
                   "0231 3920 1E61 3062 240A 2C1A 2E63 2064 1C0D 0433 1C0D "
                   "0534 1C0D",
                   transcript::menu + transcript::prompt + transcript::menu +
                       transcript::menu + transcript::listing({"ab"}) +
                       transcript::menu},
        typed_line{{"ArrowAtTheStartOfAWordIsDropped"},
                   "0231 1C0D 4B00 1E61 3062 2E63 1C0D 0433 1C0D 0534 1C0D",
                   transcript::menu + transcript::prompt + transcript::menu +
                       transcript::listing({"abc"}) + transcript::menu},
        typed_line{{"KeysInsideAWordAreDropped"},
                   "0231 3920 1E61 8500 3062 0000 2E63 48E0 2064 1C0D 0433 "
                   "1C0D 0534 1C0D",
                   transcript::menu + transcript::prompt + transcript::menu +
                       transcript::listing({"abcd"}) + transcript::menu}),
    case_name());

// The start code runs on any processor up to its verdict on it, so it is
// 8086 code alone: no 386 prefix (66h, 67h) or opcode (0Fh), nor any of the
// 186's (60h-6Fh, C0h, C1h, C8h, C9h). What follows the verdict runs as
// every other test shows.
TEST(Start, IsEightySixCodeUpToTheVerdictOnTheProcessor) {
  std::string elf = STACKMEN_COM;
  elf.replace(elf.size() - 4, 4, ".ELF");
  auto symbols = testing_support::run_command({"nm", elf}).out;
  auto address = [&](const std::string &name) {
    std::smatch m;
    std::regex pattern("([0-9a-f]+) [A-Za-z] " + name + "\n");
    return std::regex_search(symbols, m, pattern) ? "0x" + m[1].str()
                                                  : std::string();
  };
  std::string start = address("_start"), verdict = address("cpu_ok");
  ASSERT_FALSE(start.empty() || verdict.empty()) << symbols;
  auto code = testing_support::run_command({"objdump", "-d", "-m", "i8086",
                                            "--start-address=" + start,
                                            "--stop-address=" + verdict, elf})
                  .out;
  int instructions = 0;
  std::istringstream lines(code);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m; // "     100:\tfc                   \tcld"
    if (!std::regex_search(line, m, std::regex("^ +[0-9a-f]+:\t([0-9a-f]{2})")))
      continue;
    ++instructions;
    int op = std::stoi(m[1].str(), nullptr, 16);
    bool later = op == 0x0F || (op >= 0x60 && op <= 0x6F) || op == 0xC0 ||
                 op == 0xC1 || op == 0xC8 || op == 0xC9;
    EXPECT_FALSE(later) << line;
    EXPECT_EQ(line.find("(bad)"), std::string::npos) << line;
  }
  EXPECT_GT(instructions, 10) << code;
}

// On a DOS before 2.0 the program says that it needs a later one and ends,
// writing nothing else, through what DOS 1 has: its message call (09h) and
// its exit (INT 20h), which a later DOS reports as status 0. Run under
// DOS1.COM, INT 21h answers as DOS 1's does, AL=0 for every function that
// DOS 1 lacks; under DOSBox's own VER SET 1 0, only the version is DOS
// 1's. A program that asked DOS 1 for a call it lacks would run on past
// its exit, and DOSBox would stall.
TEST(Start, RefusesADosBeforeTwo) {
  dosbox box;
  std::vector<std::string> batch =
      run_recording_status("DOS1.COM STACKMEN.COM > OUT1.TXT", "ST1.TXT");
  batch.push_back("VER SET 1 0");
  for (const std::string &line :
       run_recording_status("STACKMEN.COM > OUT2.TXT", "ST2.TXT"))
    batch.push_back(line);
  ASSERT_TRUE(box.run(batch, std::chrono::seconds(10))) << "the program ran on";
  for (const char *n : {"1", "2"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(box.get(std::string("OUT") + n + ".TXT"),
              "stackmenu: needs DOS 2.0 or later\r\n");
    EXPECT_EQ(recorded_status(box.get(std::string("ST") + n + ".TXT")), 0);
  }
}

// The end of the program's zeroed data, from its symbols; 0 when not found.
unsigned data_end() {
  std::string elf = STACKMEN_COM;
  elf.replace(elf.size() - 4, 4, ".ELF");
  auto symbols = testing_support::run_command({"nm", elf}).out;
  std::smatch m;
  if (!std::regex_search(symbols, m, std::regex("([0-9a-f]+) [A-Za-z] _end\n")))
    return 0;
  return static_cast<unsigned>(std::stoul(m[1].str(), nullptr, 16));
}

struct threshold : named_case {
  int from_least; // paragraphs, from the least the program runs in
  bool by_psp;    // the block's end as its PSP claims it, in a larger hole
};

class AtTheLeastMemory : public ::testing::TestWithParam<threshold> {};

// The least memory the program runs in, in paragraphs past its PSP, is the
// end of its zeroed data, the stack's room and the least free store that
// it takes for useful, rounded up to a whole paragraph. At that very
// paragraph, and one below it: in a block of that size, whose end both its
// PSP and its control block give (the hole is larger by what DOS takes of
// it first, the program's environment, measured in a hole of 16 KiB), and
// in a larger block whose PSP claims that it ends there. Below it the
// program says that there is not enough memory; at it, it runs, and the
// free store between its zeroed data and the stack's room holds as many
// records as fit in it.
TEST_P(AtTheLeastMemory, RunsFromItsParagraphOn) {
  const threshold &t = GetParam();
  unsigned end = data_end();
  ASSERT_GT(end, 0u) << "no _end in the program's symbols";
  unsigned least = (end + DOS_STACK_ROOM + DOS_LEAST_STORE + 15) / 16;
  unsigned paragraphs = least + t.from_least;
  unsigned hole = 0x1100;
  std::string start;
  if (t.by_psp) {
    char claim[16];
    std::snprintf(claim, sizeof claim, "END+%X", paragraphs);
    start = claim;
  } else {
    static const unsigned taken_first = [] {
      checked_run probe = run_checked("4\n", "STACKMEN.COM", 0x400);
      return 0x400 - static_cast<unsigned>(
                         std::stoul(probe.report.at("block"), nullptr, 16));
    }();
    hole = paragraphs + taken_first;
  }
  const int pushes = 100;
  std::string input;
  for (int i = 1; i <= pushes; ++i)
    input += "1 " + word(i) + "\n";
  input += "3\n4\n";
  checked_run r = run_checked(input, "STACKMEN.COM", hole, start);
  EXPECT_TRUE(r.left_memory_as_it_was());
  if (!t.by_psp) {
    ASSERT_EQ(std::stoul(r.report.at("block"), nullptr, 16), paragraphs)
        << "the block is not of the size meant";
  }
  if (t.from_least < 0) {
    EXPECT_EQ(r.status(), 1);
    EXPECT_EQ(r.errors, "stackmenu: not enough memory\r\n");
    EXPECT_EQ(r.out, "");
    return;
  }
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.errors, "");
  int stored = pushes - static_cast<int>(
                            transcript::count(r.out, transcript::no_memory));
  EXPECT_EQ(stored, static_cast<int>((paragraphs * 16 - DOS_STACK_ROOM - end) /
                                     DOS_RECORD_BYTES));
}

INSTANTIATE_TEST_SUITE_P(
    Memory, AtTheLeastMemory,
    ::testing::Values(threshold{{"BlockAParagraphShort"}, -1, false},
                      threshold{{"BlockOfTheLeast"}, 0, false},
                      threshold{{"PspClaimsAParagraphShort"}, -1, true},
                      threshold{{"PspClaimsTheLeast"}, 0, true}),
    case_name());

// An empty 160 KB floppy disk, FAT12, as DOS formats one: a boot sector with
// the disk's parameters, two FATs of one sector and a root directory of
// four; 313 clusters of one sector are left for files.
std::string floppy_image() {
  std::string img(160 * 1024, '\0');
  auto put16 = [&](std::size_t at, unsigned v) {
    img[at] = static_cast<char>(v & 0xFF);
    img[at + 1] = static_cast<char>(v >> 8);
  };
  img.replace(0, 11, "\xEB\x3C\x90STACKMEN");
  put16(11, 512); // bytes a sector
  img[13] = 1;    // sectors a cluster
  put16(14, 1);   // reserved sectors
  img[16] = 2;    // FATs
  put16(17, 64);  // root directory entries
  put16(19, 320); // sectors
  img[21] = static_cast<char>(0xFE);
  put16(22, 1); // sectors a FAT
  put16(24, 8); // sectors a track
  put16(26, 1); // heads
  put16(510, 0xAA55);
  for (std::size_t fat : {512u, 1024u})
    img.replace(fat, 3, "\xFE\xFF\xFF");
  return img;
}

// Output that cannot all be written, as to a full disk, ends the program
// with status 1 and a message on standard error in DOS's words.
TEST(Faults, FullDiskIsReportedWithStatusOne) {
  dosbox box;
  box.put("FLOPPY.IMG", floppy_image());
  std::string input;
  for (int i = 1; i <= 2000; ++i)
    input += "1 " + word(i) + "\n";
  for (int i = 0; i < 10; ++i)
    input += "3\n"; // more listings than the disk holds
  box.put("IN.TXT", input + "4\n");
  ASSERT_TRUE(box.run({"imgmount a " + box.folder() + "/FLOPPY.IMG -t floppy",
                       "SEGCHECK.COM REPORT.TXT ERR.TXT STACKMEN.COM < IN.TXT "
                       "> A:\\OUT.TXT"}));
  auto report = report_of(box.get("REPORT.TXT"));
  EXPECT_EQ(report["status"], "1");
  EXPECT_EQ(report["beyond"], "clean");
  EXPECT_EQ(box.get("ERR.TXT"),
            "stackmenu: standard output: Insufficient disk space\r\n");
}

// A listing that is nearly all line feeds, of hundreds of one- and
// two-letter words, is written byte for byte, every line break CR LF.
TEST(Redirected, ListingOfShortWordsByteForByte) {
  std::string input, expected;
  std::vector<std::string> words;
  for (int i = 0; i < 600; ++i) {
    std::string w(1 + i % 2, static_cast<char>('a' + i % 26));
    words.push_back(w);
    input += "1 " + w + "\n";
    expected += transcript::menu + transcript::prompt;
  }
  input += "3\n4\n";
  expected += transcript::menu;
  for (auto w = words.rbegin(); w != words.rend(); ++w)
    expected += "\n" + *w;
  expected += transcript::menu;
  dosbox box;
  box.put("IN.TXT", input);
  std::vector<std::string> batch =
      run_recording_status("STACKMEN.COM < IN.TXT > OUT.TXT", "ST.TXT");
  ASSERT_TRUE(box.run(batch));
  std::string out = box.get("OUT.TXT");
  EXPECT_EQ(out.size(), crlf(expected).size());
  EXPECT_TRUE(out == crlf(expected)) << "the output differs";
  EXPECT_EQ(recorded_status(box.get("ST.TXT")), 0);
}

// Output over a file that is not emptied first (the loader opens it as it
// is) leaves what the program does not write over: no write of no bytes,
// which would cut the file short where it is, is ever asked of DOS, not
// even by the flush at exit that finds nothing left to write once the end
// of the input has written out the rest.
TEST(Redirected, NoWriteOfNoBytes) {
  dosbox box;
  box.put("IN.TXT", "1 a\n3\n");
  const std::string before(4000, 'x');
  box.put("OUT.TXT", before);
  ASSERT_TRUE(box.run({"SEGCHECK.COM REPORT.TXT ERR.TXT STACKMEN.COM 0 "
                       "OVER=OUT.TXT < IN.TXT"}));
  EXPECT_EQ(report_of(box.get("REPORT.TXT"))["status"], "0");
  using namespace transcript;
  std::string written = crlf(menu + prompt + menu + listing({"a"}) + menu);
  std::string out = box.get("OUT.TXT");
  EXPECT_EQ(out.size(), before.size()) << "the file was cut short";
  EXPECT_EQ(out.substr(0, written.size()), written);
}

// In a file, the byte 1Ah is a byte like any other, stored and listed as it
// stands; only at the console does Ctrl-Z end the input.
TEST(Redirected, CtrlZInAFileIsAnOrdinaryByte) {
  dosbox box;
  box.put("IN.TXT", "1 a\x1A"
                    "b\n3\n4\n");
  std::vector<std::string> batch =
      run_recording_status("STACKMEN.COM < IN.TXT > OUT.TXT", "ST.TXT");
  ASSERT_TRUE(box.run(batch));
  using namespace transcript;
  EXPECT_EQ(box.get("OUT.TXT"), crlf(menu + prompt + menu +
                                     listing({"a\x1A"
                                              "b"}) +
                                     menu));
  EXPECT_EQ(recorded_status(box.get("ST.TXT")), 0);
}

} // namespace
