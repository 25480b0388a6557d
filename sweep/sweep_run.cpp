#include "sweep/sweep_run.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/machine.h"
#include "sweep/files/fork_report.h"
#include "sweep/files/formats.h"
#include "sweep/fork_run.h"
#include "sweep/judging/judgement.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/placements.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"
#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"
#include "sweep/telling/progress_line.h"

namespace {

// The one line on standard error when the figures may not repeat.
void WarnWhenNoisy(const SweepNoise& noise) {
  if (!MayNotRepeat(noise)) return;
  std::fprintf(stderr,
               "strlen_sweep: warning: %zu of %zu cells unconfirmed, %zu still finding lower "
               "floors when the time ran out: their figures may not repeat; a quieter machine or "
               "a longer --time-limit helps\n",
               noise.unconfirmed_cells, noise.cells, noise.unsettled_cells);
}

// How a process measures a run's cells: their runners, and with a
// baseline each cell's partner (the baseline's cell of its texts, with a
// runner of its own).
struct CellMeasuring {
  std::vector<CellRunner> runners;
  std::vector<std::optional<Partner>> partners;
};

// A run's cells, whatever they measure: how many, each one's result from
// its figures in every fork, and, in a process that measures, how it
// measures them, made once every cell's routine has given the right length
// on every text of the cell.
struct RunCells {
  std::size_t count = 0;
  std::function<CellResult(std::size_t cell, std::span<const ForkFigures> forks)> result_of;
  std::function<CellMeasuring(ProgressLine& progress)> checked_runners;
};

// A routine's name, and the placement a result came from where it was
// not the one the routine is measured at.
std::string RoutineAt(const SweepRoutine& routine, std::optional<std::size_t> placement) {
  std::string name(routine.facts.name);
  if (placement) name += " at its placement " + std::to_string(*placement);
  return name;
}

// Each cell's partner from the baseline's cells of its texts
// (`baseline_cells`), its runner made by `runner_of` for the partner's cell.
std::vector<std::optional<Partner>> PartnersOf(
    const std::vector<std::optional<std::size_t>>& baseline_cells,
    const std::function<CellRunner(std::size_t cell)>& runner_of) {
  std::vector<std::optional<Partner>> partners(baseline_cells.size());
  for (std::size_t i = 0; i < baseline_cells.size(); ++i) {
    if (baseline_cells[i]) partners[i] = Partner{*baseline_cells[i], runner_of(*baseline_cells[i])};
  }
  return partners;
}

RunCells GridCells(const SweepOptions& options, std::span<const SweepRoutine> routines) {
  auto cells = std::make_shared<const std::vector<Cell>>(
      BuildGrid(routines, options.routines, options.lengths, options.offsets));
  if (cells->empty()) throw UsageError("no cell to measure: the routines chosen need offset 0");
  RunCells run;
  run.count = cells->size();
  run.result_of = [cells, routines](std::size_t i, std::span<const ForkFigures> forks) {
    const SweepRoutine& routine = routines[(*cells)[i].routine];
    return CellResultOf(routine.facts.name, (*cells)[i], forks,
                        PlacementsOfForks(routine, forks.size()));
  };
  const std::optional<std::size_t> baseline = options.baseline;
  run.checked_runners = [cells, routines, baseline](ProgressLine& progress) {
    progress.Phase("checking results");
    CellMeasuring measuring{GridRunners(routines, *cells), {}};
    RunEveryCellOnce(measuring.runners);
    if (const std::optional<WrongResult> wrong = FindWrongResult(routines, *cells)) {
      throw std::runtime_error(RoutineAt(routines[wrong->cell.routine], wrong->placement) +
                               " gave " + std::to_string(wrong->result) + " for a text of length " +
                               std::to_string(wrong->cell.length) + " at offset " +
                               std::to_string(wrong->cell.offset) + "; nothing was measured");
    }
    if (baseline) {
      measuring.partners = PartnersOf(BaselineCells(*cells, *baseline), [&](std::size_t cell) {
        return GridRunners(routines, std::span<const Cell>(&(*cells)[cell], 1)).front();
      });
    }
    return measuring;
  };
  return run;
}

RunCells WorkloadCells(const SweepOptions& options, std::span<const SweepRoutine> routines) {
  auto cells = std::make_shared<const std::vector<WorkloadCell>>(BuildWorkloadCells(
      options.routines, options.mixes.size(), options.footprints.size(), options.dependences));
  auto layouts = std::make_shared<const WorkloadLayouts>(
      routines, *cells, options.mixes, options.footprints,
      options.baseline ? kWalksOfAPairedCell : 1);
  RunCells run;
  run.count = cells->size();
  run.result_of = [cells, layouts, routines, &options](std::size_t i,
                                                       std::span<const ForkFigures> forks) {
    const WorkloadCell& cell = (*cells)[i];
    const RoutineFacts& facts = routines[cell.routine].facts;
    return WorkloadCellResultOf(
        facts.name,
        {options.mixes[cell.mix].name, options.footprints[cell.footprint], cell.dependence,
         facts.start_alignment != 1, layouts->For(cell).MeanLength()},
        forks, PlacementsOfForks(routines[cell.routine], forks.size()));
  };
  run.checked_runners = [cells, layouts, routines, &options](ProgressLine& progress) {
    progress.Phase("checking results");
    CellMeasuring measuring{WorkloadRunners(routines, *cells, *layouts), {}};
    RunEveryCellOnce(measuring.runners);
    if (const std::optional<WorkloadWrongResult> wrong =
            FindWrongWorkloadResult(routines, *cells, *layouts)) {
      throw std::runtime_error(RoutineAt(routines[wrong->cell.routine], wrong->placement) +
                               " gave " + std::to_string(wrong->result) + " for a text of length " +
                               std::to_string(wrong->length) + " at offset " +
                               std::to_string(wrong->offset) + " of mix '" +
                               options.mixes[wrong->cell.mix].name + "'; nothing was measured");
    }
    if (options.baseline) {
      measuring.partners = WorkloadPartners(routines, *cells, *layouts, *options.baseline);
    }
    return measuring;
  };
  return run;
}

// Measures the cells in this process, held steady, at least `fewest` times
// each, with the sizes given or sized here.
ForkReport MeasureHere(const SweepOptions& options, const RunCells& cells, int fewest,
                       std::vector<CellSize> sizes, const Instruments& instruments,
                       const std::string& prefix) {
  ForkReport report;
  // A fork given processors of its own runs beside others: it draws no
  // progress line, whose lines would run into theirs.
  const bool beside_others = options.fork && !options.fork->processors.empty();
  report.conditions =
      HoldProcessSteady(options.fork ? options.fork->processors : std::vector<int>{});
  ProgressLine progress(StandardErrorIsTerminal() && !beside_others, prefix);
  CellMeasuring measuring = cells.checked_runners(progress);
  progress.Phase("sizing");
  // The shortest a settled sweep takes, shared among its forks.
  const double shortest = kShortestSettledSweepSeconds / (options.fork ? options.fork->count : 1);
  const MeasuringPlan plan{fewest,
                           options.time_limit_seconds,
                           std::move(sizes),
                           shortest,
                           PassOrderSeed(options.fork ? options.fork->index : 0),
                           std::move(measuring.partners)};
  report.measurement =
      MeasureCells(measuring.runners, plan, instruments,
                   [&](std::size_t done, std::size_t total, const std::string& status) {
                     if (total == 0) {
                       progress.Status(status);
                     } else {
                       progress.Advance(done, total);
                     }
                   });
  return report;
}

// The fewest measurements of each cell in each of `forks` forks: an equal
// share of `repetitions`, and in a sweep of several no fewer than confirm a
// floor.
int FewestPerFork(int repetitions, int forks) {
  if (forks == 1) return repetitions;
  return std::max(static_cast<int>(kConfirmingRepetitions), (repetitions + forks - 1) / forks);
}

// The results of the forks' reports, judged together, in the format asked
// for.
// `jobs`: how many forks ran side by side after the first.
SweepOutput Tell(const SweepOptions& options, std::span<const SweepRoutine> routines,
                 const char* executable, const RunCells& cells,
                 const std::vector<ForkReport>& reports, int jobs, double seconds) {
  std::vector<ForkRun> runs;
  for (const ForkReport& report : reports) {
    runs.push_back(ForkRunOf(report.conditions, report.measurement));
  }
  // Every figure at the fastest clock of the forks.
  const std::vector<double> scales = ForkScales(runs);
  std::vector<CellResult> results;
  results.reserve(cells.count);
  SweepNoiseTally tally;
  std::vector<ForkFigures> forks(reports.size());
  for (std::size_t i = 0; i < cells.count; ++i) {
    for (std::size_t fork = 0; fork < reports.size(); ++fork) {
      const Measurement& measurement = reports[fork].measurement;
      forks[fork] = {&measurement.cells[i], scales[fork]};
    }
    results.push_back(cells.result_of(i, forks));
    tally.Add(results.back().judgement, results.back().settled);
  }
  SweepOutput output;
  if (options.baseline) {
    CompareWithBaseline(results, routines[*options.baseline].facts.name, options.threshold);
    output.against_baseline.emplace();
    for (const CellResult& cell : results) {
      if (cell.versus_baseline) output.against_baseline->Add(cell.versus_baseline->change);
    }
  }
  const SweepNoise noise = tally.Noise();
  WarnWhenNoisy(noise);
  SweepContext context = DescribeSweep(std::move(runs), jobs, options.repetitions,
                                       options.time_limit_seconds, seconds, noise, executable);
  if (options.baseline) context.threshold = options.threshold;
  context.details = options.details;
  context.texts = options.texts;
  output.results = FormatResults(options.format, context, results, options.all_repetitions);
  return output;
}

// A fork's options: its command line's, with the mixes its parent read.
// Throws std::runtime_error when the input is not what the command line
// says.
SweepOptions WithForkInput(SweepOptions options, ForkInput& input) {
  if (input.mixes.size() != options.fork_mixes) {
    throw std::runtime_error("a fork's input holds " + std::to_string(input.mixes.size()) +
                             " mixes where its command line names " +
                             std::to_string(options.fork_mixes));
  }
  options.mixes = std::move(input.mixes);
  for (const Mix& mix : options.mixes) {
    for (const std::size_t footprint : options.footprints) CheckFootprint(mix, footprint);
  }
  return options;
}

// Measures this fork's share of the sweep, with the inputs on its standard
// input, and returns its report.
std::string RunFork(const SweepOptions& given, std::span<const SweepRoutine> routines,
                    const Instruments& instruments) {
  const std::string text{std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>()};
  ForkInput input = ReadForkInput(text);
  const SweepOptions options = WithForkInput(given, input);
  const RunCells cells =
      options.mixes.empty() ? GridCells(options, routines) : WorkloadCells(options, routines);
  if (!input.sizes.empty() && input.sizes.size() != cells.count) {
    throw std::runtime_error("a fork's input sizes " + std::to_string(input.sizes.size()) +
                             " cells where the sweep has " + std::to_string(cells.count));
  }
  const ForkRole& role = *options.fork;
  return WriteForkReport(MeasureHere(
      options, cells, FewestPerFork(options.repetitions, role.count), std::move(input.sizes),
      instruments,
      "fork " + std::to_string(role.index) + " of " + std::to_string(role.count) + ": "));
}

}  // namespace

SweepOutput RunSweep(const SweepOptions& options, std::span<const SweepRoutine> routines,
                     const char* executable, const std::vector<std::string>& arguments) {
  // The time limit counts from here.
  const Instruments instruments = MachineInstruments();
  if (options.fork) return {RunFork(options, routines, instruments), std::nullopt};
  const RunCells cells =
      options.mixes.empty() ? GridCells(options, routines) : WorkloadCells(options, routines);
  std::vector<ForkReport> reports;
  int jobs = 1;
  if (options.forks == 1) {
    reports.push_back(MeasureHere(options, cells, options.repetitions, {}, instruments, ""));
  } else {
    ProgressLine progress(StandardErrorIsTerminal());
    const ForkPlan plan{options.forks, options.jobs, AllowedProcessors()};
    jobs = JobsAtOnce(plan);
    reports = RunForks(plan, cells.count, options.time_limit_seconds, instruments.seconds,
                       arguments, options.mixes, ThisProgram(),
                       [&](const std::string& batch) { progress.Phase(batch); });
  }
  return Tell(options, routines, executable, cells, reports, jobs, instruments.seconds());
}
