// What DOS gives the program: standard input from a file or typed at the
// console, each case fed one read at a time, as DOS gives it; and what a
// key that the BIOS holds is, and how many codes DOS's console input gives
// for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_dos_text.h"
#include "named_case.h"

using console::sys::after_first_code;
using console::sys::bios_key;
using console::sys::dos_input;
using console::sys::second_code;
using testing_support::case_name;
using testing_support::named_case;

namespace {

struct read : named_case {
  bool console;
  std::vector<std::string> reads;
  std::string kept;
  bool ended = false;
};

class DosInput : public ::testing::TestWithParam<read> {};

TEST_P(DosInput, KeepsTheText) {
  dos_input in(GetParam().console);
  std::string kept;
  for (std::string r : GetParam().reads) {
    if (in.ended())
      break; // nothing more is read
    std::size_t n =
        in.take(reinterpret_cast<unsigned char *>(r.data()), r.size());
    kept += r.substr(0, n);
  }
  EXPECT_EQ(kept, GetParam().kept);
  EXPECT_EQ(in.ended(), GetParam().ended);
}

using namespace std::string_literals;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Console, DosInput, ::testing::Values(
    read{{"TypedLine"}, true, {"1 apple\r\n"}, "1 apple\n"},
    read{{"LineThatFillsTheRead"}, true, {"xx\r", "3\r\n"}, "xx\n3\n"},
    read{{"DosLfInTheNextRead"}, true, {"xx\r", "\n", "3\r\n"}, "xx\n3\n"},
    read{{"CtrlJIsALineFeed"}, true, {"1 a\nb\r\n"}, "1 a\nb\n"},
    read{{"CtrlZAtTheStart"}, true, {"\x1A\r\n", "4\r\n"}, "", true},
    read{{"CtrlZStartingALaterRead"}, true, {"3\r\n", "\x1A\r\n"}, "3\n",
         true},
    read{{"CtrlZStartingALaterLineOfOneRead"}, true, {"3\r\n\x1A\r\n4\r\n"},
         "3\n", true},
    read{{"CtrlZInsideALineIsText"}, true, {"a\x1A\r\n"}, "a\x1A\n"},
    read{{"CtrlZAfterCtrlJInsideALineIsText"}, true, {"1 ab\n\x1A" "cd\r\n"},
         "1 ab\n\x1A" "cd\n"},
    read{{"CtrlZAfterBlanksIsText"}, true, {" \x1A\r\n"}, " \x1A\n"},
    read{{"KeyInsideAWordIsDropped"}, true, {"a\0Kb\r\n"s}, "ab\n"},
    read{{"KeyAtTheStartOfAWordIsDropped"}, true, {"1\r\n", "\0Kabc\r\n"s},
         "1\nabc\n"},
    read{{"KeyWithNoScanCodeIsDropped"}, true, {"a\0\0b\r\n"s}, "ab\n"},
    read{{"KeySplitBetweenReads"}, true, {"a\0"s, "Kb\r\n"}, "ab\n"},
    read{{"ScanCodeThatIsACrEndsNoLine"}, true, {"a\0\rb\r\n"s}, "ab\n"},
    read{{"KeyBeforeCtrlZAtTheStart"}, true, {"\0K\x1A\r\n"s}, "", true},
    read{{"E0IsACharacter"}, true, {"\xE0" "b\xE0\r\n"}, "\xE0" "b\xE0\n"}),
    case_name());

INSTANTIATE_TEST_SUITE_P(File, DosInput, ::testing::Values(
    read{{"BytesAsTheyStand"}, false, {"1 a\r\n\x1A\0Kb\n"s, "\r\x1A"},
         "1 a\r\n\x1A\0Kb\n\r\x1A"s},
    read{{"CtrlZAtTheStart"}, false, {"\x1A\n4\n"}, "\x1A\n4\n"}),
    case_name());
// clang-format on

struct key : named_case {
  unsigned short code;
  int getch_value;
  bool pair; // DOS's console input gives 00h and the scan code
};

class BiosKey : public ::testing::TestWithParam<key> {};

TEST_P(BiosKey, IsACharacterOrAPair) {
  bios_key k{GetParam().code};
  EXPECT_EQ(k.getch_value(), GetParam().getch_value);
  EXPECT_EQ(k.is_pair(), GetParam().pair);
  EXPECT_EQ(after_first_code(0, true, k),
            GetParam().pair ? second_code::take : second_code::none);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, BiosKey, ::testing::Values(
    key{{"Letter"}, 0x1E61, 'a', false},
    key{{"Enter"}, 0x1C0D, '\r', false},
    key{{"KeypadEnter"}, 0xE00D, '\r', false},
    key{{"CodePageLetterE0"}, 0x00E0, 0xE0, false},
    key{{"NoScanCode"}, 0x0000, 0, false},
    key{{"Arrow"}, 0x4B00, 0, true},
    key{{"GreyArrow"}, 0x48E0, 0, true},
    key{{"F11"}, 0x8500, 0, true},
    key{{"CtrlAt"}, 0x0300, 0, true}),
    case_name());
// clang-format on

// A first code that is a character is the whole key, whatever was ahead;
// 00h with no key ahead (it came during the wait) is a pair only where DOS
// says that a second code waits.
TEST(KeyWait, FirstCodeAndTheKeyAhead) {
  EXPECT_EQ(after_first_code('4', true, bios_key{0x4B00}), second_code::none);
  EXPECT_EQ(after_first_code('4', false, bios_key{0}), second_code::none);
  EXPECT_EQ(after_first_code(0, false, bios_key{0}),
            second_code::take_if_waiting);
  EXPECT_EQ(after_first_code(0, true, bios_key{0x0534}), second_code::none);
}

} // namespace
