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
// A cell's framing (its runs' readings and serialisation, the same in its
// empty and its timed run) is found while sizing from the fewest ticks of
// this many empty runs of one step and of two.
constexpr int kFramingTries = 8;

// The repetitions a cell keeps: its figures in a long sweep are thinned to
// an even sample of between this many and twice as many (and its lowest
// kKeptLowest, which decide its floor and whether it is confirmed, are
// always kept), so that the sweep's memory does not grow with its time
// limit: at most 16 KiB a cell.
constexpr std::size_t kKeptRepetitions = 512;
constexpr std::size_t kKeptLowest = 64;

// A confirmed cell is settled once it has been measured this many times in
// passes after its floor last fell by more than the confirming band: its
// revisits stopped finding lower floors. Three, as three measurements
// confirm a floor: more in a row find little more, since the lower floors
// that come later are states of the machine met seconds later, which the
// revisits of settled cells are there to catch (docs/method.md). When every
// cell is settled the sweep ends, before its time limit.
constexpr int kSettlingRevisits = 3;
// But no sweep ends sooner than this (or its time limit): the core's clock
// holds a phase for seconds, and a process's first half second often runs
// slow, so that a sweep of a few cells which settled in a fraction of a
// second had not met the fastest clock that a longer one finds.
constexpr double kShortestSettledSweepSeconds = 2;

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

// One measurement of a cell, kept: its timed run and its empty run, each
// less the cell's framing (which does not follow the core's clock), per
// call, in lengths of the add chain timed beside it, so that neither
// depends on the clock the core ran at.
struct Record {
  float timed;
  float empty;
  int32_t pass;
  bool steady_clock;
};

// The records of one cell: all of them up to 2 * kKeptRepetitions, then an
// even sample, which always holds the lowest kKeptLowest.
class CellRecords {
 public:
  void Add(const Record& record) {
    if (kept_.empty()) kept_.reserve(2 * kKeptRepetitions);
    kept_.push_back(record);
    ++measured_;
    if (record.steady_clock) cleanest_empty_ = std::min(cleanest_empty_, record.empty);
    cleanest_any_empty_ = std::min(cleanest_any_empty_, record.empty);
    if (kept_.size() >= 2 * kKeptRepetitions) Thin();
  }
  std::size_t Measured() const { return measured_; }

  // The repetitions in ticks, at `chain_ticks` a chain: each its timed run
  // less the cell's cleanest empty run (whatever else the machine does only
  // adds ticks to a run, so the cleanest is the loop's own cost, and
  // subtracting a disturbed one would make a figure too low). Each counts
  // when its clock held.
  std::vector<Repetition> Repetitions(double chain_ticks) const {
    std::vector<Repetition> repetitions;
    repetitions.reserve(kept_.size());
    const float empty = cleanest_empty_ == HUGE_VALF ? cleanest_any_empty_ : cleanest_empty_;
    for (const Record& record : kept_) {
      repetitions.push_back({(static_cast<double>(record.timed) - empty) * chain_ticks,
                             record.steady_clock, static_cast<int>(record.pass)});
    }
    return repetitions;
  }

 private:
  void Thin() {
    std::vector<float> timed;
    for (const Record& record : kept_) timed.push_back(record.timed);
    std::nth_element(timed.begin(), timed.begin() + kKeptLowest, timed.end());
    const float lowest = timed[kKeptLowest];
    std::vector<Record> thinned;
    bool keep = true;
    for (const Record& record : kept_) {
      if (record.timed < lowest) {
        thinned.push_back(record);
      } else {
        if (keep) thinned.push_back(record);
        keep = !keep;
      }
    }
    kept_ = std::move(thinned);
  }

  std::vector<Record> kept_;
  std::size_t measured_ = 0;
  float cleanest_empty_ = HUGE_VALF;      // of the measurements whose clock held
  float cleanest_any_empty_ = HUGE_VALF;  // of all, for a cell none of whose did
};

// Whether a cell's floor has settled: confirmed, and measured
// kSettlingRevisits times since its floor last fell by more than the
// confirming band.
class Settling {
 public:
  // After a pass that measured the cell: its floor and whether confirmed.
  void Measured(double floor, bool confirmed) {
    if (floor < floor_ - std::fabs(floor_) * kConfirmingBand) {
      floor_ = floor;
      quiet_ = 0;
    } else {
      ++quiet_;
    }
    confirmed_ = confirmed;
  }
  bool Settled() const { return confirmed_ && quiet_ >= kSettlingRevisits; }

 private:
  double floor_ = HUGE_VAL;
  int quiet_ = 0;
  bool confirmed_ = false;
};

