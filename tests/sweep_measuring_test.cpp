#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/judging/pairs.h"
#include "sweep/judging/rules.h"
#include "sweep/judging/statistics.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/mix.h"
#include "sweep/measured/texts.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/cell_records.h"
#include "sweep/measuring/clock_chains.h"
#include "sweep/measuring/even_sample.h"
#include "sweep/measuring/pair_runs.h"
#include "sweep/measuring/pass_schedule.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"
#include "sweep/measuring/settling.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;

// ---- Measurement ------------------------------------------------------------

// A stand-in machine for MeasureGrid: routines whose cost per call differs
// from cell to cell, a core clock that runs slower in stretches, reference runs
// that a disturbance lengthens, and a clock of seconds that moves on one
// second per measurement.
struct FakeMachine {
  double slowness = 1;  // ticks per core cycle against the fastest clock
  int measurements = 0;
  // Each cell's floor never confirmed: its fourth measurement costs 10 %
  // less than its cost, the others 0 to 43 % more in steps of 1.1 %.
  bool unconfirmable = false;
  // The cells of length 100 cost 1 % less every third measurement of
  // theirs, twelve times, once sized: each lower floor is confirmed by its
  // third measurement, and falls at the next. The clock holds throughout.
  bool falling = false;
  // The fifth measurement of the cells of length 7 has a timed run of
  // `impossible_ticks` a call more than its reference run: less than any
  // call costs, or not.
  bool impossible = false;
  double impossible_ticks = 0.1;
  // The first measurement of the cells of length 100, once sized, is
  // impossible in the same way.
  bool first_impossible = false;
  std::set<std::pair<std::size_t, std::size_t>> first_measured;
  std::map<std::pair<std::size_t, std::size_t>, int> cell_recorded;  // measured once sized
  bool measuring = false;  // sizing is over: seconds move on
  int seconds = 0;
  std::map<std::pair<std::size_t, std::size_t>, int> cell_measurements;
  // The calls each cell was measured with, once sized.
  std::map<std::pair<std::size_t, std::size_t>, std::set<uint32_t>> calls_measured;
};
FakeMachine fake;
constexpr int64_t kFakeChainTicksPerRound = 75;
constexpr int64_t kFakeReadingTicks = 40;
constexpr double kFakeEmptyTicksPerPass = 5;
// The framing of every run: its readings, which do not follow the clock.
constexpr double kFakeFramingTicks = 3000;

double FakeCost(std::size_t length, std::size_t offset) { return 10 + 2.0 * length + 0.5 * offset; }

int64_t FakeAddChain(uint32_t rounds) {
  return kFakeReadingTicks +
         std::llround(static_cast<double>(kFakeChainTicksPerRound * rounds) * fake.slowness);
}

RunTicks FakeCellRun(Walk& walk, uint32_t calls, bool, Runs) {
  const char* const text = *walk.position;
  const std::size_t length = std::strlen(text);
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(text) % 16;
  const int nth = fake.cell_measurements[{length, offset}]++;
  // Stretches of a slower clock, steady over several measurements, then
  // changed between two; always steady where a test looks for one
  // measurement of a cell (the falling, unconfirmable and impossible ones),
  // so that every one of their measurements counts.
  const bool steady = fake.falling || fake.unconfirmable || fake.impossible;
  fake.slowness = !steady && (fake.measurements / 5) % 3 == 1 ? 1.1 : 1;
  ++fake.measurements;
  if (fake.measuring) ++fake.seconds;
  if (fake.measuring) fake.calls_measured[{length, offset}].insert(calls);
  const double empty = kFakeFramingTicks + kFakeEmptyTicksPerPass * calls * fake.slowness;
  // Every cell's reference run is disturbed in every measurement but each
  // third of its own, wherever the passes' order puts them.
  const double disturbance = nth % 3 == 1 ? 0 : kTargetNetTicks / 5.0;
  double cost = FakeCost(length, offset);
  if (fake.unconfirmable && fake.measuring) {
    const int recorded = fake.cell_recorded[{length, offset}]++;
    cost *= recorded == 3 ? 0.9 : 1 + 0.011 * (recorded % 40);
  }
  if (fake.first_impossible && fake.measuring && length == 100 &&
      fake.first_measured.insert({length, offset}).second) {
    return {std::llround(empty), std::llround(empty + 0.1 * calls * fake.slowness)};
  }
  if (fake.falling && fake.measuring && length == 100) {
    const int recorded = fake.cell_recorded[{length, offset}]++;
    cost *= 1 - 0.01 * std::min(recorded / 3, 12);
  }
  if (fake.impossible && fake.measuring && length == 7 &&
      fake.cell_recorded[{length, offset}]++ == 4) {
    return {std::llround(empty),
            std::llround(empty + fake.impossible_ticks * calls * fake.slowness)};
  }
  return {std::llround(empty + disturbance), std::llround(empty + cost * calls * fake.slowness)};
}

uint32_t FakeLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// The stand-in's call probe: 2 ticks a call on top of the loop's own.
constexpr double kFakeProbeTicks = 2;
CellRunner FakeCallProbe(CallConvention) {
  return {[](uint32_t calls) {
            const double reference = kFakeFramingTicks + (kFakeEmptyTicksPerPass + 3) * calls;
            return RunTicks{std::llround(reference * fake.slowness),
                            std::llround((reference + kFakeProbeTicks * calls) * fake.slowness)};
          },
          1};
}

Instruments FakeInstruments() {
  return {&FakeAddChain, [] { return static_cast<double>(fake.seconds); }, &FakeCallProbe};
}

std::vector<Cell> FakeGrid(std::span<const SweepRoutine> routines) {
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{0, 7, 100};
  const std::vector<std::size_t> offsets{2, 9};
  return BuildGrid(routines, first, lengths, offsets);
}

// The pass engine over a grid's cells, as the sweep measures them.
Measurement MeasureGrid(std::span<const SweepRoutine> routines, std::span<const Cell> cells,
                        const MeasuringPlan& plan, const Instruments& instruments,
                        const ProgressReport& progress) {
  return MeasureCells(GridRunners(routines, cells), plan, instruments, progress);
}

// A routine of a fixed cost per call, for sizing.
int64_t sizing_ticks_per_call;
RunTicks FixedCostRun(const char*, uint32_t calls) {
  return {5 * int64_t{calls}, (5 + sizing_ticks_per_call) * int64_t{calls}};
}

