#include "sweep/sweep_run.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/machine.h"
#include "sweep/judging/judgement.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"
#include "sweep/telling/cell_result.h"
#include "sweep/telling/formats.h"
#include "sweep/telling/progress_line.h"
#include "sweep/telling/sweep_context.h"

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

// Measures the cells of `runners`, then judges and tells them; `result_of(i, figures)` makes the
// result of cell i.
template <class ResultOf>
std::string MeasureAndTell(const SweepOptions& options, std::span<const SweepRoutine> routines,
                           const char* executable, const Instruments& instruments,
                           const ProcessConditions& conditions, std::span<const CellRunner> runners,
                           ProgressLine& progress, ResultOf result_of) {
  progress.Phase("sizing");
  const MeasuringPlan plan{options.repetitions, options.time_limit_seconds};
  const Measurement measurement =
      MeasureCells(runners, plan, instruments,
                   [&](std::size_t done, std::size_t total, const std::string& status) {
                     if (total == 0) {
                       progress.Status(status);
                     } else {
                       progress.Advance(done, total);
                     }
                   });
  std::vector<CellResult> results;
  results.reserve(runners.size());
  SweepNoiseTally tally;
  for (std::size_t i = 0; i < runners.size(); ++i) {
    results.push_back(result_of(i, measurement.cells[i]));
    tally.Add(results.back().judgement, results.back().settled);
  }
  if (options.baseline) {
    CompareWithBaseline(results, routines[*options.baseline].facts.name, options.threshold);
  }
  const SweepNoise noise = tally.Noise();
  WarnWhenNoisy(noise);
  return FormatResults(options.format,
                       DescribeSweep(conditions, plan, measurement, noise, executable), results,
                       options.all_repetitions);
}

std::string RunGrid(const SweepOptions& options, std::span<const SweepRoutine> routines,
                    const char* executable, const Instruments& instruments) {
  const std::vector<Cell> cells =
      BuildGrid(routines, options.routines, options.lengths, options.offsets);
  if (cells.empty()) throw UsageError("no cell to measure: the routines chosen need offset 0");
  const ProcessConditions conditions = HoldProcessSteady();

  ProgressLine progress(StandardErrorIsTerminal());
  progress.Phase("checking results");
  const std::vector<CellRunner> runners = GridRunners(routines, cells);
  RunEveryCellOnce(runners);
  if (const std::optional<WrongResult> wrong = FindWrongResult(routines, cells)) {
    throw std::runtime_error(std::string(routines[wrong->cell.routine].facts.name) + " gave " +
                             std::to_string(wrong->result) + " for a text of length " +
                             std::to_string(wrong->cell.length) + " at offset " +
                             std::to_string(wrong->cell.offset) + "; nothing was measured");
  }
  return MeasureAndTell(options, routines, executable, instruments, conditions, runners, progress,
                        [&](std::size_t i, const CellFigures& figures) {
                          return CellResultOf(routines[cells[i].routine].facts.name, cells[i],
                                              figures);
                        });
}

std::string RunWorkloads(const SweepOptions& options, std::span<const SweepRoutine> routines,
                         const char* executable, const Instruments& instruments) {
  const std::vector<WorkloadCell> cells = BuildWorkloadCells(
      options.routines, options.mixes.size(), options.footprints.size(), options.dependences);
  const ProcessConditions conditions = HoldProcessSteady();

  ProgressLine progress(StandardErrorIsTerminal());
  progress.Phase("laying out the texts");
  const WorkloadLayouts layouts(routines, cells, options.mixes, options.footprints);
  progress.Phase("checking results");
  const std::vector<CellRunner> runners = WorkloadRunners(routines, cells, layouts);
  RunEveryCellOnce(runners);
  if (const std::optional<WorkloadWrongResult> wrong =
          FindWrongWorkloadResult(routines, cells, layouts)) {
    throw std::runtime_error(std::string(routines[wrong->cell.routine].facts.name) + " gave " +
                             std::to_string(wrong->result) + " for a text of length " +
                             std::to_string(wrong->length) + " at offset " +
                             std::to_string(wrong->offset) + " of mix '" +
                             options.mixes[wrong->cell.mix].name + "'; nothing was measured");
  }
  return MeasureAndTell(
      options, routines, executable, instruments, conditions, runners, progress,
      [&](std::size_t i, const CellFigures& figures) {
        const WorkloadCell& cell = cells[i];
        const RoutineFacts& facts = routines[cell.routine].facts;
        return WorkloadCellResultOf(
            facts.name,
            {options.mixes[cell.mix].name, options.footprints[cell.footprint], cell.dependence,
             facts.start_alignment != 1, layouts.For(cell).MeanLength()},
            figures);
      });
}

}  // namespace

std::string RunSweep(const SweepOptions& options, std::span<const SweepRoutine> routines,
                     const char* executable) {
  // The time limit counts from here.
  const Instruments instruments = MachineInstruments();
  return options.mixes.empty() ? RunGrid(options, routines, executable, instruments)
                               : RunWorkloads(options, routines, executable, instruments);
}
