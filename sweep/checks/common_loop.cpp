// strlen_common_loop: the system's length function timed the way most
// string benchmarks time it, as a reading independent of the sweep's
// method: a plain loop of calls on one text, timed by the steady clock,
// with nothing subtracted. For each text size (the text and its
// terminator) and start, the least time per call of several runs, in
// nanoseconds. Its figures include the loop's own cost, so the sweep's
// floor for the same text may lie a little below them, never far.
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

double NanosecondsPerCall(const char* text) {
  double fewest = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    std::size_t result = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kCalls; ++i) result += std::strlen(text + (i & Mask));
    const auto end = std::chrono::steady_clock::now();
    if (result == 0) std::puts("");  // uses the result
    const double ns = std::chrono::duration<double, std::nano>(end - begin).count() / kCalls;
    if (ns < fewest) fewest = ns;
  }
  return fewest;
}

}  // namespace

int main() {
  std::printf("size  start  ns per call (the least of %d runs of %u calls)\n", kRuns,
              static_cast<unsigned>(kCalls));
  for (const std::size_t size : kSizes) {
    for (const std::size_t start : kStarts) {
      char* const text = Buffer + start;
      std::memset(Buffer, 0, sizeof Buffer);
      std::memset(text, 'x', size - 1);
      std::printf("%4zu  %5zu  %.2f\n", size, start, NanosecondsPerCall(text));
    }
  }
  return 0;
}