std::string PassStatus(int pass, std::size_t to_measure, std::size_t cells, std::size_t settled,
                       double seconds, double limit) {
  char status[200];
  std::snprintf(status, sizeof status,
                "measuring: pass %d, %zu of %zu cells, %zu settled, %.0f s of at most %.0f s",
                pass + 1, to_measure, cells, settled, seconds, limit);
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
                         const Instruments& instruments, const ProgressReport& progress) {
  Measurement result;
  result.cells.resize(cells.size());
  std::vector<CellRecords> records(cells.size());
  std::vector<Settling> settling(cells.size());
  std::vector<int64_t> framing(cells.size(), INT64_MAX);
  // The chains beside the measurements are the calibration cell too: their
  // confirmed floor, less the readings' own cost, is the fastest clock's
  // ticks per add. Each pass's fastest chain confirms it.
  LowestFigures chains;
  int64_t slowest_pass_chain = 0;
  std::vector<Repetition> chain_passes;
  const CounterSpan span;
  int64_t readings = INT64_MAX;
  for (int i = 0; i < kReadingTries; ++i) {
    readings = std::min(readings, instruments.add_chain_ticks(0));
  }

  {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      result.cells[i].calls = ChooseCalls(cells[i]);
      // The empty run of no passes, from those of one step and of two:
      // what the framing costs, whatever the loop's cost per pass.
      const uint32_t step = std::max<uint32_t>(cells[i].calls_step, 1);
      int64_t one_step = INT64_MAX;
      int64_t two_steps = INT64_MAX;
      for (int attempt = 0; attempt < kFramingTries; ++attempt) {
        one_step = std::min(one_step, cells[i].run(step).empty);
        two_steps = std::min(two_steps, cells[i].run(2 * step).empty);
      }
      framing[i] = 2 * one_step - two_steps;
      progress(i + 1, cells.size(), "");
    }

    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffler(kSweepSeed);
    std::size_t settled = 0;
    for (int pass = 0;; ++pass) {
      std::shuffle(order.begin(), order.end(), shuffler);
      progress(0, 0,
               PassStatus(pass, order.size(), cells.size(), settled, instruments.seconds(),
                          plan.time_limit_seconds));
      int64_t chain = instruments.add_chain_ticks(kClockChainRounds);
      int64_t pass_fastest_chain = chain;
      // The first passes are always whole, so that every cell has its fewest
      // repetitions.
      const bool timed = pass >= plan.fewest_repetitions;
      std::vector<std::size_t> measured_now;
      for (const std::size_t i : order) {
        if (timed && instruments.seconds() >= plan.time_limit_seconds) break;
        const uint32_t calls = result.cells[i].calls;
        const RunTicks run = cells[i].run(calls);
        const int64_t chain_after = instruments.add_chain_ticks(kClockChainRounds);
        // A chain an interrupt fell into is longer, never shorter: the
        // shorter of the two is the clock's pace.
        const auto [low, high] = std::minmax(chain, chain_after);
        const double clock = static_cast<double>(low - readings) * calls;
        const bool steady =
            static_cast<double>(high - low) <= kSteadyClockBand * static_cast<double>(low);
        records[i].Add({static_cast<float>(static_cast<double>(run.timed - framing[i]) / clock),
                        static_cast<float>(static_cast<double>(run.empty - framing[i]) / clock),
                        pass, steady});
        measured_now.push_back(i);
        chains.Add(chain_after);
        pass_fastest_chain = std::min(pass_fastest_chain, chain_after);
        chain = chain_after;
      }
      chain_passes.push_back({static_cast<double>(pass_fastest_chain), true, pass});
      slowest_pass_chain = std::max(slowest_pass_chain, pass_fastest_chain);
      result.passes = pass + 1;

      // Judged in chain lengths: confirmation and settling do not depend
      // on the unit.
      for (const std::size_t i : measured_now) {
        const std::vector<Repetition> repetitions = records[i].Repetitions(1);
        settling[i].Measured(Floor(repetitions), IsConfirmed(repetitions));
      }
      settled = static_cast<std::size_t>(std::count_if(
          settling.begin(), settling.end(), [](const Settling& cell) { return cell.Settled(); }));
      if (pass + 1 >= plan.fewest_repetitions) {
        if (settled == cells.size() &&
            instruments.seconds() >=
                std::min(kShortestSettledSweepSeconds, plan.time_limit_seconds)) {
          result.ended_settled = true;
          break;
        }
        if (instruments.seconds() >= plan.time_limit_seconds) break;
      }

      // The next pass: every cell not yet measured often enough or not
      // settled, and a share of the settled ones.
      order.clear();
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool enough = static_cast<int>(records[i].Measured()) >= plan.fewest_repetitions;
        if (!enough || !settling[i].Settled() || shuffler() % kRevisitEvery == 0) {
          order.push_back(i);
        }
      }
    }
  }

  const int64_t reference = chains.Confirmed();
  const double chain_ticks = static_cast<double>(reference - readings);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CellFigures& figures = result.cells[i];
    figures.repetitions = records[i].Repetitions(chain_ticks);
    figures.measurements = records[i].Measured();
    figures.confirmed = IsConfirmed(figures.repetitions);
    figures.settled = settling[i].Settled();
  }
  result.calibration = {chain_ticks / (double{kClockChainRounds} * kAddsPerRound),
                        IsConfirmed(chain_passes), span.TicksPerNs(),
                        static_cast<double>(slowest_pass_chain - reference) >
                            kSteadyClockBand * static_cast<double>(reference)};
  result.seconds = instruments.seconds();
  return result;
}
