#include "sweep/measuring/call_sizing.h"

#include <algorithm>
#include <cmath>

namespace {

// A probe at least this long sizes the measurement well enough.
constexpr int64_t kSizingTicks = kTargetNetTicks / 8;
constexpr uint32_t kFirstProbeCalls = 16;
constexpr uint32_t kProbeGrowth = 8;
// Each probe's net ticks are its fewest timed ticks less its fewest
// reference ones, of this many tries: a disturbance only adds ticks, and one that
// fell into a lone probe's timed run (in a virtual machine an exit to the
// hypervisor can cost tens of thousands of ticks) made it look long enough
// with a few dozen calls, which left the cell with measurements far
// shorter than the framing's jitter.
constexpr int kSizingTries = 3;

// The framing is found from the fewest ticks of this many reference runs of one
// call and of two.
constexpr int kFramingTries = 8;

}  // namespace

uint32_t ChooseCalls(const CellRunner& runner) {
  const uint32_t step = std::max<uint32_t>(runner.calls_step, 1);
  uint32_t calls = std::max(kFirstProbeCalls / step, uint32_t{1}) * step;
  auto net_ticks = [&] {
    int64_t timed = INT64_MAX;
    int64_t reference = INT64_MAX;
    for (int attempt = 0; attempt < kSizingTries; ++attempt) {
      const RunTicks runs = runner.run(calls);
      timed = std::min(timed, runs.timed);
      reference = std::min(reference, runs.reference);
    }
    return timed - reference;
  };
  int64_t ticks = net_ticks();
  while (ticks < kSizingTicks && calls < kMostCalls) {
    const uint32_t more =
        std::max(std::min(calls * kProbeGrowth, kMostCalls) / step, uint32_t{1}) * step;
    if (more <= calls) break;
    calls = more;
    ticks = net_ticks();
  }
  const double ticks_per_call = static_cast<double>(std::max<int64_t>(ticks, 1)) / calls;
  const double wanted = static_cast<double>(kTargetNetTicks) / ticks_per_call;
  const double bounded =
      std::clamp(wanted, static_cast<double>(kFewestCalls), static_cast<double>(kMostCalls));
  uint64_t steps = std::max<uint64_t>(static_cast<uint64_t>(std::llround(bounded / step)), 1);
  if (steps * step > kMostCalls) steps = std::max<uint64_t>(kMostCalls / step, 1);
  return static_cast<uint32_t>(steps * step);
}

int64_t FramingTicks(const CellRunner& runner) {
  // Runs of one and two calls, not steps: a workload's step is a round of
  // all its texts, and runs of whole rounds spent seconds of a sweep on
  // finding a constant.
  int64_t one_call = INT64_MAX;
  int64_t two_calls = INT64_MAX;
  for (int attempt = 0; attempt < kFramingTries; ++attempt) {
    one_call = std::min(one_call, runner.run(1).reference);
    two_calls = std::min(two_calls, runner.run(2).reference);
  }
  return 2 * one_call - two_calls;
}
