// The pass engine: passes over the cells, whatever they measure (a grid's
// texts, a workload's walks), until every cell's floor has settled or the
// time is spent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/pairs.h"
#include "sweep/judging/rules.h"
#include "sweep/measuring/call_sizing.h"
#include "sweep/measuring/cell_runner.h"
#include "sweep/measuring/clock.h"
#include "sweep/measuring/pass_schedule.h"

// A measurement whose figure (its timed run less the cleanest reference run
// so far, its own among them) lies below this share of what a call that
// only returns costs (its convention's call probe, measured as a cell is)
// is impossible: no routine undercuts a call that does nothing, so such a
// reading is of a measurement gone wrong (a clock reading across a step, a
// timed run shortened some other way), not of the routine. It does not
// count, and is counted. A half: a clean measurement of a call that does
// little lies within a few tenths of a percent of the probe, and a probe
// measured while the host shared the core ran up to twice as slow, which a
// half still leaves below every real call.
inline constexpr double kPossibleShare = 0.5;

// The two chains beside a measurement agree, so the clock held steady
// across it, when they are this close: less than half a step between two
// of the core clock's states on common processors, a few times the
// chain's own jitter.
inline constexpr double kSteadyClockBand = 0.003;

struct CellFigures {
  uint32_t calls;  // per measurement
  // Per call in ticks at this fork's fastest clock, in the order taken:
  // every measurement, or in a long sweep an even sample of them with the
  // lowest that count among them (CellRecords).
  std::vector<Repetition> repetitions;
  uint64_t measurements;  // all those made, the impossible ones too
  uint64_t impossible;    // made but impossible (kPossibleShare), kept nowhere
  bool confirmed;         // IsConfirmed(repetitions)
  // Confirmed, and its revisits since its floor last fell found no lower
  // one (Settling).
  bool settled;
  // Of a cell measured with a partner: its pairs kept, in the order taken
  // (an even sample of them in a long sweep), each side less its own
  // reference run of the pair.
  std::vector<PairRatio> pairs{};
};

// The other side of a cell's pairs: the cell that is measured back to back
// with it on the same texts (the baseline's; the baseline's own cell is
// its own partner, its twin), and a runner of it of its own, which walks
// those texts as the cell's runner does.
struct Partner {
  std::size_t cell;
  CellRunner runner;
};

// How long a sweep measures: every cell `fewest_repetitions` times, however
// long that takes, then on over the cells whose floor has not settled (and
// now and then the others) until every floor has settled or
// `time_limit_seconds` have passed since the sweep began, whichever comes
// first.
struct MeasuringPlan {
  int fewest_repetitions;
  double time_limit_seconds;
  // Each cell's calls and framing, as a sweep's first fork found them; empty
  // when the cells are to be sized here.
  std::vector<CellSize> sizes{};
  // A measuring whose cells all settle ends no sooner: a fork's share of
  // the sweep's kShortestSettledSweepSeconds.
  double shortest_settled_seconds = kShortestSettledSweepSeconds;
  // The seed of the passes' orders (PassOrderSeed).
  unsigned order_seed = PassOrderSeed(0);
  // Each cell's partner, if it has one (empty: none has).
  std::vector<std::optional<Partner>> partners{};
};

// What the measuring reads besides the routines; the tests stand in for
// all three.
struct Instruments {
  // Ticks of the add chain of so many rounds (AddChainTicks).
  int64_t (*add_chain_ticks)(uint32_t rounds);
  // Seconds since the sweep began.
  std::function<double()> seconds;
  // The call probe of a convention (CallProbeRunner).
  CellRunner (*call_probe)(CallConvention convention);
};

// The machine's own: AddChainTicks, the steady clock from now, and the
// sweep's call probes.
Instruments MachineInstruments();

// Told how far a sweep has come: `done` of `total` units of work while
// sizing the cells (a cell each), then while measuring a line saying how
// far the passes have come (`total` 0).
using ProgressReport =
    std::function<void(std::size_t done, std::size_t total, const std::string& status)>;

// What MeasureCells found.
struct Measurement {
  std::vector<CellFigures> cells;  // in the order of the cells given
  Calibration calibration{};
  // What a call that only returns cost, per call in ticks at the sweep's
  // fastest clock, for each convention the cells take (by
  // CallConvention), 0 for one none takes.
  std::array<double, 3> call_probe_ticks{};
  uint64_t impossible = 0;      // the cells' impossible measurements
  std::vector<CellSize> sizes;  // each cell's, as measured with
  int64_t passes = 0;
  double seconds = 0;          // from the sweep's start to the last measurement
  bool ended_settled = false;  // every cell settled before the time limit
};

// The calls of a cell's first run, at most: few enough that a routine that
// moves the stack pointer by a few words a call stays within the walk's
// stack.
inline constexpr uint32_t kFirstRunCalls = 64;

// Runs each cell's loop once, with one step of calls or kFirstRunCalls if
// fewer, untimed: before anything calls its routine directly, so that a
// runner that refuses a routine which moves the stack pointer does so on
// the walk's own stack, where the stray pointer harms nothing.
void RunEveryCellOnce(std::span<const CellRunner> cells);

// Chooses every cell's calls and finds its framing (unless the plan gives
// them, and then checks that it gives one for each cell), then measures the
// cells in passes (PassSchedule) until every floor has settled (Settling)
// or the time limit.
//
// A repetition's figure is its timed run less the cell's cleanest
// reference run (the same loop with one call a pass fewer), per call,
// each first rid of the cell's framing (the readings and the
// serialisation, which do not follow the core's clock) and then set against
// the fastest clock of the sweep: the add chain is timed before and after
// every measurement, and the figure is given in ticks at the clock of the
// chains' confirmed floor (ClockChains), so that a phase in which the
// machine runs its core slower does not raise it. A measurement counts
// toward floor and levels only if its two chains agree (the clock held),
// and is kept only if it is possible (kPossibleShare): the call probes of
// the cells' conventions are measured as cells are, ten times before the
// first pass and once at the start of every pass.
//
// A cell with a partner is measured in pairs as well: at each of its
// visits, after its measurement, both sides at the visit's placement
// (PlacementsOfVisit), an untimed run of its own side where that is not
// the placement of its floors and one of its partner's, then
// kPairsPerVisit pairs (TakePairs: the two
// reference runs, then the two timed runs back to back), with the add
// chain timed on either side of them, the order alternating from pair to
// pair and the opening side from visit to visit (in every two rounds each
// placement opened by either side once: PlacementsOfVisit); each side its
// timed run less its reference run. The pairs are sampled in whole pairs
// of rounds of the placements (PairSampleBlock). The partner's runs go
// into no floor. A partnered cell is measured every pass until it has
// kEnoughPairs pairs and its floor has settled.
Measurement MeasureCells(std::span<const CellRunner> cells, const MeasuringPlan& plan,
                         const Instruments& instruments, const ProgressReport& progress);
