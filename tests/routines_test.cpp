#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "harness/roster.h"
#include "tests/support/abi_probe.h"
#include "tests/support/routine_table.h"

void PrintTo(const RoutineUnderTest& routine, std::ostream* out) { *out << routine.name; }

namespace {

class Routines : public ::testing::TestWithParam<RoutineUnderTest> {};

std::string RoutineName(const ::testing::TestParamInfo<RoutineUnderTest>& info) {
  return info.param.name;
}

std::size_t ReferenceLength(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Bytes of every kind next to each other and next to the terminator: plain
// letters, 0x01 (a borrow trap), and values of 0x80 and above.
char TextByte(std::size_t i, std::size_t length) {
  static constexpr unsigned char kBytes[] = {'m', 0x01, 0x80, 0xFF, 'y', 0x7F, 0x81, ' ', 0xFE};
  return static_cast<char>(kBytes[(i + length) % sizeof kBytes]);
}

// 0..100 covers every exit of every pass and several passes of each loop;
// 191 and 1024 are the benchmark's lengths, 4095 a long run.
constexpr std::size_t kLongestLength = 4095;

const std::vector<std::size_t>& TestLengths() {
  static const std::vector<std::size_t> lengths = [] {
    std::vector<std::size_t> all;
    for (std::size_t length = 0; length <= 100; ++length) all.push_back(length);
    all.insert(all.end(), {191, 1024, kLongestLength});
    return all;
  }();
  return lengths;
}
constexpr std::size_t kLead = 16;   // zero bytes before the text
constexpr std::size_t kTrail = 64;  // after the required zeros: non-zero bytes

std::string Quoted(const char* text, std::size_t from, std::size_t to) {
  std::string quoted;
  for (std::size_t i = from; i < to; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(text[i]));
    quoted += hex;
  }
  return quoted;
}

TEST_P(Routines, GiveTheLengthAtEveryAlignmentAndLength) {
  const RoutineUnderTest& routine = GetParam();
  alignas(64) static char buffer[kLead + 16 + kLongestLength + 1 + 3 + kTrail];
  int reported = 0;
  for (std::size_t alignment = 0; alignment < 16; alignment += routine.start_alignment) {
    for (const std::size_t length : TestLengths()) {
      // Zeros before the text, as in the benchmark's block; after the
      // terminator exactly the zeros the routine needs, then non-zero data.
      std::memset(buffer, 0, sizeof buffer);
      char* const text = buffer + kLead + alignment;
      for (std::size_t i = 0; i < length; ++i) text[i] = TextByte(i, length);
      std::memset(text + length + 1 + routine.trailing_zeros, 0x5A, kTrail);

      const uint32_t result = routine.call(text);
      if (result != ReferenceLength(text) && reported++ < 5) {
        ADD_FAILURE() << "alignment " << alignment << ", length " << length << ": gave " << result
                      << "; bytes around the terminator: "
                      << Quoted(text, length < 8 ? 0 : length - 8, length + 8);
      }
    }
  }
  EXPECT_EQ(reported, 0);
}

TEST_P(Routines, GiveTheLengthOfEveryBenchmarkText) {
  const RoutineUnderTest& routine = GetParam();
  struct BenchmarkText {
    const char* text;
    uint32_t length;
  };
  const BenchmarkText texts[] = {{str0, 191}, {str1k, 1024}, {str1, 191}, {str4, 191}, {str7, 191}};
  for (const BenchmarkText& text : texts) {
    if (reinterpret_cast<std::uintptr_t>(text.text) % routine.start_alignment != 0) continue;
    EXPECT_EQ(routine.call(text.text), text.length)
        << "text at offset " << (text.text - TestBlock.bytes);
  }
}

TEST_P(Routines, ReadNothingPastTheirBound) {
  const RoutineUnderTest& routine = GetParam();
  const BoundCase bound_case{routine.call, routine.read_end, routine.start_alignment,
                             routine.trailing_zeros};
  EXPECT_EXIT(ExitWithCheckOutcome(CheckEndBound(bound_case)), ::testing::ExitedWithCode(0), "");
}

TEST_P(Routines, ReadNothingBeforeTheTextsAlignedBlock) {
  const RoutineUnderTest& routine = GetParam();
  const BoundCase bound_case{routine.call, routine.read_end, routine.start_alignment,
                             routine.trailing_zeros};
  EXPECT_EXIT(ExitWithCheckOutcome(CheckStartBound(bound_case)), ::testing::ExitedWithCode(0), "");
}

TEST_P(Routines, KeepTheCallingConvention) {
  const RoutineUnderTest& routine = GetParam();
  alignas(16) static const char text[64] = "a text of thirty-one characters";
  AbiReport report{};
  AbiProbeCall(routine.address, text, routine.convention == CallConvention::Fastcall, &report);
  EXPECT_EQ(report.result, 31u);
  EXPECT_EQ(report.ebx, kCanaryEbx);
  EXPECT_EQ(report.esi, kCanaryEsi);
  EXPECT_EQ(report.edi, kCanaryEdi);
  EXPECT_EQ(report.ebp, kCanaryEbp);
  // Stdcall removes its argument, fastcall had none: ESP is back where it
  // was before the argument was pushed.
  EXPECT_EQ(report.esp_change, 0);
  const uint32_t tag_word = report.fpu_environment[2] & 0xFFFF;
  if (routine.leaves_mmx_state) {
    EXPECT_NE(tag_word, kEmptyTagWord) << "expected to return in MMX state";
  } else {
    EXPECT_EQ(tag_word, kEmptyTagWord) << "left the x87 or MMX registers in use";
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, Routines, ::testing::ValuesIn(kRoutines), RoutineName);

// The checks themselves: a check that cannot fail proves nothing.
uint32_t OneTooMany(const char* text) { return static_cast<uint32_t>(ReferenceLength(text)) + 1; }
uint32_t Right(const char* text) { return static_cast<uint32_t>(ReferenceLength(text)); }

TEST(ReadBoundChecks, FailOnAWrongResultAndOnABoundNoPlacementFits) {
  struct Case {
    const char* what;
    BoundCase bound_case;
  };
  // Reading 200 bytes past the terminator cannot be placed against the
  // guard: a bound declared so wide must not make the check test nothing.
  const Case cases[] = {
      {"a wrong result", {&OneTooMany, &PastTerminator<0>, 1, 0}},
      {"an unplaceable bound", {&Right, &PastTerminator<200>, 1, 0}},
  };
  for (const Case& check : cases) {
    EXPECT_EXIT(ExitWithCheckOutcome(CheckEndBound(check.bound_case)), ::testing::ExitedWithCode(1),
                "")
        << check.what;
  }
  EXPECT_EXIT(ExitWithCheckOutcome(CheckStartBound(cases[0].bound_case)),
              ::testing::ExitedWithCode(1), "");
}

}  // namespace
