#include "sweep/calibration.h"

#include <cpuid.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "harness/cycle_timer.h"

namespace {

constexpr uint32_t kAddsPerRound = 100;
constexpr uint32_t kRounds = 10000;  // a million cycles
constexpr int kTries = 9;
constexpr auto kClockSpan = std::chrono::milliseconds(50);

// Ticks of `rounds` rounds of kAddsPerRound adds to EAX, each waiting for
// the one before: one core cycle per add. The round counter in ESI or EDI
// counts down beside the chain without lengthening it.
int64_t AddChainTicks(uint32_t rounds) {
  TscSpan span;
  // clang-format off
  asm volatile(
      CYCLE_TIMER_READING("%[start_low]", "%[start_high]")
      ".p2align 6\n"
      "1:\n\t"
      ".rept 100\n\t"
      "add eax, 1\n\t"
      ".endr\n\t"
      "sub %[rounds], 1\n\t"
      "jnz 1b\n\t"
      CYCLE_TIMER_READING("%[end_low]", "%[end_high]")
      : [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high),
        [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [rounds] "+r"(rounds)
      :
      : "eax", "ebx", "ecx", "edx", "cc", "memory");
  // clang-format on
  static_assert(kAddsPerRound == 100, "the asm lays out 100 adds per round");
  return TicksOf(span);
}

// The fewest ticks of several tries: anything else the machine does only
// adds to a try.
int64_t FewestAddChainTicks(uint32_t rounds) {
  int64_t fewest = INT64_MAX;
  for (int attempt = 0; attempt < kTries; ++attempt)
    fewest = std::min(fewest, AddChainTicks(rounds));
  return fewest;
}

uint64_t SerialisedReading() {
  TscSpan span;
  // Only the start half of the span is used.
  asm volatile(CYCLE_TIMER_READING("%[low]", "%[high]")
               : [low] "=m"(span.start_low), [high] "=m"(span.start_high)
               :
               : "eax", "ebx", "ecx", "edx", "memory");
  return (uint64_t{span.start_high} << 32) | span.start_low;
}

}  // namespace

Calibration Calibrate() {
  // The difference of a long and a short chain leaves out the readings'
  // own cost.
  const int64_t long_chain = FewestAddChainTicks(2 * kRounds);
  const int64_t short_chain = FewestAddChainTicks(kRounds);
  const double ticks_per_core_cycle =
      static_cast<double>(long_chain - short_chain) / (double{kRounds} * kAddsPerRound);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point clock_start = Clock::now();
  const uint64_t ticks_start = SerialisedReading();
  Clock::time_point clock_end;
  do {
    clock_end = Clock::now();
  } while (clock_end - clock_start < kClockSpan);
  const uint64_t ticks_end = SerialisedReading();
  const double nanoseconds =
      std::chrono::duration<double, std::nano>(clock_end - clock_start).count();
  return {ticks_per_core_cycle, static_cast<double>(ticks_end - ticks_start) / nanoseconds};
}

std::string ProcessorName() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000004u) return "";
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    __get_cpuid(0x80000002u + leaf, &eax, &ebx, &ecx, &edx);
    const unsigned words[] = {eax, ebx, ecx, edx};
    std::memcpy(brand + 16 * leaf, words, sizeof words);
  }
  std::string name(brand);
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}
