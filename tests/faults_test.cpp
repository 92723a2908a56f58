// Faults outside the program: output that cannot be written, input that is
// closed, and input far larger than any word or line the program keeps.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "named_case.h"
#include "process.h"
#include "transcript.h"

using testing_support::case_name;
using testing_support::closed_stdout;
using testing_support::named_case;
using testing_support::run;
using testing_support::run_options;
using testing_support::to_full_disk;
using testing_support::without_reader;

namespace {

struct write_fault : named_case {
  run_options options;
  const char *reason;
};

class WriteFault : public ::testing::TestWithParam<write_fault> {};

// Output that was lost is reported in one line, with the system's reason,
// and the status says so.
TEST_P(WriteFault, IsReportedWithStatusOne) {
  for (const char *input : {"4\n", "1 a\n3\n2\n4\n", ""}) {
    auto r = run(input, GetParam().options);
    EXPECT_TRUE(r.exited(1)) << input << ": wait status " << r.status;
    EXPECT_EQ(r.err, std::string("stackmenu: standard output: ") +
                         GetParam().reason + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Output, WriteFault,
    ::testing::Values(
        write_fault{{"FullDisk"}, to_full_disk(), "No space left on device"},
        write_fault{
            {"ClosedDescriptor"}, closed_stdout(), "Bad file descriptor"},
        write_fault{{"BrokenPipeWithSigpipeIgnored"},
                    without_reader(true),
                    "Broken pipe"}),
    case_name());

// System calls that fail in ways the program could loop on forever: each
// ends the program with a one-line message and status 1 instead. The run is
// cut short after ten seconds, so that a program that loops fails the test.
struct system_fault : named_case { // named as FAULTY_IO names the fault
  bool close_stdin;
  const char *message;
};

class SystemFault : public ::testing::TestWithParam<system_fault> {};

TEST_P(SystemFault, EndsTheProgramWithAMessage) {
  run_options o;
  o.prefix = {"timeout", "10"};
  o.close_stdin = GetParam().close_stdin;
  o.env = {std::string("LD_PRELOAD=") + FAULTY_IO_PATH,
           std::string("FAULTY_IO=") + GetParam().name,
           "ASAN_OPTIONS=verify_asan_link_order=0"};
  auto r = run("4\n", o);
  EXPECT_TRUE(r.exited(1)) << "wait status " << r.status;
  EXPECT_EQ(r.err, std::string("stackmenu: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SystemFault,
    ::testing::Values(
        system_fault{
            {"write-returns-0"}, false, "standard output: Input/output error"},
        system_fault{
            {"output-poll-fails"}, false, "standard output: Invalid argument"},
        system_fault{
            {"input-poll-fails"}, false, "standard input: Invalid argument"},
        system_fault{{"open-fails"}, true, "/dev/null: Too many open files"}),
    case_name());

TEST(Faults, BrokenPipeWithSigpipeAtDefaultKillsBySigpipe) {
  auto r = run("1 a\n3\n4\n", testing_support::without_reader(false));
  EXPECT_TRUE(r.killed_by(SIGPIPE)) << "wait status " << r.status;
}

TEST(Faults, ClosedStandardInputIsEndOfInput) {
  run_options o;
  o.close_stdin = true;
  auto r = run("", o);
  EXPECT_TRUE(r.exited(0)) << "wait status " << r.status;
  EXPECT_EQ(r.out, transcript::menu);
  EXPECT_EQ(r.err, "");
}

TEST(Faults, DirectoryAsStandardInputIsReported) {
  run_options o;
  o.stdin_path = "/";
  auto r = run("", o);
  EXPECT_TRUE(r.exited(1)) << "wait status " << r.status;
  EXPECT_EQ(r.out, transcript::menu);
  EXPECT_EQ(r.err, "stackmenu: standard input: Is a directory\n");
}

// 100 MB of input the program cannot keep: it is read through in memory of
// a fixed size, and the dialogue goes on correctly after it.
struct flood : named_case {
  std::vector<testing_support::piece> input;
  std::string expected;
};

// 100 MiB, written a block at a time.
const std::size_t blocks = 1600;

std::string of(char c) {
  return std::string(1u << 16, c);
}

class Flood : public ::testing::TestWithParam<flood> {};

TEST_P(Flood, IsReadInBoundedMemoryAndDialogueGoesOn) {
  auto empty = run("4\n");
  auto r = run(GetParam().input);
  EXPECT_TRUE(r.exited(0)) << "wait status " << r.status;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == GetParam().expected) << "transcript differs";
#ifndef STACKMENU_SANITIZED
  EXPECT_LT(r.max_rss_kb - empty.max_rss_kb, 4 * 1024)
      << "peak memory grew with the input";
#endif
}

using namespace transcript;

INSTANTIATE_TEST_SUITE_P(
    Input, Flood,
    ::testing::Values(
        flood{{"JunkLineAtMenu"},
              {{"1 a\n", 1}, {of('j'), blocks}, {"\n3\n4\n", 1}},
              menu + prompt + menu + menu + listing({"a"}) + menu},
        flood{{"HugeWordAtElementPrompt"},
              {{"1\n", 1}, {of('w'), blocks}, {" 3\n4\n", 1}},
              menu + prompt + menu + listing({std::string(19, 'w')}) + menu},
        flood{{"BlanksAndEmptyLines"},
              {{of(' '), blocks / 2},
               {of('\n'), blocks / 2},
               {"1", 1},
               {of('\n'), blocks / 2},
               {"x\n3\n4\n", 1}},
              menu + prompt + menu + listing({"x"}) + menu}),
    case_name());

} // namespace
