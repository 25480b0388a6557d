#include "sweep/measuring/passes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "sweep/measuring/call_probes.h"
#include "sweep/measuring/cell_records.h"
#include "sweep/measuring/clock_chains.h"
#include "sweep/measuring/pass_schedule.h"
#include "sweep/measuring/settling.h"

namespace {


// The readings' own cost is the fewest ticks of this many tries.
constexpr int kReadingTries = 1000;

// Each call probe is measured this many times before the first pass, and
// then once a pass.
constexpr int kProbeMeasurementsBeforePasses = 10;

// What the engine keeps of a call probe: how it is measured, and its
// cleanest timed and reference runs per call, each less its framing, in
// chain lengths: its cost is the one less the other, as a cell's floor is.
// A disturbance only lengthens a run, so neither a disturbed reference run
// nor a disturbed timed one moves it.
struct ProbeState {
  CellRunner runner;
  uint32_t calls = 0;
  int64_t framing = 0;
  double cleanest_timed = HUGE_VAL;
  double cleanest_reference = HUGE_VAL;
  // The cost, or 0 before a measurement.
  double Cost() const {
    return cleanest_timed == HUGE_VAL ? 0 : cleanest_timed - cleanest_reference;
  }
};

std::string PassStatus(int64_t pass, std::size_t to_measure, std::size_t cells, std::size_t settled,
                       double seconds, double limit) {
  char status[200];
  std::snprintf(status, sizeof status,
                "measuring: pass %lld, %zu of %zu cells, %zu settled, %.0f s of at most %.0f s",
                static_cast<long long>(pass + 1), to_measure, cells, settled, seconds, limit);
  return status;
}

}  // namespace

Instruments MachineInstruments() {
  const auto start = std::chrono::steady_clock::now();
  return {&AddChainTicks,
          [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          },
          &CallProbeRunner};
}

void RunEveryCellOnce(std::span<const CellRunner> cells) {
  for (const CellRunner& cell : cells) {
    cell.run(std::min(std::max<uint32_t>(cell.calls_step, 1), kFirstRunCalls));
  }
}

