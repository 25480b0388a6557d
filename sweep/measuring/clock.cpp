#include "sweep/measuring/clock.h"

#include <chrono>
#include <cstdint>

#include "harness/cycle_timer.h"

namespace {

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
      CLOCK_ORDERED_READING("%[start_low]", "%[start_high]")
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
      CLOCK_ORDERED_READING("%[end_low]", "%[end_high]")
      : [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high),
        [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [rounds] "+r"(rounds)
      :
      : "eax", "edx", "cc", "memory");
  // clang-format on
  static_assert(kAddsPerRound == 100, "the asm lays out 100 adds per round");
  return TicksOf(span);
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
