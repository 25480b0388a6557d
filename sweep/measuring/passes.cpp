#include "sweep/measuring/passes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

#include "routines/catalogue.h"
#include "sweep/basics/seeded_draws.h"

namespace {

// A probe at least this long sizes the measurement well enough.
constexpr int64_t kSizingTicks = kTargetNetTicks / 8;
constexpr uint32_t kFirstProbeCalls = 16;
constexpr uint32_t kProbeGrowth = 8;
// The two chains beside a measurement agree, so the clock held steady
// across it, when they are this close: less than half a step between two
// of the core clock's states on common processors, a few times the
// chain's own jitter.
constexpr double kSteadyClockBand = 0.003;

// A confirmed cell is measured again in one pass in this many, chosen at
// random. A branchy routine's cell can sit in one state of the branch
// predictors (a loop exit predicted or not: a mispredicted branch a call)
// for seconds, long enough for its floor to be confirmed in the higher one;
// met again later, it may show its lower floor.
constexpr unsigned kRevisitEvery = 4;

// The readings' own cost is the fewest ticks of this many tries.
constexpr int kReadingTries = 1000;

// Runs `work` with the stack moved down to `stack`'s place (StackPlace).
__attribute__((noinline)) void AtTheSameStackPlace(StackPlace stack,
                                                   const std::function<void()>& work) {
  const char here = 0;
  const auto address = reinterpret_cast<std::uintptr_t>(&here);
  const auto wanted = reinterpret_cast<std::uintptr_t>(stack.anchor) + kPageSize / 2;
  const std::uintptr_t drop = (address - wanted) % kPageSize;
  // The stack keeps its 16-byte alignment, and the randomisation moves it
  // in steps of 16 bytes: the place reached is the same in every run.
  char* volatile padding = static_cast<char*>(__builtin_alloca(drop + 1));
  padding[0] = here;
  work();
}

// The few lowest of many figures: the kConfirmingRepetitions-th lowest is
// a clock the machine held, not a lone reading.
class LowestFigures {
 public:
  void Add(int64_t figure) {
    if (figure >= lowest_.back()) return;
    lowest_.back() = figure;
    std::sort(lowest_.begin(), lowest_.end());
  }
  // The kConfirmingRepetitions-th lowest, or the highest of fewer.
  int64_t Confirmed() const {
    for (auto it = lowest_.rbegin(); it != lowest_.rend(); ++it) {
      if (*it != INT64_MAX) return *it;
    }
    return INT64_MAX;
  }

 private:
  std::array<int64_t, kConfirmingRepetitions> lowest_{INT64_MAX, INT64_MAX, INT64_MAX};
};

// One measurement as taken: both framed runs and the chains either side.
struct Measured {
  RunTicks run;
  int64_t chain_before;
  int64_t chain_after;
  int pass;
};

// The clock against which a cell's measurements are set: the ticks of the
// chain at the sweep's fastest clock, and of the readings around it.
struct ClockReference {
  int64_t chain;
  int64_t readings;
};

// The repetitions of one cell from its measurements, in ticks per call at
// the sweep's fastest clock.
std::vector<Repetition> Repetitions(std::span<const Measured> measured, uint32_t calls,
                                    const ClockReference& reference) {
  // A chain an interrupt fell into is longer, never shorter: the shorter of
  // the two is the clock's pace. The readings' cost does not follow the
  // clock.
  auto scale = [&](const Measured& m) {
    return static_cast<double>(reference.chain - reference.readings) /
           static_cast<double>(std::min(m.chain_before, m.chain_after) - reference.readings);
  };
  auto steady = [](const Measured& m) {
    const auto [low, high] = std::minmax(m.chain_before, m.chain_after);
    return static_cast<double>(high - low) <= kSteadyClockBand * static_cast<double>(low);
  };
  // Whatever else the machine does only adds ticks to a run, so the
  // cleanest empty run is the loop's own cost; subtracting a disturbed one
  // instead would make that repetition's figure too low.
  double empty = HUGE_VAL;
  for (const Measured& m : measured) {
    if (steady(m)) empty = std::min(empty, static_cast<double>(m.run.empty) * scale(m));
  }
  if (empty == HUGE_VAL) {
    for (const Measured& m : measured) {
      empty = std::min(empty, static_cast<double>(m.run.empty) * scale(m));
    }
  }
  std::vector<Repetition> repetitions;
  repetitions.reserve(measured.size());
  for (const Measured& m : measured) {
    repetitions.push_back(
        {(static_cast<double>(m.run.timed) * scale(m) - empty) / calls, steady(m), m.pass});
  }
  return repetitions;
}

std::string PassStatus(int pass, std::size_t to_measure, std::size_t cells, double seconds,
                       double limit) {
  char status[160];
  std::snprintf(status, sizeof status,
                "measuring: pass %d, %zu of %zu cells, %.0f s of at most %.0f s", pass + 1,
                to_measure, cells, seconds, limit);
  return status;
}

}  // namespace

