// strlen_common_loop: the system's length function timed the way most
// string benchmarks time it, as a reading independent of the sweep's
// method: a plain loop of calls on one text, timed by the steady clock,
// with nothing subtracted. For each text size (the text and its
// terminator) and start, the least time per call of several runs, in
// nanoseconds, and in core cycles: each run lies between two timed chains
// of dependent additions (one a core cycle each), which give the core's
// clock during the run, so that its figure can be set beside the sweep's
// at the sweep's clock. Its figures include the loop's own cost, so the
// sweep's floor for the same text may lie a little below them, never far.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kSizes[] = {128, 256, 512, 1024, 2048, 4096};
constexpr std::size_t kStarts[] = {0, 9};
// Calls per run: about 50 ms of the longest text on common processors.
constexpr uint32_t kCalls = 1 << 20;
constexpr int kRuns = 15;

// A 4 KiB-aligned buffer: each text starts at `start` and is all 'x' up to
// its terminator.
alignas(4096) char Buffer[4096 + 16 + 4096];

// Zero at run time, read from memory on every call, so that the compiler
// cannot hoist the call out of the loop nor fold its result.
volatile uint32_t Mask = 0;

// Additions of one chain: 64 a round, each waiting for the one before.
constexpr uint32_t kChainRounds = 1 << 14;
constexpr double kChainAdditions = 64.0 * kChainRounds;

// Core cycles per nanosecond, from a chain of dependent additions.
double CoreCyclesPerNanosecond() {
  const auto begin = std::chrono::steady_clock::now();
  uint32_t sum = 0;
  uint32_t rounds = kChainRounds;
  asm volatile(
      ".intel_syntax noprefix\n"
      "1:\n"
      ".rept 64\n"
      "add %0, 1\n"
      ".endr\n"
      "dec %1\n"
      "jnz 1b\n"
      ".att_syntax prefix\n"
      : "+r"(sum), "+r"(rounds)
      :
      : "cc");
  const auto end = std::chrono::steady_clock::now();
  return kChainAdditions / std::chrono::duration<double, std::nano>(end - begin).count();
}

struct PerCall {
  double ns;
  double core_cycles;
};

// The least time per call of the runs, and the least in core cycles of the
// runs whose two chains agree within 1 % (the core's clock held).
PerCall LeastPerCall(const char* text) {
  PerCall fewest{1e300, 1e300};
  for (int run = 0; run < kRuns; ++run) {
    std::size_t result = 0;
    const double clock_before = CoreCyclesPerNanosecond();
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kCalls; ++i) result += std::strlen(text + (i & Mask));
    const auto end = std::chrono::steady_clock::now();
    const double clock_after = CoreCyclesPerNanosecond();
    if (result == 0) std::puts("");  // uses the result
    const double ns = std::chrono::duration<double, std::nano>(end - begin).count() / kCalls;
    if (ns < fewest.ns) fewest.ns = ns;
    if (clock_before < clock_after * 1.01 && clock_after < clock_before * 1.01) {
      const double cycles = ns * (clock_before + clock_after) / 2;
      if (cycles < fewest.core_cycles) fewest.core_cycles = cycles;
    }
  }
  return fewest;
}

}  // namespace

int main() {
  std::printf(
      "size  start  ns and core cycles per call (the least of %d runs of %u calls; "
      "- where the core's clock moved in every run)\n",
      kRuns, static_cast<unsigned>(kCalls));
  for (const std::size_t size : kSizes) {
    for (const std::size_t start : kStarts) {
      char* const text = Buffer + start;
      std::memset(Buffer, 0, sizeof Buffer);
      std::memset(text, 'x', size - 1);
      const PerCall least = LeastPerCall(text);
      if (least.core_cycles < 1e300) {
        std::printf("%4zu  %5zu  %.2f  %.1f\n", size, start, least.ns, least.core_cycles);
      } else {
        std::printf("%4zu  %5zu  %.2f  -\n", size, start, least.ns);
      }
    }
  }
  return 0;
}
