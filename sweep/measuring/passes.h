// The pass engine: how many calls each measurement of a cell makes, and
// passes over the cells, whatever they measure (a grid's texts, a
// workload's walks), until every cell's floor is confirmed or the time is
// spent.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/rules.h"
#include "sweep/measuring/clock.h"
#include "sweep/measuring/walk_timer.h"

// The net ticks a measurement aims at (about a tenth of a millisecond on
// common processors): short enough that most measurements meet no
// interrupt and no time the hypervisor takes, so that the floor rule finds
// clean ones, and long enough that the framing's jitter (a serialised
// reading is slow in a virtual machine) is a small part of it, and that a
// branchy routine has made the few hundred calls it takes to settle into
// its steady state. docs/method.md gives the figures behind it.
inline constexpr int64_t kTargetNetTicks = 1 << 18;

// Bounds on the calls per measurement.
inline constexpr uint32_t kFewestCalls = 1;
inline constexpr uint32_t kMostCalls = 1 << 18;

// How a cell is measured: its two framed runs for a number of calls, with
// what it measures laid out as it needs (a grid cell's text; a workload's
// sequence), and the step its calls come in (1; a workload's round of
// all its texts, so that every measurement visits every text alike).
struct CellRunner {
  std::function<RunTicks(uint32_t calls)> run;
  uint32_t calls_step = 1;
};

// The calls per measurement of a cell: probes with growing call counts
// (from one step) until a probe is long enough to size from, then scales
// to kTargetNetTicks, the net ticks (timed run less empty run) a
// measurement aims at, in whole steps, within kFewestCalls and kMostCalls
// but never below one step.
uint32_t ChooseCalls(const CellRunner& runner);

struct CellFigures {
  uint32_t calls;  // per measurement
  // Per call in ticks at the sweep's fastest clock, in the order taken:
  // every measurement, or in a long sweep an even sample of them with the
  // lowest always among them.
  std::vector<Repetition> repetitions;
  std::size_t measurements;  // all those made
  bool confirmed;            // IsConfirmed(repetitions)
  // Confirmed, and its revisits since its floor last fell found no lower
  // one.
  bool settled;
};

// How long a sweep measures: every cell `fewest_repetitions` times, however
// long that takes, then on over the cells whose floor has not settled (and
// now and then the others) until every floor has settled or
// `time_limit_seconds` have passed since the sweep began, whichever comes
// first.
struct MeasuringPlan {
  int fewest_repetitions;
  double time_limit_seconds;
};

// What the measuring reads besides the routines; the tests stand in for
// both.
struct Instruments {
  // Ticks of the add chain of so many rounds (AddChainTicks).
  int64_t (*add_chain_ticks)(uint32_t rounds);
  // Seconds since the sweep began.
  std::function<double()> seconds;
};

// The machine's own: AddChainTicks and the steady clock from now.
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
  int passes = 0;
  double seconds = 0;          // from the sweep's start to the last measurement
  bool ended_settled = false;  // every cell settled before the time limit
};

// Chooses every cell's calls, then measures the cells in passes, each pass
// in an order of its own (shuffled, the same way in every sweep), so that
// a slow phase of the machine, or the state that the cells measured before
// leave in the branch predictors, falls on all cells alike. The first
// passes measure every cell; later ones the cells whose floor has not
// settled, and a share of the others; the sweep ends when every floor has
// settled, or at the time limit.
//
// A repetition's figure is its timed run less the cell's cleanest empty
// run, per call, each first rid of the cell's framing (the readings and the
// serialisation, which do not follow the core's clock) and then set against
// the fastest clock of the sweep: the add chain is timed before and after
// every measurement, and the figure is given in ticks at the clock of the
// chain's confirmed floor, so that a phase in which the machine runs its
// core slower does not raise it. A measurement counts toward floor and
// levels only if its two chains agree: the clock held.
// The calibration is measured in every pass like a cell: a long chain less
// the short one, its floor taken and confirmed as a cell's is.
Measurement MeasureCells(std::span<const CellRunner> cells, const MeasuringPlan& plan,
                         const Instruments& instruments, const ProgressReport& progress);
