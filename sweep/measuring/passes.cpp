#include "sweep/measuring/passes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "sweep/measuring/call_probes.h"
#include "sweep/measuring/cell_records.h"
#include "sweep/measuring/clock_chains.h"
#include "sweep/measuring/pair_runs.h"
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

namespace {

// A sweep's measuring, in its steps: sizing the cells, the call probes,
// a pass's visits of its cells (a floor measurement, and a partnered
// cell's pairs), a pass's end, and the figures at the end.
class PassEngine {
 public:
  PassEngine(std::span<const CellRunner> cells, const MeasuringPlan& plan,
             const Instruments& instruments, const ProgressReport& progress)
      : cells_(cells),
        plan_(plan),
        instruments_(instruments),
        progress_(progress),
        records_(cells.size()),
        settling_(cells.size()),
        standings_(cells.size(), CellStanding{0, false}),
        impossible_(cells.size(), 0),
        chains_(ReadingsTicks(instruments), kSteadyClockBand),
        schedule_(cells.size(), plan.fewest_repetitions, plan.time_limit_seconds,
                  plan.shortest_settled_seconds, plan.order_seed) {
    if (!plan.partners.empty() && plan.partners.size() != cells.size()) {
      throw std::invalid_argument("the partners given are not of the cells measured");
    }
    result_.cells.resize(cells.size());
    pairs_.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::optional<Partner>* partner = PartnerOf(i);
      pairs_.emplace_back(PairSampleBlock(cells[i].placed_parts.size(),
                                          partner ? (*partner)->runner.placed_parts.size() : 0));
    }
  }

  Measurement Run() {
    SizeCells();
    SizeProbes();
    chain_ = instruments_.add_chain_ticks(kClockChainRounds);
    for (int i = 0; i < kProbeMeasurementsBeforePasses; ++i) MeasureProbes();
    for (;;) {
      progress_(0, 0,
                PassStatus(schedule_.Pass(), schedule_.Order().size(), cells_.size(), settled_,
                           instruments_.seconds(), plan_.time_limit_seconds));
      chain_ = instruments_.add_chain_ticks(kClockChainRounds);
      chains_.AddPassStartChain(chain_);
      MeasureProbes();
      std::vector<std::size_t> measured_now;
      for (const std::size_t i : schedule_.Order()) {
        if (schedule_.StopsBeforeNextCell(instruments_.seconds())) break;
        if (VisitCell(i)) measured_now.push_back(i);
      }
      chains_.EndPass();
      result_.passes = schedule_.Pass() + 1;
      const Ending ending = EndPass(measured_now);
      if (ending == Ending::Running) continue;
      result_.ended_settled = ending == Ending::Settled;
      break;
    }
    return Figures();
  }

 private:
  // One measurement, by `runner` with the calls of `sized_as`: its timed
  // and reference runs per call, in chain lengths, whether the clock held
  // across it, and whether its figure against that cell's cleanest
  // reference run so far (its own among them) was possible.
  struct Side {
    double timed, reference;
    bool steady, possible;
  };

  static int64_t ReadingsTicks(const Instruments& instruments) {
    int64_t readings = INT64_MAX;
    for (int i = 0; i < kReadingTries; ++i) {
      readings = std::min(readings, instruments.add_chain_ticks(0));
    }
    return readings;
  }

  const std::optional<Partner>* PartnerOf(std::size_t cell) const {
    return plan_.partners.empty() || !plan_.partners[cell] ? nullptr : &plan_.partners[cell];
  }

  void SizeCells() {
    if (!plan_.sizes.empty() && plan_.sizes.size() != cells_.size()) {
      throw std::invalid_argument("the sizes given are not of the cells measured");
    }
    result_.sizes = plan_.sizes;
    result_.sizes.resize(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (plan_.sizes.empty()) {
        result_.sizes[i] = {ChooseCalls(cells_[i]), FramingTicks(cells_[i])};
        progress_(i + 1, cells_.size(), "");
      }
      result_.cells[i].calls = result_.sizes[i].calls;
    }
  }

  // The probes of the conventions the cells take. Their own net cost per
  // call needs no framing: the same framing is in both runs of a
  // measurement.
  void SizeProbes() {
    for (const CellRunner& cell : cells_) {
      ProbeState& probe = probes_[static_cast<std::size_t>(cell.convention)];
      if (probe.calls != 0) continue;
      probe.runner = instruments_.call_probe(cell.convention);
      probe.calls = ChooseCalls(probe.runner);
      probe.framing = FramingTicks(probe.runner);
    }
  }

