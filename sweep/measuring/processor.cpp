/*
 * Pins the thread to the allowed processor that finishes a fixed block of adds in the fewest
 * ticks, raises the process's priority, and reads the processor's name and signature through
 * CPUID. The probing moves the calling thread from processor to processor, so where it may run can
 * change even when the pinning reports -1. The CPUID readers keep no state between calls.
 */
#include "sweep/measuring/processor.h"

#include <cpuid.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "harness/cycle_timer.h"
#include "platform/machine.h"
#include "sweep/measuring/clock.h"

namespace {

// Each fork probes every processor: 3 ms each, 45 ms for fifteen.
constexpr auto kProbeTimePerProcessor = std::chrono::milliseconds(3);
constexpr uint32_t kWideRounds = 50;

}  // namespace

int64_t WideAddTicks() {
  TscSpan span;
  // Counted in memory: the adds take five registers and EDX is clobbered as well, which leaves
  // hardly any free.
  uint32_t rounds = kWideRounds;
  // clang-format off
  asm volatile(
      CLOCK_ORDERED_READING("%[start_low]", "%[start_high]")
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
      CLOCK_ORDERED_READING("%[end_low]", "%[end_high]")
      : [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high),
        [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [rounds] "+m"(rounds)
      :
      : "eax", "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  // clang-format on
  return TicksOf(span);
}

int PinThreadToFreestProcessor(const std::vector<int>& among) {
  int freest = -1;
  int64_t fewest_ticks = INT64_MAX;
  for (const int processor : AllowedProcessors()) {
    if (!among.empty() && std::find(among.begin(), among.end(), processor) == among.end()) {
      continue;
    }
    if (!PinThreadToProcessor(processor)) continue;
    // Long enough on each processor for its clock to rise to the load and
    // for a passing disturbance to be left out by the minimum.
    const auto probe_end = std::chrono::steady_clock::now() + kProbeTimePerProcessor;
    // Stays at INT64_MAX if the time runs out before a first try, and such a processor is never
    // chosen.
    int64_t ticks = INT64_MAX;
    while (std::chrono::steady_clock::now() < probe_end) ticks = std::min(ticks, WideAddTicks());
    // Strictly fewer, so of equal processors the one probed first is kept.
    if (ticks < fewest_ticks) {
      fewest_ticks = ticks;
      freest = processor;
    }
  }
  // The loop leaves the thread on the last processor it could pin, so the chosen one must be
  // pinned again.
  return freest >= 0 && PinThreadToProcessor(freest) ? freest : -1;
}

std::string ProcessorName() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The name takes all three leaves up to 0x80000004, so a lower maximum means no name.
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000004u) return "";
  // Three leaves of 16 bytes, and a zero that ends the string even when they fill all 48.
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    __get_cpuid(0x80000002u + leaf, &eax, &ebx, &ecx, &edx);
    const unsigned words[] = {eax, ebx, ecx, edx};
    std::memcpy(brand + 16 * leaf, words, sizeof words);
  }
  std::string name(brand);
  // A name of spaces alone becomes empty here, and the next erase then starts at 0, which is
  // valid.
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

ProcessorSignature DecodeProcessorSignature(uint32_t leaf1_eax) {
  const unsigned base_family = (leaf1_eax >> 8) & 0xF;
  const unsigned extended_family = (leaf1_eax >> 20) & 0xFF;
  const unsigned base_model = (leaf1_eax >> 4) & 0xF;
  const unsigned extended_model = (leaf1_eax >> 16) & 0xF;
  ProcessorSignature signature;
  signature.family = base_family == 0xF ? base_family + extended_family : base_family;
  // For 0x906EA the base family is 6, so the model is (9 << 4) + 14 = 158, with stepping 10.
  signature.model =
      base_family == 0xF || base_family == 0x6 ? (extended_model << 4) + base_model : base_model;
  signature.stepping = leaf1_eax & 0xF;
  return signature;
}

std::optional<ProcessorSignature> ThisProcessorSignature() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return std::nullopt;
  return DecodeProcessorSignature(eax);
}

ProcessConditions HoldProcessSteady(const std::vector<int>& among) {
  ProcessConditions conditions{};
  conditions.pinned_processor = PinThreadToFreestProcessor(among);
  conditions.priority_raised = RaiseProcessPriority();
  return conditions;
}
