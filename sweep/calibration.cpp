#include "sweep/calibration.h"

#include <cpuid.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "harness/cycle_timer.h"
#include "platform/machine.h"

namespace {

constexpr auto kProbeTimePerProcessor = std::chrono::milliseconds(5);
// 50 rounds of 200 times five adds: 50,000 adds.
constexpr uint32_t kWideRounds = 50;

// A reading of the counter once every earlier instruction has completed
// (LFENCE waits for them; on AMD processors the operating systems make
// LFENCE dispatch-serialising), with the one after it held back too.
#define ORDERED_READING(low, high) \
  "lfence\n\t"                     \
  "rdtsc\n\t"                      \
  "lfence\n\t"                     \
  "mov " low                       \
  ", eax\n\t"                      \
  "mov " high ", edx\n\t"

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

int64_t AddChainTicks(uint32_t rounds) {
  TscSpan span;
  // The round counter in a register of its own counts down beside the
  // chain in EAX without lengthening it; no rounds at all time the
  // readings alone.
  // clang-format off
  asm volatile(
      ORDERED_READING("%[start_low]", "%[start_high]")
      "test %[rounds], %[rounds]\n\t"
      "jz 2f\n\t"
      ".p2align 6\n"
      "1:\n\t"
      ".rept 100\n\t"
      "add eax, 1\n\t"
      ".endr\n\t"
      "sub %[rounds], 1\n\t"
      "jnz 1b\n"
      "2:\n\t"
      ORDERED_READING("%[end_low]", "%[end_high]")
      : [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high),
        [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [rounds] "+r"(rounds)
      :
      : "eax", "edx", "cc", "memory");
  // clang-format on
  static_assert(kAddsPerRound == 100, "the asm lays out 100 adds per round");
  return TicksOf(span);
}

int64_t WideAddTicks() {
  TscSpan span;
  uint32_t rounds = kWideRounds;
  // clang-format off
  asm volatile(
      ORDERED_READING("%[start_low]", "%[start_high]")
      ".p2align 6\n"
      "1:\n\t"
      ".rept 200\n\t"
      "add eax, 1\n\t"
      "add ebx, 1\n\t"
      "add ecx, 1\n\t"
      "add esi, 1\n\t"
      "add edi, 1\n\t"
      ".endr\n\t"
      "sub %[rounds], 1\n\t"
      "jnz 1b\n\t"
      ORDERED_READING("%[end_low]", "%[end_high]")
      : [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high),
        [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [rounds] "+m"(rounds)
      :
      : "eax", "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  // clang-format on
  return TicksOf(span);
}

int PinThreadToFreestProcessor() {
  int freest = -1;
  int64_t fewest_ticks = INT64_MAX;
  for (const int processor : AllowedProcessors()) {
    if (!PinThreadToProcessor(processor)) continue;
    // Long enough on each processor for its clock to rise to the load and
    // for a passing disturbance to be left out by the minimum.
    const auto probe_end = std::chrono::steady_clock::now() + kProbeTimePerProcessor;
    int64_t ticks = INT64_MAX;
    while (std::chrono::steady_clock::now() < probe_end) ticks = std::min(ticks, WideAddTicks());
    if (ticks < fewest_ticks) {
      fewest_ticks = ticks;
      freest = processor;
    }
  }
  return freest >= 0 && PinThreadToProcessor(freest) ? freest : -1;
}

CounterSpan::CounterSpan()
    : clock_start_(std::chrono::steady_clock::now()), counter_start_(SerialisedReading()) {}

double CounterSpan::TicksPerNs() const {
  const uint64_t counter_end = SerialisedReading();
  const auto clock_end = std::chrono::steady_clock::now();
  const double nanoseconds =
      std::chrono::duration<double, std::nano>(clock_end - clock_start_).count();
  return static_cast<double>(counter_end - counter_start_) / nanoseconds;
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