TEST(SweepMeasurement, SizesCallsToTheTargetWithinBoundsInWholeSteps) {
  struct Case {
    int64_t ticks_per_call;
    uint32_t step;
    uint32_t calls;
  };
  const auto target_calls = [](int64_t ticks_per_call) {
    return static_cast<uint32_t>(
        std::llround(static_cast<double>(kTargetNetTicks) / static_cast<double>(ticks_per_call)));
  };
  for (const Case& sizing :
       {Case{100, 1, target_calls(100)}, Case{1, 1, target_calls(1)}, Case{0, 1, kMostCalls},
        Case{-5, 1, kMostCalls}, Case{int64_t{1} << 30, 1, kFewestCalls},
        // The target's calls rounded to whole steps of a sequence, never
        // below one step.
        Case{10, 1000, (target_calls(10) + 500) / 1000 * 1000}, Case{int64_t{1} << 30, 4096, 4096},
        Case{1, 300000, 300000}, Case{0, 100000, 200000}}) {
    sizing_ticks_per_call = sizing.ticks_per_call;
    const CellRunner runner{[](uint32_t calls) { return FixedCostRun("", calls); }, sizing.step};
    EXPECT_EQ(ChooseCalls(runner), sizing.calls)
        << sizing.ticks_per_call << " per call, steps of " << sizing.step;
  }
}

TEST(SweepMeasurement, SizesCallsAlikeWhenADisturbanceLengthensOneTryOfEachProbe) {
  // 8 ticks a call; the first try at each call count meets an exit to the
  // hypervisor in its timed run (an eighth of the target or so), which
  // alone would make a few calls look long enough.
  int runs = 0;
  const CellRunner runner{
      [&](uint32_t calls) {
        const int64_t disturbance = runs++ % 3 == 0 ? kTargetNetTicks / 6 : 0;
        return RunTicks{3000 + 5 * int64_t{calls}, 3000 + 13 * int64_t{calls} + disturbance};
      },
      1};
  EXPECT_EQ(ChooseCalls(runner), static_cast<uint32_t>(kTargetNetTicks / 8));
}

TEST(SweepMeasurement, FindsTheFramingFromRunsOfOneAndTwoCallsWhateverTheStep) {
  // A workload of 100,000 texts a round; its framing is 3,000 ticks.
  uint32_t most_calls = 0;
  const CellRunner runner{[&](uint32_t calls) {
                            most_calls = std::max(most_calls, calls);
                            return RunTicks{3000 + 5 * int64_t{calls}, 3000 + 13 * int64_t{calls}};
                          },
                          100000};
  EXPECT_EQ(FramingTicks(runner), 3000);
  EXPECT_LE(most_calls, 2u);
}

TEST(SweepMeasurement, MeasuresEveryCellEveryPassAtItsOwnCostLessItsCleanestEmptyRun) {
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  fake = {};
  const int fewest = 6;
  std::size_t sized = 0;
  const Measurement measurement =
      MeasureGrid(routines, cells, {fewest, 200}, FakeInstruments(),
                  [&](std::size_t done, std::size_t total, const std::string&) {
                    if (total != 0) EXPECT_EQ(done, ++sized);
                    fake.measuring = total == 0;
                  });
  EXPECT_EQ(sized, cells.size());

  ASSERT_EQ(measurement.cells.size(), cells.size());
  std::size_t unsteady = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellFigures& figures = measurement.cells[i];
    const double cost = FakeCost(cells[i].length, cells[i].offset);
    // Every measurement of the cell made with the calls chosen for it.
    const std::pair<std::size_t, std::size_t> cell{cells[i].length, cells[i].offset};
    EXPECT_EQ(fake.calls_measured[cell], std::set<uint32_t>{figures.calls})
        << "length " << cells[i].length << ", offset " << cells[i].offset;
    // The first passes measure every cell once each.
    std::vector<int> passes;
    for (const Repetition& repetition : figures.repetitions) passes.push_back(repetition.pass);
    ASSERT_GE(passes.size(), static_cast<std::size_t>(fewest));
    for (int pass = 0; pass < fewest; ++pass) EXPECT_EQ(passes[pass], pass);
    // A slow stretch of the clock is taken out; a measurement across a
    // change of clock does not count; disturbed reference runs change nothing.
    std::size_t steady = 0;
    for (const Repetition& repetition : figures.repetitions) {
      if (!repetition.counts) continue;
      ++steady;
      // Within the stand-in's rounding of each run to whole ticks.
      EXPECT_NEAR(repetition.ticks, cost, 2.0 / figures.calls) << "pass " << repetition.pass;
    }
    EXPECT_GE(steady, kConfirmingRepetitions);
    unsteady += figures.repetitions.size() - steady;
    EXPECT_TRUE(figures.confirmed);
  }
  EXPECT_GT(unsteady, 0u);
  // Ticks per core cycle at the fastest clock, the readings' cost left out.
  EXPECT_DOUBLE_EQ(measurement.calibration.ticks_per_core_cycle,
                   static_cast<double>(kFakeChainTicksPerRound) / kAddsPerRound);
  EXPECT_TRUE(measurement.calibration.confirmed);
}

TEST(SweepMeasurement, StopsAtTheTimeLimitOnceEveryCellHasItsFewestRepetitions) {
  // Floors that are never confirmed never settle: the sweep runs to its
  // limit.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  struct Case {
    int fewest;
    double limit;
    std::size_t measurements;  // the fake clock moves on a second per measurement
  };
  // A limit shorter than the fewest repetitions take does not cut them short.
  for (const Case& limit_case : {Case{1, 0, 6}, Case{1, 3, 6}, Case{1, 20, 20}, Case{1, 41, 41},
                                 Case{3, 0, 18}, Case{3, 25, 25}}) {
    fake = {};
    fake.unconfirmable = true;
    const Measurement measurement = MeasureGrid(
        routines, cells, {limit_case.fewest, limit_case.limit}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    std::size_t measurements = 0;
    for (const CellFigures& cell : measurement.cells) {
      EXPECT_GE(cell.repetitions.size(), static_cast<std::size_t>(limit_case.fewest));
      EXPECT_EQ(cell.measurements, cell.repetitions.size());
      EXPECT_FALSE(cell.settled);
      measurements += cell.repetitions.size();
    }
    EXPECT_EQ(measurements, limit_case.measurements)
        << limit_case.fewest << " at least, " << limit_case.limit << " s";
    EXPECT_EQ(measurement.seconds, static_cast<double>(limit_case.measurements));
    EXPECT_FALSE(measurement.ended_settled);
  }
}