Measurement MeasureCells(std::span<const CellRunner> cells, const MeasuringPlan& plan,
                         const Instruments& instruments, const ProgressReport& progress) {
  Measurement result;
  result.cells.resize(cells.size());
  std::vector<CellRecords> records(cells.size());
  std::vector<Settling> settling(cells.size());
  std::vector<CellStanding> standings(cells.size(), CellStanding{0, false});
  std::vector<int64_t> framing(cells.size());
  const CounterSpan span;
  int64_t readings = INT64_MAX;
  for (int i = 0; i < kReadingTries; ++i) {
    readings = std::min(readings, instruments.add_chain_ticks(0));
  }
  // The chains beside the measurements are the calibration cell too.
  ClockChains chains(readings, kSteadyClockBand);

  if (!plan.sizes.empty() && plan.sizes.size() != cells.size()) {
    throw std::invalid_argument("the sizes given are not of the cells measured");
  }
  result.sizes = plan.sizes;
  result.sizes.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (plan.sizes.empty()) {
      result.sizes[i] = {ChooseCalls(cells[i]), FramingTicks(cells[i])};
      progress(i + 1, cells.size(), "");
    }
    result.cells[i].calls = result.sizes[i].calls;
    framing[i] = result.sizes[i].framing;
  }

  // The probes of the conventions the cells take. Their own net cost per
  // call needs no framing: the same framing is in both runs of a
  // measurement.
  std::array<ProbeState, 3> probes{};
  for (const CellRunner& cell : cells) {
    ProbeState& probe = probes[static_cast<std::size_t>(cell.convention)];
    if (probe.calls != 0) continue;
    probe.runner = instruments.call_probe(cell.convention);
    probe.calls = ChooseCalls(probe.runner);
    probe.framing = FramingTicks(probe.runner);
  }
  const auto measure_probes = [&](int64_t& chain) {
    for (ProbeState& probe : probes) {
      if (probe.calls == 0) continue;
      const RunTicks run = probe.runner.run(probe.calls);
      const int64_t chain_after = instruments.add_chain_ticks(kClockChainRounds);
      const double clock =
          static_cast<double>(std::min(chain, chain_after) - readings) * probe.calls;
      probe.cleanest_timed =
          std::min(probe.cleanest_timed, static_cast<double>(run.timed - probe.framing) / clock);
      probe.cleanest_reference = std::min(
          probe.cleanest_reference, static_cast<double>(run.reference - probe.framing) / clock);
      chain = chain_after;
    }
  };
  {
    int64_t chain = instruments.add_chain_ticks(kClockChainRounds);
    for (int i = 0; i < kProbeMeasurementsBeforePasses; ++i) measure_probes(chain);
  }
  std::vector<uint64_t> impossible(cells.size(), 0);
  if (!plan.partners.empty() && plan.partners.size() != cells.size()) {
    throw std::invalid_argument("the partners given are not of the cells measured");
  }
  // A cell's pairs alternate in order among those kept, and are sampled
  // two by two, so that as many of each order stay, whatever is dropped
  // or sampled away.
  std::vector<EvenSample<PairRatio, 2>> pairs(cells.size());

  PassSchedule schedule(cells.size(), plan.fewest_repetitions, plan.time_limit_seconds,
                        plan.shortest_settled_seconds, plan.order_seed);
  std::size_t settled = 0;
  for (;;) {
    progress(0, 0,
             PassStatus(schedule.Pass(), schedule.Order().size(), cells.size(), settled,
                        instruments.seconds(), plan.time_limit_seconds));
    int64_t chain = instruments.add_chain_ticks(kClockChainRounds);
    chains.AddPassStartChain(chain);
    measure_probes(chain);
    std::vector<std::size_t> measured_now;
    // One measurement, by `runner` with the calls of `sized_as`: its timed
    // and reference runs per call, in chain lengths, whether the clock held
    // across it, and whether its figure against that cell's cleanest
    // reference run so far (its own among them) was possible.
    struct Side {
      double timed, reference;
      bool steady, possible;
    };
    const auto measure = [&](const CellRunner& runner, std::size_t sized_as) {
      const uint32_t calls = result.cells[sized_as].calls;
      const RunTicks run = runner.run(calls);
      const int64_t chain_after = instruments.add_chain_ticks(kClockChainRounds);
      // A chain an interrupt fell into is longer, never shorter: the
      // shorter of the two is the clock's pace.
      const auto [low, high] = std::minmax(chain, chain_after);
      const double clock = static_cast<double>(low - readings) * calls;
      Side side{};
      side.steady = static_cast<double>(high - low) <= kSteadyClockBand * static_cast<double>(low);
      side.timed = static_cast<double>(run.timed - framing[sized_as]) / clock;
      side.reference = static_cast<double>(run.reference - framing[sized_as]) / clock;
      // Its figure as it stands now, against the cleanest reference run so
      // far, its own among them: a cleaner one found later only raises it.
      const CellRecords& sized = records[sized_as];
      const double figure =
          side.timed - (sized.Measured() == 0 ? side.reference
                                              : std::min(side.reference, sized.CleanestReference()));
      const ProbeState& probe = probes[static_cast<std::size_t>(runner.convention)];
      side.possible = figure >= kPossibleShare * probe.Cost();
      chains.AddMeasurementChain(chain_after);
      chain = chain_after;
      return side;
    };
    for (const std::size_t i : schedule.Order()) {
      if (schedule.StopsBeforeNextCell(instruments.seconds())) break;
      const std::optional<Partner>* const partner =
          plan.partners.empty() || !plan.partners[i] ? nullptr : &plan.partners[i];
      Side own{};
      Side other{};
      if (partner == nullptr) {
        own = measure(cells[i], i);
      } else if (pairs[i].Added() % 2 == 0) {
        own = measure(cells[i], i);
        other = measure((*partner)->runner, (*partner)->cell);
      } else {
        other = measure((*partner)->runner, (*partner)->cell);
        own = measure(cells[i], i);
      }
      // A measurement that was impossible is no measurement of the cell:
      // kept nowhere and not judged, so that settling neither starts from
      // it nor counts it as a quiet revisit; the cell, not settled, is
      // measured again in later passes, within the time limit.
      if (!own.possible) {
        ++impossible[i];
      } else {
        records[i].Add({schedule.Pass(), static_cast<float>(own.timed), own.steady},
                       static_cast<float>(own.reference));
        measured_now.push_back(i);
      }
      // A pair is kept whole or not at all.
      if (partner != nullptr && own.possible && other.possible) {
        pairs[i].Add({static_cast<float>(own.timed), static_cast<float>(own.reference),
                      static_cast<float>(other.timed), static_cast<float>(other.reference),
                      schedule.Pass()});
      }
    }
    chains.EndPass();
    result.passes = schedule.Pass() + 1;

    // Judged in chain lengths: confirmation and settling do not depend
    // on the unit.
    for (const std::size_t i : measured_now) {
      const std::vector<Repetition> repetitions = records[i].Repetitions(1);
      settling[i].Measured(records[i].LowestTimed(), Floor(repetitions), IsConfirmed(repetitions));
      standings[i] = {records[i].Measured(), settling[i].Settled()};
    }
    settled = static_cast<std::size_t>(std::count_if(
        standings.begin(), standings.end(), [](const CellStanding& cell) { return cell.settled; }));
    const Ending ending = schedule.EndPass(standings, instruments.seconds());
    if (ending == Ending::Running) continue;
    result.ended_settled = ending == Ending::Settled;
    break;
  }

  const double chain_ticks = chains.ReferenceChainTicks();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CellFigures& figures = result.cells[i];
    figures.repetitions = records[i].Repetitions(chain_ticks);
    figures.measurements = records[i].Measured() + impossible[i];
    figures.impossible = impossible[i];
    result.impossible += impossible[i];
    figures.confirmed = IsConfirmed(figures.repetitions);
    figures.settled = settling[i].Settled();
    figures.pairs = pairs[i].Sample();
  }
  for (std::size_t convention = 0; convention < probes.size(); ++convention) {
    result.call_probe_ticks[convention] = probes[convention].Cost() * chain_ticks;
  }
  result.calibration = chains.Calibrate(kClockChainRounds, span.TicksPerNs());
  result.seconds = instruments.seconds();
  return result;
}
