// STACKMEN.COM in DOSBox, through redirection (STACKMEN < IN > OUT): the
// scripted runs that every build passes, with DOS's CR LF line ends and its
// one-byte text; the free store filled, emptied and filled again; and, for
// every run of the free store, that nothing past the program's own 64 KiB
// segment was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "dosbox.h"
#include "named_case.h"
#include "scripted_cases.h"
#include "transcript.h"

using testing_support::case_name;
using testing_support::crlf;
using testing_support::dosbox;
using testing_support::recorded_status;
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

// One run of STACKMEN.COM under SEGCHECK, with input from a file: what it
// wrote, its status, and SEGCHECK's report on the memory past its segment.
struct checked_run {
  std::string out, errors, report;
};

checked_run run_checked(const std::string &input,
                        const std::string &program = "STACKMEN.COM") {
  dosbox box;
  box.put("IN.TXT", input);
  EXPECT_TRUE(box.run(
      {"SEGCHECK.COM REPORT.TXT ERR.TXT " + program + " < IN.TXT > OUT.TXT"}));
  return {box.get("OUT.TXT"), box.get("ERR.TXT"), box.get("REPORT.TXT")};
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
  EXPECT_EQ(r.report, "status 0\r\nbeyond clean\r\n");
  EXPECT_EQ(r.errors, "");

  std::size_t refused = transcript::count(r.out, transcript::no_memory);
  ASSERT_GT(refused, 0u) << "the free store never filled";
  int stored = pushes - static_cast<int>(refused - 1); // "more" was refused
  std::printf("the free store holds %d records\n", stored);
  EXPECT_GE(stored, 1500);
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
  EXPECT_EQ(r.report, "status 0\r\nbeyond clean\r\n");
  std::size_t refused_filling =
      transcript::count(run_checked(fill_only).out, transcript::no_memory);
  EXPECT_EQ(transcript::count(r.out, transcript::no_memory), refused_filling)
      << "a push after a pop found no memory";
}

// The check itself: a program that writes one byte past its segment is
// caught.
TEST(FreeStore, SegmentCheckSeesAWritePastTheSegment) {
  checked_run r = run_checked("", "OVERRUN.COM");
  EXPECT_EQ(r.report.substr(0, r.report.find("\r\n")), "status 0");
  EXPECT_NE(r.report.find("beyond written at "), std::string::npos) << r.report;
}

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
  EXPECT_EQ(box.get("REPORT.TXT"), "status 1\r\nbeyond clean\r\n");
  EXPECT_EQ(box.get("ERR.TXT"),
            "stackmenu: standard output: Insufficient disk space\r\n");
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
