/*
 * Tests the console's two text helpers: TextLength against a table of byte patterns at eight
 * alignments and against a bound on how far it reads, and NumberText on chosen values. The table
 * carries explicit sizes because its texts hold zeros and bytes after them that matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "console/print_text.h"
#include "tests/support/read_bounds.h"

namespace {

struct LengthCase {
  const char* name;
  const char* bytes;  // the text, its terminator and what follows it
  std::size_t size;
  uint32_t length;
};

// N is taken from the array and so counts the literal's own closing zero: "\0" has a size of 2,
// the written zero and the implied one.
template <std::size_t N>
constexpr LengthCase Case(const char* name, const char (&bytes)[N], uint32_t length) {
  return {name, bytes, N, length};
}

// GoogleTest finds this by the argument's type and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const LengthCase& length_case, std::ostream* out) { *out << length_case.name; }

// Bytes after the terminator matter: a 0x01 right after it in the same word
// is what a carry-based scan would mistake for part of the text.
const LengthCase kLengthCases[] = {
    Case("empty", "\0", 0),
    Case("line_end", "\r\n\0", 2),
    Case("cycles_suffix", " cycles\r\n\0", 9),
    Case("return_label", "lstrlenA return value     : \0", 28),
    Case("second_label_text", "\n\r(MMX/SSE2) return value   : \0", 30),
    Case("high_bytes", "\x80\xFF\x81\xFE\x80\x80\0", 6),
    Case("one_after_terminator_byte0", "\0\x01\x01\x01", 0),
    Case("one_after_terminator_byte1", "a\0\x01\x01", 1),
    Case("one_after_terminator_byte2", "ab\0\x01", 2),
    Case("zero_in_second_word_high", "abcdefg\0", 7),
    Case("high_byte_before_zero", "abcdef\x80\0", 7),
    Case("bytes_0x01_then_zero", "\x01\x01\x01\x01\x01\0\x01\x01", 5),
};

class TextLengthTable : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TextLengthTable, GivesIndexOfFirstZeroAtEveryAlignment) {
  const LengthCase& length_case = GetParam();
  // The longest case takes 32 bytes and the largest shift is 7, so 39 of the 96 bytes are used and
  // the rest stays filler.
  alignas(16) char buffer[96];
  for (std::size_t alignment = 0; alignment < 8; ++alignment) {
    // The filler is not zero, so a scan that misses the terminator runs on and gives a wrong
    // length instead of stopping by luck.
    std::memset(buffer, 0x7E, sizeof buffer);
    std::memcpy(buffer + alignment, length_case.bytes, length_case.size);
    EXPECT_EQ(TextLength(buffer + alignment), length_case.length) << "alignment " << alignment;
  }
}

// The names become parts of test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Console, TextLengthTable, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scan by words of four bytes reads three bytes too many when the terminator is the first byte
// of its word.
TEST(TextLength, ReadsAtMostThreeBytesPastTheTerminator) {
  const BoundCase bound_case{&TextLength, ReadsPast(3), 1, 0};
  // The check runs in a child process, so a forbidden read ends the child and fails this test
  // without stopping the others.
  EXPECT_EXIT(ExitWithCheckOutcome(CheckEndBound(bound_case)), ::testing::ExitedWithCode(0), "");
}

TEST(NumberText, IsThePlainUnsignedDecimalForm) {
  char buffer[kNumberTextSize];
  EXPECT_STREQ(NumberText(0, buffer), "0");
  EXPECT_STREQ(NumberText(1024, buffer), "1024");
  EXPECT_STREQ(NumberText(191, buffer), "191");
  // The largest 32-bit value has the most digits, ten, and would come out as -1 if it were treated
  // as signed.
  EXPECT_STREQ(NumberText(4294967295u, buffer), "4294967295");
}

}  // namespace
