#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/roster.h"
#include "tests/support/abi_probe.h"
#include "tests/support/routine_table.h"

void PrintTo(const RoutineUnderTest& routine, std::ostream* out) { *out << routine.facts.name; }

namespace {

class Routines : public ::testing::TestWithParam<RoutineUnderTest> {};

std::string RoutineName(const ::testing::TestParamInfo<RoutineUnderTest>& info) {
  std::string name(info.param.facts.name);
  if (info.param.placement) name += "_place" + std::to_string(*info.param.placement);
  return name;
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
// Zero bytes before the text, over the widest aligned block a routine may
// read before it; after the zeros it needs, non-zero bytes as far as any
// routine may read.
constexpr std::size_t kLead = kMostBytesRead;
constexpr std::size_t kTrail = kMostBytesRead;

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
  const RoutineFacts& facts = GetParam().facts;
  alignas(kMostBytesRead) static char
      buffer[kLead + 16 + kLongestLength + 1 + kMostZerosAfterTerminator + kTrail];
  int reported = 0;
  for (std::size_t alignment = 0; alignment < 16; alignment += facts.start_alignment) {
    for (const std::size_t length : TestLengths()) {
      // Zeros before the text, as in the benchmark's block; after the
      // terminator exactly the zeros the routine needs, then non-zero data.
      std::memset(buffer, 0, sizeof buffer);
      char* const text = buffer + kLead + alignment;
      for (std::size_t i = 0; i < length; ++i) text[i] = TextByte(i, length);
      std::memset(text + length + 1 + facts.zeros_after_terminator, 0x5A, kTrail);

      const uint32_t result = GetParam().call(text);
      if (result != ReferenceLength(text) && reported++ < 5) {
        ADD_FAILURE() << "alignment " << alignment << ", length " << length << ": gave " << result
                      << "; bytes around the terminator: "
                      << Quoted(text, length < 8 ? 0 : length - 8, length + 8);
      }
    }
  }
  EXPECT_EQ(reported, 0);
}

// The report's texts are laid out for the report's own routines.
class ReportRoutines : public Routines {};

TEST_P(ReportRoutines, GiveTheLengthOfEveryBenchmarkText) {
  const RoutineUnderTest& routine = GetParam();
  struct BenchmarkText {
    const char* text;
    uint32_t length;
  };
  const BenchmarkText texts[] = {{str0, 191}, {str1k, 1024}, {str1, 191}, {str4, 191}, {str7, 191}};
  for (const BenchmarkText& text : texts) {
    if (reinterpret_cast<std::uintptr_t>(text.text) % routine.facts.start_alignment != 0) continue;
    EXPECT_EQ(routine.call(text.text), text.length)
        << "text at offset " << (text.text - TestBlock.bytes);
  }
}

TEST_P(Routines, ReadNothingPastTheirBound) {
  const RoutineUnderTest& routine = GetParam();
  const BoundCase bound_case{routine.call, routine.facts.reads, routine.facts.start_alignment,
                             routine.facts.zeros_after_terminator};
  EXPECT_EXIT(ExitWithCheckOutcome(CheckEndBound(bound_case)), ::testing::ExitedWithCode(0), "");
}

TEST_P(Routines, ReadNothingBeforeTheTextsAlignedBlock) {
  const RoutineUnderTest& routine = GetParam();
  const BoundCase bound_case{routine.call, routine.facts.reads, routine.facts.start_alignment,
                             routine.facts.zeros_after_terminator};
  EXPECT_EXIT(ExitWithCheckOutcome(CheckStartBound(bound_case)), ::testing::ExitedWithCode(0), "");
}

TEST_P(Routines, KeepTheCallingConvention) {
  const RoutineUnderTest& routine = GetParam();
  alignas(16) static const char text[64] = "a text of thirty-one characters";
  AbiReport report{};
  const CallConvention convention = routine.facts.convention;
  AbiProbeCall(routine.address, text, convention == CallConvention::Fastcall, &report);
  EXPECT_EQ(report.result, 31u);
  EXPECT_EQ(report.ebx, kCanaryEbx);
  EXPECT_EQ(report.esi, kCanaryEsi);
  EXPECT_EQ(report.edi, kCanaryEdi);
  EXPECT_EQ(report.ebp, kCanaryEbp);
  EXPECT_EQ(report.eflags & kDirectionFlag, 0u) << "returned with the direction flag set";
  // Stdcall removes its argument and fastcall had none: ESP is back where
  // it was before the argument was pushed. Cdecl leaves it to the caller.
  EXPECT_EQ(report.esp_change, convention == CallConvention::Cdecl ? -4 : 0);
  const uint32_t tag_word = report.fpu_environment[2] & 0xFFFF;
  if (routine.facts.leaves_mmx_state) {
    EXPECT_NE(tag_word, kEmptyTagWord) << "expected to return in MMX state";
  } else {
    EXPECT_EQ(tag_word, kEmptyTagWord) << "left the x87 or MMX registers in use";
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, Routines, ::testing::ValuesIn(BuiltInRoutines()), RoutineName);
INSTANTIATE_TEST_SUITE_P(Routines, ReportRoutines, ::testing::ValuesIn(BuiltInRoutines()),
                         RoutineName);
// A user's own routines, from the folder given at configure time; none
// without one.
INSTANTIATE_TEST_SUITE_P(ExtraRoutines, Routines, ::testing::ValuesIn(ExtraRoutines()),
                         RoutineName);
// The same code at each of its placements, the user's routines' too: each
// is assembled anew, so each is checked as the routine is.
INSTANTIATE_TEST_SUITE_P(Placements, Routines, ::testing::ValuesIn(kPlacedBuiltInRoutines),
                         RoutineName);
INSTANTIATE_TEST_SUITE_P(ExtraPlacements, Routines, ::testing::ValuesIn(kPlacedExtraRoutines),
                         RoutineName);

// Each placement is the routine's code at another address: on a page of
// its own, its shift past the page's start, and not the routine itself.
TEST(Placements, LieEachOnAPageOfItsOwnAtItsShift) {
  std::set<std::uintptr_t> pages;
  for (const std::vector<RoutineUnderTest>* placed :
       {&kPlacedBuiltInRoutines, &kPlacedExtraRoutines}) {
    for (const RoutineUnderTest& placement : *placed) {
      const auto address = reinterpret_cast<std::uintptr_t>(placement.address);
      const std::string name =
          std::string(placement.facts.name) + "_place" + std::to_string(*placement.placement);
      EXPECT_EQ(address % kPageSize, kPlacementShifts[*placement.placement]) << name;
      EXPECT_TRUE(pages.insert(address / kPageSize).second) << name << " shares a page";
      for (const RoutineUnderTest& routine : kRoutines) {
        if (routine.facts.name == placement.facts.name)
          EXPECT_NE(routine.address, placement.address);
      }
    }
  }
  // Every routine but the system's function has them all.
  EXPECT_EQ(kPlacedBuiltInRoutines.size(), (kBuiltInRoutineCount - 1) * kPlacements);
  EXPECT_EQ(kPlacedExtraRoutines.size(), (kCatalogueSize - kBuiltInRoutineCount) * kPlacements);
}

// The checks themselves: a check that cannot fail proves nothing.
uint32_t OneTooMany(const char* text) { return static_cast<uint32_t>(ReferenceLength(text)) + 1; }
uint32_t Right(const char* text) { return static_cast<uint32_t>(ReferenceLength(text)); }

TEST(ReadBoundChecks, FailOnAWrongResultAndOnABoundNoPlacementFits) {
  struct Case {
    const char* what;
    BoundCase bound_case;
  };
  // A bound wider than any routine may declare cannot be placed against
  // the guard: it must not make the check test nothing.
  const Case cases[] = {
      {"a wrong result", {&OneTooMany, kReadsExact, 1, 0}},
      {"an unplaceable bound", {&Right, ReadsPast(kMostBytesRead + 200), 1, 0}},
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
