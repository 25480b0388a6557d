#include <gtest/gtest.h>

#include "harness/cycle_timer.h"
#include "harness/roster.h"
#include "routines/routines.h"

namespace {

// ---- RoundedAverage -------------------------------------------------------

struct AverageCase {
  int64_t net_total;
  uint32_t figure;
};

constexpr int64_t kCalls = kCallsPerMeasurement;

const AverageCase kAverageCases[] = {
    {kCalls * 5 / 2, 2},                            // 2.5: a tie goes to the even neighbour
    {kCalls * 7 / 2, 4},                            // 3.5: likewise, upwards
    {kCalls * 5 / 2 + 1, 3},                        // just above the tie
    {kCalls * 5 / 2 - 1, 2},                        // just below it
    {kCalls * 3 / 2, 2},                            // 1.5
    {0, 0},                                         //
    {kCalls / 2 - 1, 0},                            //
    {kCalls / 2, 0},                                // 0.5 is a tie and goes to 0
    {kCalls / 2 + 1, 1},                            //
    {kCalls * 1024, 1024},                          //
    {-1, 0},                                        // a total below zero shows as 0
    {-kCalls * 5, 0},                               //
    {(int64_t{1} << 32) * kCalls + 7 * kCalls, 7},  // the low 32 bits of the average
};

TEST(CycleTimer, RoundedAverageRoundsToNearestWithTiesToEven) {
  for (const AverageCase& average_case : kAverageCases) {
    LoopCount = kCallsPerMeasurement;
    EXPECT_EQ(RoundedAverage(average_case.net_total), average_case.figure)
        << "net total " << average_case.net_total;
  }
}

TEST(CycleTimer, RoundedAverageWorksWhateverTheFpuStateBefore) {
  // A rounding mode of "toward zero" and a 24-bit significand left behind by
  // earlier work must not reach the figure: the unit is reset first.
  uint16_t control = 0x0C7F & ~0x0300;  // all masked, single precision, chop
  asm volatile("fldcw %0" : : "m"(control));
  LoopCount = kCallsPerMeasurement;
  EXPECT_EQ(RoundedAverage(kCalls * 7 / 2), 4u);
  EXPECT_EQ(RoundedAverage(kCalls * 16777217), 16777217u);
  asm volatile("finit");
}

TEST(CycleTimer, RoundedAverageIsExactRightAfterTheMmxRoutine) {
  // The MMX routine returns with every x87 register tagged in use; without
  // the reset, loading the total would overflow the register stack.
  LoopCount = kCallsPerMeasurement;
  ASSERT_EQ(StringLength_Mmx_Min(str1k), 1024u);
  EXPECT_EQ(RoundedAverage(kCalls * 7 / 2), 4u);
  ASSERT_EQ(StringLength_Mmx_Min(str7), 191u);
  EXPECT_EQ(RoundedAverage(kCalls * 5 / 2 + 1), 3u);
}

TEST(CycleTimer, MeasuresTheMmxRoutineAndStillDividesRight) {
  const uint32_t figure = MeasureCycles<CallConvention::Stdcall, &StringLength_Mmx_Min,
                                        &TestBlock.bytes[kStr1kOffset]>();
  // Whatever the machine delivered, the rounded average left in CycleTotal
  // is a clamped, non-negative figure whose low 32 bits were returned. A
  // division that failed in MMX state stores the x87 unit's "integer
  // indefinite" (the most negative 64-bit value) there instead.
  EXPECT_GE(CycleTotal, 0);
  EXPECT_EQ(CycleTotal, int64_t{figure});
}

// ---- Both measurements with counting probes -------------------------------

const char* expected_text;
uint32_t probe_calls;
uint32_t probe_calls_with_other_text;

void RecordProbeCall(const char* text) {
  ++probe_calls;
  if (text != expected_text) ++probe_calls_with_other_text;
}

__attribute__((stdcall)) uint32_t StdcallProbe(const char* text) {
  RecordProbeCall(text);
  return 0;
}
__attribute__((fastcall)) uint32_t FastcallProbe(const char* text) {
  RecordProbeCall(text);
  return 0;
}
uint32_t CdeclProbe(const char* text) {
  RecordProbeCall(text);
  return 0;
}

void StartCounting(const char* text) {
  expected_text = text;
  probe_calls = 0;
  probe_calls_with_other_text = 0;
}

template <CallConvention Convention, auto Probe>
void ExpectEveryCallMade() {
  // Leftovers of an earlier measurement must not leak into this one.
  LoopCount = 3;
  LoopCounter = 7;
  CycleTotal = -1;
  StartCounting(str1k);

  MeasureCycles<Convention, Probe, &TestBlock.bytes[kStr1kOffset]>();

  EXPECT_EQ(probe_calls, 1000000u);
  EXPECT_EQ(probe_calls_with_other_text, 0u);
  EXPECT_EQ(LoopCount, 1000000);
  EXPECT_EQ(LoopCounter, 0u);
}

TEST(CycleTimer, MakesEveryStdcallCallWithTheText) {
  ExpectEveryCallMade<CallConvention::Stdcall, &StdcallProbe>();
}
TEST(CycleTimer, MakesEveryFastcallCallWithTheText) {
  ExpectEveryCallMade<CallConvention::Fastcall, &FastcallProbe>();
}
TEST(CycleTimer, MakesEveryCdeclCallWithTheText) {
  ExpectEveryCallMade<CallConvention::Cdecl, &CdeclProbe>();
}

}  // namespace