TEST(SweepMeasurement, KeepsABoundedSampleOfALongSweepWithItsFloor) {
  // A cell measured thousands of times keeps an even sample of them, the
  // lowest among them: its floor is the lowest of all it measured.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{100};
  const std::vector<std::size_t> offsets{0};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  fake = {};
  fake.unconfirmable = true;
  const Measurement measurement = MeasureGrid(
      routines, cells, {1, 5000}, FakeInstruments(),
      [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
  const CellFigures& cell = measurement.cells.front();
  EXPECT_EQ(cell.measurements, 5000u);
  EXPECT_LE(cell.repetitions.size(), 1024u + kConfirmingRepetitions);
  EXPECT_GE(cell.repetitions.size(), 512u);
  // The one low measurement among thousands is kept: the floor.
  EXPECT_NEAR(Floor(cell.repetitions), 0.9 * FakeCost(100, 0), 1e-3);
  EXPECT_FALSE(cell.confirmed);
  // Each half of the run is in the sample alike.
  const auto early = std::count_if(cell.repetitions.begin(), cell.repetitions.end(),
                                   [](const Repetition& kept) { return kept.pass < 2500; });
  const double early_share =
      static_cast<double>(early) / static_cast<double>(cell.repetitions.size());
  EXPECT_NEAR(early_share, 0.5, 0.02);
}

TEST(SweepMeasurement, EndsBeforeTheTimeLimitOnceEveryFloorHasSettled) {
  // Exact costs confirm at once: once every cell's revisits have found no
  // lower floor, the sweep ends, long before its limit.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  fake = {};
  const Measurement measurement = MeasureGrid(
      routines, cells, {3, 1000}, FakeInstruments(),
      [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
  EXPECT_TRUE(measurement.ended_settled);
  EXPECT_LT(measurement.seconds, 200);
  for (const CellFigures& cell : measurement.cells) {
    EXPECT_TRUE(cell.confirmed);
    EXPECT_TRUE(cell.settled);
  }
}

TEST(SweepMeasurement, MeasuresOnACellWhoseFloorFallsAfterItWasConfirmed) {
  // The cells of length 100 confirm each floor, then find a lower one, and
  // again: they are not settled until three measurements after the last
  // fall found nothing lower, and the sweep measures on until then; also
  // when their first measurement was impossible, which is no floor to
  // fall from.
  for (const bool first_impossible : {false, true}) {
    const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
    const std::vector<Cell> cells = FakeGrid(routines);
    fake = {};
    fake.falling = true;
    fake.first_impossible = first_impossible;
    const Measurement measurement = MeasureGrid(
        routines, cells, {3, 1000}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    EXPECT_TRUE(measurement.ended_settled);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellFigures& cell = measurement.cells[i];
      EXPECT_TRUE(cell.settled);
      if (cells[i].length != 100) continue;
      EXPECT_EQ(cell.impossible, first_impossible ? 1u : 0u);
      EXPECT_GE(cell.measurements, 12u * 3 + 4) << "offset " << cells[i].offset;
      EXPECT_NEAR(Floor(cell.repetitions), 0.88 * FakeCost(100, cells[i].offset), 2.0 / cell.calls)
          << "offset " << cells[i].offset << (first_impossible ? ", first impossible" : "");
    }
  }
}

// A routine whose calls leave the stack pointer 8 bytes off from its
// fourth walk on.
int slipping_walks = 0;
RunTicks SlippingRun(Walk&, uint32_t calls, bool, Runs) {
  RunTicks ticks{1000 + 5 * int64_t{calls}, 1000 + 30 * int64_t{calls}};
  if (++slipping_walks >= 4) ticks.stack_moved = -8;
  return ticks;
}

TEST(SweepMeasurement, CountsAMeasurementBelowWhatACallCostsAsImpossibleAndKeepsItNowhere) {
  // The stand-in's call costs 2 ticks: a measurement below half of that is
  // impossible; one above it is a figure, however low.
  Measurement measurement;
  for (const double ticks : {0.1, 0.9, 1.1}) {
    const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
    const std::vector<Cell> cells = FakeGrid(routines);
    fake = {};
    fake.impossible = true;
    fake.impossible_ticks = ticks;
    measurement = MeasureGrid(
        routines, cells, {6, 200}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    const bool possible = ticks > 1;  // half of the 2 ticks a call costs
    // One in each of the two cells of length 7, or none.
    EXPECT_EQ(measurement.impossible, possible ? 0u : 2u) << ticks;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellFigures& cell = measurement.cells[i];
      const bool low = cells[i].length == 7;
      EXPECT_EQ(cell.impossible, low && !possible ? 1u : 0u) << ticks;
      EXPECT_EQ(cell.measurements, cell.repetitions.size() + cell.impossible);
      const double lowest = low && possible ? ticks : FakeCost(cells[i].length, cells[i].offset);
      EXPECT_NEAR(Floor(cell.repetitions), lowest, 2.0 / cell.calls)
          << "length " << cells[i].length << ", offset " << cells[i].offset << ", " << ticks;
    }
  }
  // What the probe found, at the fastest clock.
  EXPECT_NEAR(measurement.call_probe_ticks[static_cast<std::size_t>(CallConvention::Stdcall)],
              kFakeProbeTicks, 1e-4);
}

TEST(SweepMeasurement, RefusesByNameARoutineThatMovesTheStackPointer) {
  const SweepRoutine routines[] = {FakeRoutine("Slipper", 1, &FakeLength, &SlippingRun)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{5};
  const std::vector<std::size_t> offsets{0};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  slipping_walks = 0;
  fake = {};
  try {
    MeasureGrid(routines, cells, {3, 10}, FakeInstruments(),
                [](std::size_t, std::size_t, const std::string&) {});
    ADD_FAILURE() << "measured a routine that moves the stack pointer";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("Slipper moved the stack pointer by -8 bytes"),
              std::string::npos)
        << error.what();
  }
}

TEST(SweepMeasurement, GivesAGridCellAndAOneLengthWorkloadTheSameFigure) {
  // The same text measured as a grid cell and as a workload of that one
  // length at offset 0, on the stand-in machine: one figure per call.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{16};
  const std::vector<std::size_t> offsets{0};
  const std::vector<Cell> grid = BuildGrid(routines, first, lengths, offsets);
  const MixFile one_length("16 1 0\n");
  const std::vector<Mix> mixes{ParseMix(one_length.Path(), kLongestLength)};
  const std::vector<std::size_t> footprints{16384};
  const std::vector<Dependence> independent{Dependence::Independent};
  const std::vector<WorkloadCell> workload = BuildWorkloadCells(first, 1, 1, independent);
  const WorkloadLayouts layouts(routines, workload, mixes, footprints);
  const auto floor_of = [](std::span<const CellRunner> runners) {
    fake = {};
    // Enough passes to meet the fastest clock.
    const Measurement measurement = MeasureCells(
        runners, {12, 50}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    return Floor(measurement.cells.front().repetitions);
  };
  const double grid_floor = floor_of(GridRunners(routines, grid));
  const double workload_floor = floor_of(WorkloadRunners(routines, workload, layouts));
  EXPECT_NEAR(grid_floor, FakeCost(16, 0), 1e-3);
  EXPECT_NEAR(workload_floor, grid_floor, 1e-3);
}

}  // namespace

namespace {

// ---- The engine's parts -----------------------------------------------------

// ---- Pairs --------------------------------------------------------------------

// Stand-in runners for pairs: each of a cost per call on top of a loop
// that costs next to nothing, every run slowed by the host's drift of the
// moment, which the add chain does not see; each run, and each chain, is
// logged.
struct PairedStandIn {
  std::vector<std::string> log;
  std::vector<uint32_t> calls;  // of each run of the log's, "chain" 0
  int seconds = 0;
  // The drift: how much slower the whole machine runs, changing from one
  // pair to the next between 30 % and 90 %, and from one floor
  // measurement to the next, never quite free.
  bool drift_both = true;      // on every runner
  bool drift_partner = false;  // on the partners' runners alone
  // This timed run of the routine's partner's is impossible (counted from 0).
  int impossible_partner_at = -1;
  int partner_runs = 0;
  int pair_runs = 0;
  int floor_runs = 0;

  CellRunner Runner(std::string name, double cost, bool partner) {
    const auto run = [this, name, cost, partner](uint32_t calls, Runs runs) {
      const bool drifts = drift_both || (drift_partner && partner);
      const bool pair = runs != Runs::ReferenceAndTimed;
      const int slot = pair ? pair_runs++ / 4 : floor_runs++;
      const double slower = drifts ? 1.3 + 0.3 * (slot % 3) : 1;
      ++seconds;
      log.push_back(runs == Runs::TimedOnly       ? name + " timed"
                    : runs == Runs::ReferenceOnly ? name + " reference"
                                                  : name);
      this->calls.push_back(calls);
      const bool impossible = runs == Runs::TimedOnly && name == "baseline beside it" &&
                              partner_runs++ == impossible_partner_at;
      const double reference = (1000 + 0.01 * calls) * slower;
      const double per_call = impossible ? 0.001 : cost * slower;
      return RunTicks{runs == Runs::TimedOnly ? 0 : std::llround(reference),
                      runs == Runs::ReferenceOnly ? 0 : std::llround(reference + per_call * calls)};
    };
    return {[run](uint32_t calls) { return run(calls, Runs::ReferenceAndTimed); }, 1,
            CallConvention::Stdcall, run};
  }
};
PairedStandIn paired_stand_in;

int64_t SteadyChain(uint32_t rounds) {
  if (rounds != 0) {
    paired_stand_in.log.push_back("chain");
    paired_stand_in.calls.push_back(0);
  }
  return 40 + 75 * int64_t{rounds};
}
CellRunner StandInProbe(CallConvention) {
  return {[](uint32_t calls) {
            return RunTicks{1000 + 5 * int64_t{calls}, 1000 + 7 * int64_t{calls}};
          },
          1};
}

TEST(SweepPairs, TakeEachCellsPairsBackToBackInTurnAndKeepThemBalancedInOrder) {
  const auto measure = [](PairedStandIn& machine) {
    // Cell 0, a routine of 20 ticks a call, beside cell 1, the baseline's
    // of 10; the baseline's cell beside its twin. (The partners' runners'
    // names mark them: only the routine's partner is ever impossible.)
    const std::vector<CellRunner> cells{machine.Runner("routine", 20, false),
                                        machine.Runner("baseline", 10, false)};
    MeasuringPlan plan{8, 1e9, {{8000, 0}, {6000, 0}}, 0, PassOrderSeed(0)};
    plan.partners = {Partner{1, machine.Runner("baseline beside it", 10, true)},
                     Partner{1, machine.Runner("twin", 10, true)}};
    const Instruments instruments{
        &SteadyChain, [&machine] { return static_cast<double>(machine.seconds); }, &StandInProbe};
    return MeasureCells(cells, plan, instruments,
                        [](std::size_t, std::size_t, const std::string&) {});
  };
  PairedStandIn& machine = paired_stand_in;
  machine = {};
  const Measurement drifted = measure(machine);
  // After each measurement of the routine and its chain, an untimed run of
  // its partner, as its cell's measurement runs it, then its pairs: the
  // two reference runs, then the two timed runs back to back with nothing
  // between them, the order alternating from pair to pair, and the side
  // that opens alternating from visit to visit; then a chain.
  std::size_t visits = 0;
  for (std::size_t i = 0; i + 2 < machine.log.size(); ++i) {
    if (machine.log[i] != "routine") continue;
    ASSERT_EQ(machine.log[i + 1], "chain");
    EXPECT_EQ(machine.log[i + 2], "baseline beside it");
    EXPECT_EQ(machine.calls[i + 2], 6000u) << visits;
    std::size_t at = i + 3;
    for (std::size_t pair = 0; pair < kPairsPerVisit; ++pair, at += 4) {
      const bool routine_first = (pair % 2 == 0) == (visits % 2 == 0);
      const std::string first = routine_first ? "routine" : "baseline beside it";
      const std::string second = routine_first ? "baseline beside it" : "routine";
      ASSERT_LT(at + 3, machine.log.size());
      EXPECT_EQ(machine.log[at], first + " reference") << visits << " " << pair;
      EXPECT_EQ(machine.log[at + 1], second + " reference");
      EXPECT_EQ(machine.log[at + 2], first + " timed");
      EXPECT_EQ(machine.log[at + 3], second + " timed");
    }
    EXPECT_EQ(machine.log[at], "chain");
    ++visits;
  }
  // As many visits as give a fork its pairs, then no more: the routine's
  // floor settles long before.
  EXPECT_EQ(visits * kPairsPerVisit, kEnoughPairs);
  // Each pair's run makes a share of a measurement's calls.
  EXPECT_EQ(PairRunCalls(8000, 1), 2000u);
  EXPECT_EQ(PairRunCalls(10, 4), 4u);    // at least one step
  EXPECT_EQ(PairRunCalls(100, 7), 21u);  // in whole steps
  // Whatever the drift, both sides of a pair met it: the fork's centre is
  // the routines' own ratio, 2, and the twin's 1.
  ASSERT_GE(drifted.cells[0].pairs.size(), kEnoughPairs);
  EXPECT_NEAR(ForkCentre(drifted.cells[0].pairs).value_or(0), std::log(2.0), 1e-6);
  EXPECT_NEAR(ForkCentre(drifted.cells[1].pairs).value_or(1), 0, 1e-6);
  // The floors, each measured alone at its moment, carry it: the routine's
  // figures spread with the drift.
  const Summary floors = Summarize([&] {
    std::vector<double> figures;
    for (const Repetition& repetition : drifted.cells[0].repetitions) {
      figures.push_back(repetition.ticks);
    }
    return figures;
  }());
  EXPECT_GT(floors.max / floors.min, 1.4);

  // Drift on the partners' side alone does not cancel.
  machine = {};
  machine.drift_both = false;
  machine.drift_partner = true;
  const Measurement one_sided = measure(machine);
  EXPECT_LT(ForkCentre(one_sided.cells[0].pairs).value_or(0), std::log(2.0 / 1.2));

  // A pair one of whose runs was impossible is not kept, nor the pair of
  // the other order beside it, so that as many of each order stay; the
  // cell's own measurement still counts toward its floor.
  machine = {};
  machine.drift_both = false;
  machine.impossible_partner_at = 3;
  const Measurement refused = measure(machine);
  std::size_t taken = 0;
  for (const std::string& run : machine.log) taken += run == "baseline beside it timed" ? 1 : 0;
  const std::vector<PairRatio>& kept = refused.cells[0].pairs;
  EXPECT_EQ(kept.size() + 2, taken);
  EXPECT_EQ(
      std::count_if(kept.begin(), kept.end(), [](const PairRatio& pair) { return pair.own_first; }),
      static_cast<std::ptrdiff_t>(kept.size() / 2));
  EXPECT_EQ(refused.cells[0].impossible, 0u);
  EXPECT_NEAR(ForkCentre(kept).value_or(0), std::log(2.0), 1e-6);
}

TEST(SweepPairs, MoveEachSideOverItsPlacementsFromVisitToVisit) {
  // Identical code, the routine and the baseline alike, whose cost
  // depends on where it lies: 10, 11, 13 and 12 ticks a call at its four
  // placements (an even number, as a build's are); the routine's fork
  // measures it at placement 2, the baseline's at placement 0. A runner of
  // `name` at every placement, its own runs at `own`.
  PairedStandIn& machine = paired_stand_in;
  const auto placed = [&machine](const std::string& name, std::size_t own,
                                 std::vector<double> costs = {10, 11, 13, 12}) {
    CellRunner runner;
    for (const double cost : costs) {
      const std::string at = name + "@" + std::to_string(runner.placed_parts.size());
      runner.placed_parts.push_back(machine.Runner(at, cost, name != "routine").run_part);
    }
    runner.run_part = runner.placed_parts[own];
    runner.run = CellRunner::BothRuns(runner.run_part);
    runner.placement = own;
    return runner;
  };
  const auto measure = [&] {
    const std::vector<CellRunner> cells{placed("routine", 2), placed("baseline", 0)};
    MeasuringPlan plan{8, 1e9, {{8000, 0}, {6000, 0}}, 0, PassOrderSeed(0)};
    plan.partners = {Partner{1, placed("beside", 0)}, Partner{1, placed("twin", 0)}};
    const Instruments instruments{
        &SteadyChain, [&machine] { return static_cast<double>(machine.seconds); }, &StandInProbe};
    return MeasureCells(cells, plan, instruments,
                        [](std::size_t, std::size_t, const std::string&) {});
  };
  machine = {};
  const Measurement measured = measure();

  // Each visit of the routine's cell: its floor's measurement at its
  // fork's placement, then its pairs with both sides at the visit's
  // placement, the routine run once untimed first where that is another
  // one than its floor's; the placement steps on by one a visit from the
  // routine's fork's, so every four visits meet all four; and each
  // placement's visits are opened by either side.
  std::vector<std::size_t> visited;
  std::map<std::size_t, std::set<bool>> openers;
  for (std::size_t i = 0; i + 1 < machine.log.size(); ++i) {
    if (machine.log[i] != "routine@2" || machine.log[i + 1] != "chain") continue;
    const std::size_t placement = (2 + visited.size()) % 4;
    EXPECT_EQ(PlacementsOfVisit(visited.size(), 2, 4, 0, 4).own, placement);
    EXPECT_EQ(PlacementsOfVisit(visited.size(), 2, 4, 0, 4).partner, placement);
    const std::string own = "routine@" + std::to_string(placement);
    const std::string theirs = "beside@" + std::to_string(placement);
    std::size_t at = i + 2;
    // The partner's untimed run the way the routine was last run: as the
    // partner's cell's measurement where the routine comes from its
    // floor's, as a pair's run where the routine is run once untimed as one.
    if (placement != 2) {
      EXPECT_EQ(machine.log[at], own) << visited.size();
      EXPECT_EQ(machine.calls[at], 2000u) << visited.size();
      ++at;
    }
    EXPECT_EQ(machine.log[at], theirs) << visited.size();
    EXPECT_EQ(machine.calls[at], placement == 2 ? 6000u : 1500u) << visited.size();
    ++at;
    openers[placement].insert(machine.log[at].rfind(own + " ", 0) == 0);
    for (std::size_t run = 0; run < 4 * kPairsPerVisit; ++run, ++at) {
      ASSERT_LT(at, machine.log.size());
      const std::string& name = machine.log[at];
      EXPECT_TRUE(name.rfind(own + " ", 0) == 0 || name.rfind(theirs + " ", 0) == 0)
          << visited.size() << ": " << name;
    }
    EXPECT_EQ(machine.log[at], "chain");
    visited.push_back(placement);
  }
  EXPECT_EQ(visited.size() * kPairsPerVisit, kEnoughPairs);
  for (std::size_t first = 0; first + 4 <= visited.size(); first += 4) {
    EXPECT_EQ(std::set<std::size_t>(visited.begin() + first, visited.begin() + first + 4).size(),
              4u);
  }
  ASSERT_EQ(openers.size(), 4u);
  for (const auto& [placement, sides] : openers) EXPECT_EQ(sides.size(), 2u) << placement;
  EXPECT_EQ(visited.front(), 2u);
  // A side without placements (the system's function) stays where it is;
  // the other steps on from its own fork's placement.
  EXPECT_EQ(PlacementsOfVisit(4, 0, 0, 1, 3).own, 0u);
  EXPECT_EQ(PlacementsOfVisit(4, 0, 0, 1, 3).partner, 2u);
  EXPECT_EQ(PlacementsOfVisit(4, 1, 3, 0, 0).own, 2u);
  EXPECT_EQ(PlacementsOfVisit(4, 1, 3, 0, 0).partner, 0u);
  // Each placement is opened by either side alike: in every two rounds of
  // visits, as often by each, whether the placements are odd or even in
  // number, or none.
  for (const std::size_t count : {0u, 1u, 2u, 3u, 6u}) {
    const std::size_t round = std::max<std::size_t>(count, 1);
    std::map<std::size_t, int> opened;
    for (uint64_t visit = 0; visit < 4 * round; ++visit) {
      const VisitPlacements placed = PlacementsOfVisit(visit, round - 1, count, 0, count);
      opened[placed.own] += placed.own_opens ? 1 : -1;
    }
    for (const auto& [placement, balance] : opened) {
      EXPECT_EQ(balance, 0) << count << " placements, placement " << placement;
    }
  }

  // So the fork's centre is identical code's at matched placements, 1, not
  // its fork's placement's against the baseline's (13 against 10).
  ASSERT_GE(measured.cells[0].pairs.size(), kEnoughPairs);
  EXPECT_NEAR(ForkCentre(measured.cells[0].pairs).value_or(1), 0, 1e-6);
  // Each pair says where its two sides ran: on a machine that does not
  // drift, beside a partner of three placements that costs twice as much,
  // its figures are those placements' costs, and every placement is met
  // alike.
  machine = {};
  machine.drift_both = false;
  constexpr double kCost[] = {10, 11, 13, 12};
  constexpr double kPartnerCost[] = {20, 22, 26};
  std::map<std::size_t, std::size_t> met;
  const std::vector<CellRunner> steady_cells{placed("routine", 2), placed("baseline", 0)};
  MeasuringPlan steady_plan{8, 1e9, {{8000, 0}, {6000, 0}}, 0, PassOrderSeed(0)};
  steady_plan.partners = {Partner{1, placed("beside", 0, {20, 22, 26})},
                          Partner{1, placed("twin", 0)}};
  const Measurement steady = MeasureCells(
      steady_cells, steady_plan,
      Instruments{&SteadyChain, [&machine] { return static_cast<double>(machine.seconds); },
                  &StandInProbe},
      [](std::size_t, std::size_t, const std::string&) {});
  for (const PairRatio& pair : steady.cells[0].pairs) {
    ASSERT_LT(pair.own_placement, 4u);
    ASSERT_EQ(pair.partner_placement, pair.own_placement % 3);
    EXPECT_NEAR(pair.own, kCost[pair.own_placement], 1e-3);
    EXPECT_NEAR(pair.partner, kPartnerCost[pair.partner_placement], 1e-3);
    ++met[pair.own_placement];
  }
  ASSERT_EQ(met.size(), 4u);
  for (const auto& [placement, pairs] : met) EXPECT_EQ(pairs, met.begin()->second) << placement;

  // A routine whose floors are measured at its own address, at none of its
  // placements: its first visit's placement (0) is no placement its floor's
  // runs warmed, so it too is run once untimed before the pairs.
  machine = {};
  CellRunner unplaced = machine.Runner("routine", 12, false);
  unplaced.placed_parts = placed("routine", 0).placed_parts;
  const std::vector<CellRunner> cells{unplaced, placed("baseline", 0)};
  MeasuringPlan plan{8, 1e9, {{8000, 0}, {8000, 0}}, 0, PassOrderSeed(0)};
  plan.partners = {Partner{1, placed("beside", 0)}, Partner{1, placed("twin", 0)}};
  const Instruments instruments{
      &SteadyChain, [&machine] { return static_cast<double>(machine.seconds); }, &StandInProbe};
  MeasureCells(cells, plan, instruments, [](std::size_t, std::size_t, const std::string&) {});
  const auto first_visit = std::find(machine.log.begin(), machine.log.end(), "beside@0");
  ASSERT_NE(first_visit, machine.log.end());
  EXPECT_EQ(*std::prev(first_visit), "routine@0");
}

TEST(SweepPairs, LeaveOutAPairBelowWhatACallOfItsOwnSideCosts) {
  // Figures in chain lengths, at 2 ticks a chain length; the routine's
  // calls cost at least 3 ticks, its partner's (another convention) 1.
  const std::vector<PairRuns> runs{{2.0f, 1.0f, true, 0, 3, 5}, {2.0f, 1.0f, false, 0, 3, 5},
                                   {1.0f, 2.0f, true, 1},       {2.0f, 2.0f, false, 1},
                                   {2.0f, 0.4f, true, 2},       {2.0f, 2.0f, false, 2}};
  const std::vector<PairRatio> kept = NetPairs(runs, 2, 1.5, 0.5);
  ASSERT_EQ(kept.size(), 2u);  // the first block; each other holds a pair below its side's
  EXPECT_EQ(kept[0].own, 4.0f);
  EXPECT_EQ(kept[0].partner, 2.0f);
  EXPECT_TRUE(kept[0].own_first);
  EXPECT_FALSE(kept[1].own_first);
  EXPECT_EQ(kept[1].own_placement, 3u);  // where each side ran, kept with it
  EXPECT_EQ(kept[1].partner_placement, 5u);
}

TEST(SweepMeasurement, ReadsTheProcessorsFamilyAndModelWithTheirExtendedParts) {
  struct Case {
    uint32_t leaf1_eax;
    ProcessorSignature signature;
  };
  const Case cases[] = {
      {0x00B00F21, {26, 2, 1}},   // family 15 + 11: the extended family counts
      {0x00A10F11, {25, 17, 1}},  // and the extended model with it
      {0x00050654, {6, 85, 4}},   // family 6: the extended model counts, the family does not
      {0x00000F29, {15, 2, 9}},   // family 15 with no extension
      {0x0FF10543, {5, 4, 3}},    // family 5: neither extension counts
  };
  for (const Case& test : cases) {
    EXPECT_EQ(DecodeProcessorSignature(test.leaf1_eax), test.signature)
        << std::hex << test.leaf1_eax;
  }
}

TEST(SweepSettling, SettlesThreeQuietMeasurementsAfterTheFloorLastFell) {
  struct Step {
    double lowest_run;  // the floor plus the cleanest reference run so far
    double floor;
    bool confirmed;
    bool settled;  // after this measurement
  };
  // A cell whose reference runs cost 7 throughout.
  const auto at = [](double floor, bool confirmed, bool settled) {
    return Step{floor + 7, floor, confirmed, settled};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first floor is a fall",
       {at(100, false, false), at(100, false, false), at(100, true, false), at(100, true, true)}},
      {"confirmed early, then a fall of more than the band",
       {at(100, true, false), at(100, true, false), at(100, true, false), at(100, true, true),
        at(99, true, false), at(99, true, false), at(99, true, false), at(99, true, true)}},
      {"a fall within the band is quiet",
       {at(100, true, false), at(99.6, true, false), at(99.6, true, false), at(99.6, true, true)}},
      {"falls that creep below the band add up",
       {at(100, true, false), at(99.7, true, false), at(99.4, true, false), at(99.4, true, false),
        at(99.4, true, false), at(99.4, true, true)}},
      {"never settled unconfirmed",
       {at(5, false, false), at(5, false, false), at(5, false, false), at(5, false, false),
        at(5, false, false)}},
      // A cleaner reference run (5 instead of 7) raises the floor without a
      // change of the routine; the run that falls after it is a fall,
      // though the floor stays above the first one.
      {"a fall of the run below a floor that a cleaner reference run raised",
       {{107, 100, true, false},
        {107, 102, true, false},
        {107, 102, true, false},
        {106, 101, true, false},
        {106, 101, true, false},
        {106, 101, true, false},
        {106, 101, true, true}}},
  };
  for (const Case& settling_case : cases) {
    Settling settling;
    for (std::size_t i = 0; i < settling_case.steps.size(); ++i) {
      const Step& step = settling_case.steps[i];
      settling.Measured(step.lowest_run, step.floor, step.confirmed);
      EXPECT_EQ(settling.Settled(), step.settled) << settling_case.what << ", measurement " << i;
    }
  }
}

// Records of one cell, each in a pass of its own: their timed runs, and
// whether they count; their reference runs all 1.
CellRecords RecordsOf(const std::vector<std::pair<float, bool>>& measurements) {
  CellRecords records;
  int64_t pass = 0;
  for (const auto& [timed, counts] : measurements) records.Add({pass++, timed, counts}, 1);
  return records;
}

TEST(SweepCellRecords, KeepAnEvenSampleAndTheLowestThatCount) {
  // 5,000 measurements; one in ten counts; those that do not are the lower
  // ones (as a reading across a clock step can be), and the counting ones
  // found their lowest three at the start of the run.
  std::vector<std::pair<float, bool>> measurements;
  for (int i = 0; i < 5000; ++i) {
    const bool counts = i % 10 == 3;
    const float lowest[] = {50.0f, 50.1f, 50.2f};  // at 3, 13 and 23
    const float timed =
        counts ? (i < 30 ? lowest[i / 10] : 60.0f) : 20.0f + static_cast<float>(i % 13);
    measurements.emplace_back(timed, counts);
  }
  const CellRecords records = RecordsOf(measurements);
  EXPECT_EQ(records.Measured(), 5000u);
  const std::vector<Repetition> kept = records.Repetitions(2);
  EXPECT_GE(kept.size(), kKeptSample);
  EXPECT_LE(kept.size(), 2 * kKeptSample + kConfirmingRepetitions);
  // In the order taken, each half of the run alike.
  EXPECT_TRUE(
      std::is_sorted(kept.begin(), kept.end(),
                     [](const Repetition& a, const Repetition& b) { return a.pass < b.pass; }));
  const auto early = std::count_if(kept.begin(), kept.end(), [](const Repetition& repetition) {
    return repetition.pass < 2500;
  });
  EXPECT_NEAR(static_cast<double>(early) / static_cast<double>(kept.size()), 0.5, 0.02);
  // The floor and its confirmation, as all 5,000 would give them: the
  // counting ones' lowest, 50 less the cleanest reference run, in chains of 2.
  EXPECT_DOUBLE_EQ(Floor(kept), (50.0 - 1) * 2);
  EXPECT_TRUE(IsConfirmed(kept));
}

TEST(SweepCellRecords, SampleRecordsThatAlternateInKindTwoByTwoKeepingBothKindsAlike) {
  // Pairs in either order, one after the other: sampled one by one, every
  // record kept past the first halving is of one order; two by two, half
  // are of each, at every length of run.
  for (const int added : {1000, 1024, 5000, 70001}) {
    EvenSample<int> single;
    EvenSample<int> twos(2);
    for (int i = 0; i < added; ++i) {
      single.Add(i);
      twos.Add(i);
    }
    const auto odd = [](const std::vector<int>& sample) {
      return std::count_if(sample.begin(), sample.end(), [](int i) { return i % 2 == 1; });
    };
    const auto kept = static_cast<std::ptrdiff_t>(twos.Sample().size());
    EXPECT_LE(std::abs(2 * odd(twos.Sample()) - kept), 1) << added;
    EXPECT_LE(twos.Sample().size(), 2 * kKeptSample) << added;
    EXPECT_GE(twos.Sample().size(), std::min<std::size_t>(added, kKeptSample)) << added;
    if (added > static_cast<int>(2 * kKeptSample)) EXPECT_EQ(odd(single.Sample()), 0) << added;
  }
  // A cell's pairs in visits of four, each visit at the next of six
  // placements, its opener as PlacementsOfVisit gives it: sampled in
  // visits alone, past 1,024 pairs only every other visit is kept, three
  // placements of the six; in single rounds of the placements, every
  // placement, but each opened by one side only; in PairSampleBlock's
  // blocks, every placement opened by either side alike.
  const std::size_t block_of_six = PairSampleBlock(6, 6);
  EXPECT_EQ(PairSampleBlock(0, 6), block_of_six);
  EXPECT_EQ(PairSampleBlock(0, 0), 2 * kPairsPerVisit);
  for (const std::size_t block : {kPairsPerVisit, 6 * kPairsPerVisit, block_of_six}) {
    EvenSample<int> pairs(block);
    // Some 20,000 pairs, whole blocks of each size.
    const std::size_t added = 20000 / block_of_six * block_of_six;
    for (std::size_t i = 0; i < added; ++i) {
      const VisitPlacements placed = PlacementsOfVisit(i / kPairsPerVisit, 0, 6, 0, 6);
      pairs.Add(static_cast<int>(2 * placed.own + (placed.own_opens ? 1 : 0)));
    }
    std::map<int, std::ptrdiff_t> kinds;  // placement and opener
    for (const int kind : pairs.Sample()) ++kinds[kind];
    if (block == block_of_six) {
      ASSERT_EQ(kinds.size(), 12u);
      for (const auto& [kind, count] : kinds) EXPECT_EQ(count, kinds.begin()->second) << kind;
    } else {
      EXPECT_LT(kinds.size(), 12u) << block;
    }
    EXPECT_LE(pairs.Sample().size(), 2 * kKeptSample);
    EXPECT_GE(pairs.Sample().size(), kKeptSample - block);
  }
}

TEST(SweepCellRecords, SubtractTheCleanestReferenceRunOfAllMeasurements) {
  struct Measured {
    float timed;
    bool counts;
    float reference;
  };
  struct Case {
    const char* what;
    std::vector<Measured> measured;
    double reference;  // subtracted from every timed run
  };
  const Case cases[] = {
      // A run is set against the faster of its two clocks: one whose clock
      // moved is only ever too long.
      {"those whose clock moved too", {{10, true, 3}, {12, false, 1}, {11, true, 2.5f}}, 1},
      // The one that counts had its reference run disturbed: subtracting
      // it would make every figure negative.
      {"one that counts, disturbed", {{9, true, 17}, {10, false, 0.8f}, {9.5, false, 0.9f}}, 0.8},
  };
  for (const Case& test : cases) {
    CellRecords records;
    int64_t pass = 0;
    for (const Measured& measured : test.measured) {
      records.Add({pass++, measured.timed, measured.counts}, measured.reference);
    }
    EXPECT_FLOAT_EQ(static_cast<float>(records.CleanestReference()),
                    static_cast<float>(test.reference))
        << test.what;
    const std::vector<Repetition> kept = records.Repetitions(2);
    ASSERT_EQ(kept.size(), test.measured.size()) << test.what;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_NEAR(kept[i].ticks, (test.measured[i].timed - test.reference) * 2, 1e-5) << test.what;
      EXPECT_EQ(kept[i].counts, test.measured[i].counts) << test.what;
    }
  }
}

TEST(SweepPassSchedule, MeasuresEveryCellAtFirstThenWhatHasNotSettledAndEndsByTheRules) {
  constexpr std::size_t kCells = 40;
  PassSchedule schedule(kCells, 2, 100);
  std::vector<CellStanding> standings(kCells, CellStanding{0, false});
  // The first passes take every cell once, in orders of their own.
  std::vector<std::size_t> first = schedule.Order();
  std::vector<std::size_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::size_t> all(kCells);
  std::iota(all.begin(), all.end(), std::size_t{0});
  EXPECT_EQ(sorted, all);
  for (CellStanding& cell : standings) cell = {1, true};
  // Settled, but not yet measured the fewest times: every cell again.
  ASSERT_EQ(schedule.EndPass(standings, 10), Ending::Running);
  EXPECT_EQ(schedule.Pass(), 1);
  EXPECT_NE(schedule.Order(), first);
  EXPECT_EQ(schedule.Order().size(), kCells);
  EXPECT_FALSE(schedule.StopsBeforeNextCell(500));  // the fewest passes are whole
  // Measured twice; all but cell 7 settled: cell 7, and about a quarter of
  // the others.
  for (CellStanding& cell : standings) cell = {2, true};
  standings[7].settled = false;
  ASSERT_EQ(schedule.EndPass(standings, 20), Ending::Running);
  const std::vector<std::size_t>& order = schedule.Order();
  EXPECT_NE(std::find(order.begin(), order.end(), 7u), order.end());
  EXPECT_GT(order.size(), 1u);
  EXPECT_LT(order.size(), kCells / 2);
  EXPECT_TRUE(schedule.StopsBeforeNextCell(100));
  EXPECT_FALSE(schedule.StopsBeforeNextCell(99));
  // Every cell settled: the sweep ends, though not before its shortest.
  standings[7].settled = true;
  PassSchedule quick(kCells, 1, 100);
  EXPECT_EQ(quick.EndPass(standings, kShortestSettledSweepSeconds * 0.9), Ending::Running);
  EXPECT_EQ(quick.EndPass(standings, kShortestSettledSweepSeconds), Ending::Settled);
  // A fork of six: its share of the shortest.
  PassSchedule fork(kCells, 1, 100, kShortestSettledSweepSeconds / 6);
  EXPECT_EQ(fork.EndPass(standings, kShortestSettledSweepSeconds / 6 * 0.9), Ending::Running);
  EXPECT_EQ(fork.EndPass(standings, kShortestSettledSweepSeconds / 6), Ending::Settled);
  // Or at the time limit.
  standings[7].settled = false;
  EXPECT_EQ(schedule.EndPass(standings, 99), Ending::Running);
  EXPECT_EQ(schedule.EndPass(standings, 100), Ending::TimeLimit);
  // Each fork of a sweep takes the cells in orders of its own, and fork k
  // of every sweep in the same ones.
  std::set<std::vector<std::size_t>> orders;
  for (int index = 0; index <= 6; ++index) {
    const std::vector<std::size_t> order =
        PassSchedule(kCells, 2, 100, 2, PassOrderSeed(index)).Order();
    EXPECT_EQ(PassSchedule(kCells, 2, 100, 2, PassOrderSeed(index)).Order(), order) << index;
    orders.insert(order);
  }
  EXPECT_EQ(orders.size(), 7u);
}

TEST(SweepClockChains, CalibrateByTheThirdFastestChainConfirmedByThreePasses) {
  // Readings of 40 ticks; chains of 1,000 rounds of 100 adds.
  ClockChains chains(40, 0.003);
  const int64_t passes[][3] = {{75040, 75100, 80000}, {75041, 75060, 76000}, {75300, 75045, 75500}};
  for (const auto& pass : passes) {
    chains.AddPassStartChain(90000);
    for (const int64_t chain : pass) chains.AddMeasurementChain(chain);
    chains.EndPass();
  }
  // The third fastest of all: 75045, less the readings.
  EXPECT_DOUBLE_EQ(chains.ReferenceChainTicks(), 75005);
  const Calibration calibration = chains.Calibrate(1000, 2.5);
  EXPECT_DOUBLE_EQ(calibration.ticks_per_core_cycle, 75005.0 / 100000);
  EXPECT_TRUE(calibration.confirmed);
  EXPECT_DOUBLE_EQ(calibration.ticks_per_ns, 2.5);
  EXPECT_FALSE(calibration.clock_moved);
  // A pass whose fastest chain ran 1 % slower: the clock moved, and the
  // passes' fastest chains do not confirm it.
  ClockChains moved(40, 0.003);
  for (const int64_t fastest : {75040, 75042, 75800}) {
    moved.AddMeasurementChain(fastest);
    moved.AddMeasurementChain(fastest + 10);
    moved.EndPass();
  }
  EXPECT_TRUE(moved.Calibrate(1000, 2.5).clock_moved);
  EXPECT_FALSE(moved.Calibrate(1000, 2.5).confirmed);
}

}  // namespace