  void MeasureProbes() {
    for (ProbeState& probe : probes_) {
      if (probe.calls == 0) continue;
      const RunTicks run = probe.runner.run(probe.calls);
      const int64_t chain_after = instruments_.add_chain_ticks(kClockChainRounds);
      const double clock =
          static_cast<double>(std::min(chain_, chain_after) - chains_.Readings()) * probe.calls;
      probe.cleanest_timed =
          std::min(probe.cleanest_timed, static_cast<double>(run.timed - probe.framing) / clock);
      probe.cleanest_reference = std::min(
          probe.cleanest_reference, static_cast<double>(run.reference - probe.framing) / clock);
      chain_ = chain_after;
    }
  }

  Side Measure(const CellRunner& runner, std::size_t sized_as) {
    const uint32_t calls = result_.cells[sized_as].calls;
    const int64_t framing = result_.sizes[sized_as].framing;
    const RunTicks run = runner.run(calls);
    const int64_t chain_after = instruments_.add_chain_ticks(kClockChainRounds);
    // A chain an interrupt fell into is longer, never shorter: the
    // shorter of the two is the clock's pace.
    const auto [low, high] = std::minmax(chain_, chain_after);
    const double clock = static_cast<double>(low - chains_.Readings()) * calls;
    Side side{};
    side.steady = static_cast<double>(high - low) <= kSteadyClockBand * static_cast<double>(low);
    side.timed = static_cast<double>(run.timed - framing) / clock;
    side.reference = static_cast<double>(run.reference - framing) / clock;
    // Its figure as it stands now, against the cleanest reference run so
    // far, its own among them: a cleaner one found later only raises it.
    const CellRecords& sized = records_[sized_as];
    const double figure =
        side.timed - (sized.Measured() == 0 ? side.reference
                                            : std::min(side.reference, sized.CleanestReference()));
    side.possible = figure >= kPossibleShare * ProbeCost(runner.convention);
    chains_.AddMeasurementChain(chain_after);
    chain_ = chain_after;
    return side;
  }

  double ProbeCost(CallConvention convention) const {
    return probes_[static_cast<std::size_t>(convention)].Cost();
  }

  // A pass's visit of cell `i`: a measurement toward its floor, and with a
  // partner kPairsPerVisit pairs after it, timed against the chains on
  // either side of them. Whether the measurement counted toward the floor.
  bool VisitCell(std::size_t i) {
    const Side own = Measure(cells_[i], i);
    // A measurement that was impossible is no measurement of the cell:
    // kept nowhere and not judged, so that settling neither starts from
    // it nor counts it as a quiet revisit; the cell, not settled, is
    // measured again in later passes, within the time limit.
    if (!own.possible) {
      ++impossible_[i];
    } else {
      records_[i].Add({schedule_.Pass(), static_cast<float>(own.timed), own.steady},
                      static_cast<float>(own.reference));
    }
    if (const std::optional<Partner>* partner = PartnerOf(i)) TakeCellPairs(i, **partner);
    return own.possible;
  }

  // A visit's pairs, each side at the placement the visit draws for it.
  // The cell's own side comes to them from its measurement a moment before
  // (or, at another placement than that one's, is run once first,
  // untimed, as a pair's run); the partner's is run once first, untimed,
  // the way the own side was last run: as the partner's cell's own
  // measurement runs it where the own side comes from its measurement, as
  // a pair's run where it does not. So neither side meets its first pair
  // cold, or warmed less than the other; and the side that opens the visit
  // alternates (PlacementsOfVisit).
  void TakeCellPairs(std::size_t i, const Partner& partner) {
    const std::size_t other = partner.cell;
    const uint64_t visit = pairs_[i].Added() / kPairsPerVisit;
    const CellRunner& own_runner = cells_[i];
    const VisitPlacements placed = PlacementsOfVisit(
        visit, own_runner.placement.value_or(0), own_runner.placed_parts.size(),
        partner.runner.placement.value_or(0), partner.runner.placed_parts.size());
    const PairSide own{&own_runner, placed.own,
                       PairRunCalls(result_.cells[i].calls, own_runner.calls_step)};
    const PairSide theirs{&partner.runner, placed.partner,
                          PairRunCalls(result_.cells[other].calls, partner.runner.calls_step)};
    // Where the visit's placement is where the floor's runs call the
    // routine (always, for a routine without placements), those warmed
    // it; anywhere else they did not.
    const bool own_warm =
        own_runner.placed_parts.empty() || own_runner.placement == std::optional(placed.own);
    if (!own_warm) own_runner.RunsAt(placed.own, own.calls, Runs::ReferenceAndTimed);
    partner.runner.RunsAt(placed.partner, own_warm ? result_.cells[other].calls : theirs.calls,
                          Runs::ReferenceAndTimed);
    const std::vector<TakenPair> taken = TakePairs(own, theirs, kPairsPerVisit, placed.own_opens);
    const int64_t chain_after = instruments_.add_chain_ticks(kClockChainRounds);
    const double clock = static_cast<double>(std::min(chain_, chain_after) - chains_.Readings());
    chains_.AddMeasurementChain(chain_after);
    chain_ = chain_after;
    // A build's placements are a few, far within a pair's record.
    for (const TakenPair& pair : taken) {
      pairs_[i].Add({static_cast<float>(pair.own / clock), static_cast<float>(pair.partner / clock),
                     pair.own_first, schedule_.Pass(), static_cast<uint16_t>(placed.own),
                     static_cast<uint16_t>(placed.partner)});
    }
  }