Instruments MachineInstruments() {
  const auto start = std::chrono::steady_clock::now();
  return {&AddChainTicks, [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          }};
}

uint32_t ChooseCalls(const CellRunner& runner) {
  const uint32_t step = std::max<uint32_t>(runner.calls_step, 1);
  uint32_t calls = std::max(kFirstProbeCalls / step, uint32_t{1}) * step;
  auto net_ticks = [&] {
    const RunTicks runs = runner.run(calls);
    return runs.timed - runs.empty;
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

Measurement MeasureCells(std::span<const CellRunner> cells, const MeasuringPlan& plan,
                         const Instruments& instruments, const ProgressReport& progress,
                         StackPlace stack) {
  Measurement result;
  result.cells.resize(cells.size());
  std::vector<std::vector<Measured>> measured(cells.size());
  // The chains beside the measurements are the calibration cell too: their
  // confirmed floor, less the readings' own cost, is the fastest clock's
  // ticks per add. Each pass's fastest chain confirms it.
  LowestFigures chains;
  std::vector<Repetition> chain_passes;
  const CounterSpan span;
  int64_t readings = INT64_MAX;
  for (int i = 0; i < kReadingTries; ++i) {
    readings = std::min(readings, instruments.add_chain_ticks(0));
  }

  AtTheSameStackPlace(stack, [&] {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      result.cells[i].calls = ChooseCalls(cells[i]);
      progress(i + 1, cells.size(), "");
    }

    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffler(kSweepSeed);
    for (int pass = 0;; ++pass) {
      std::shuffle(order.begin(), order.end(), shuffler);
      progress(0, 0,
               PassStatus(pass, order.size(), cells.size(), instruments.seconds(),
                          plan.time_limit_seconds));
      int64_t chain = instruments.add_chain_ticks(kClockChainRounds);
      int64_t pass_fastest_chain = chain;
      // The first passes are always whole, so that every cell has its fewest
      // repetitions.
      const bool timed = pass >= plan.fewest_repetitions;
      for (const std::size_t i : order) {
        if (timed && instruments.seconds() >= plan.time_limit_seconds) break;
        const RunTicks run = cells[i].run(result.cells[i].calls);
        const int64_t chain_after = instruments.add_chain_ticks(kClockChainRounds);
        measured[i].push_back({run, chain, chain_after, pass});
        chains.Add(chain_after);
        pass_fastest_chain = std::min(pass_fastest_chain, chain_after);
        chain = chain_after;
      }
      chain_passes.push_back({static_cast<double>(pass_fastest_chain), true, pass});
      result.passes = pass + 1;
      if (pass + 1 >= plan.fewest_repetitions && instruments.seconds() >= plan.time_limit_seconds) {
        break;
      }

      // The next pass: every cell not yet measured often enough or not
      // confirmed, and a share of the confirmed ones.
      order.clear();
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool confirmed = static_cast<int>(measured[i].size()) >= plan.fewest_repetitions &&
                               IsConfirmed(Repetitions(measured[i], result.cells[i].calls,
                                                       {chains.Confirmed(), readings}));
        if (!confirmed || shuffler() % kRevisitEvery == 0) order.push_back(i);
      }
    }
  });

  const ClockReference reference{chains.Confirmed(), readings};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CellFigures& figures = result.cells[i];
    figures.repetitions = Repetitions(measured[i], figures.calls, reference);
    figures.confirmed = IsConfirmed(figures.repetitions);
  }
  result.calibration = {static_cast<double>(reference.chain - reference.readings) /
                            (double{kClockChainRounds} * kAddsPerRound),
                        IsConfirmed(chain_passes), span.TicksPerNs()};
  result.seconds = instruments.seconds();
  return result;
}