  // Judged in chain lengths: confirmation and settling do not depend on
  // the unit. A partnered cell stands settled for the schedule only once
  // its pairs are enough as well, so that a paired sweep spends its time
  // on the pairs it judges.
  Ending EndPass(std::span<const std::size_t> measured_now) {
    for (const std::size_t i : measured_now) {
      const std::vector<Repetition> repetitions = records_[i].Repetitions(1);
      settling_[i].Measured(records_[i].LowestTimed(), Floor(repetitions),
                            IsConfirmed(repetitions));
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const bool paired_enough = PartnerOf(i) == nullptr || pairs_[i].Added() >= kEnoughPairs;
      standings_[i] = {records_[i].Measured(), settling_[i].Settled() && paired_enough};
    }
    settled_ = static_cast<std::size_t>(
        std::count_if(standings_.begin(), standings_.end(),
                      [](const CellStanding& cell) { return cell.settled; }));
    return schedule_.EndPass(standings_, instruments_.seconds());
  }

  Measurement Figures() {
    const double chain_ticks = chains_.ReferenceChainTicks();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      CellFigures& figures = result_.cells[i];
      figures.repetitions = records_[i].Repetitions(chain_ticks);
      figures.measurements = records_[i].Measured() + impossible_[i];
      figures.impossible = impossible_[i];
      result_.impossible += impossible_[i];
      figures.confirmed = IsConfirmed(figures.repetitions);
      figures.settled = settling_[i].Settled();
      if (PartnerOf(i) != nullptr) {
        figures.pairs = NetPairs(pairs_[i].Sample(), chain_ticks,
                                 kPossibleShare * ProbeCost(cells_[i].convention),
                                 kPossibleShare * ProbeCost((*PartnerOf(i))->runner.convention));
      }
    }
    for (std::size_t convention = 0; convention < probes_.size(); ++convention) {
      result_.call_probe_ticks[convention] = probes_[convention].Cost() * chain_ticks;
    }
    result_.calibration = chains_.Calibrate(kClockChainRounds, span_.TicksPerNs());
    result_.seconds = instruments_.seconds();
    return std::move(result_);
  }

  std::span<const CellRunner> cells_;
  const MeasuringPlan& plan_;
  const Instruments& instruments_;
  const ProgressReport& progress_;
  const CounterSpan span_;
  Measurement result_;
  std::vector<CellRecords> records_;
  std::vector<Settling> settling_;
  std::vector<CellStanding> standings_;
  std::vector<uint64_t> impossible_;
  // A cell's pairs, taken in visits of an even number alternating in
  // order and sampled in whole pairs of rounds of the placements
  // (PairSampleBlock), so that as many of each order, placement and opener
  // stay.
  std::vector<EvenSample<PairRuns>> pairs_;
  std::array<ProbeState, 3> probes_{};
  ClockChains chains_;
  PassSchedule schedule_;
  int64_t chain_ = 0;  // the chain timed last
  std::size_t settled_ = 0;
};

}  // namespace

Measurement MeasureCells(std::span<const CellRunner> cells, const MeasuringPlan& plan,
                         const Instruments& instruments, const ProgressReport& progress) {
  return PassEngine(cells, plan, instruments, progress).Run();
}
