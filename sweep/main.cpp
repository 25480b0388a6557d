// strlen_sweep: every routine of the report over many text lengths and
// start offsets, each cell measured repeatedly, so that its figures repeat
// from one run to the next. Standard output carries the results alone;
// errors go to standard error with exit code 2 for bad input and 1 for a
// failed sweep.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "platform/machine.h"
#include "sweep/calibration.h"
#include "sweep/command_line.h"
#include "sweep/floors.h"
#include "sweep/grid.h"
#include "sweep/measurement.h"
#include "sweep/progress_line.h"
#include "sweep/results.h"
#include "sweep/results_file.h"
#include "sweep/routine_table.h"
#include "sweep/walk_timer.h"
#include "sweep/workload.h"

namespace {

// Local time as ISO 8601 with the offset from UTC: 2026-12-22T06:04:16+00:00.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  std::tm utc = *std::gmtime(&now);
  // mktime reads both as local time, so they differ by the offset.
  utc.tm_isdst = local.tm_isdst;
  const auto offset_minutes =
      static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)) / 60);
  char date[40];
  const std::size_t size = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(date + size, sizeof date - size, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+',
                std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
  return date;
}

// The one line on standard error when the figures may not repeat.
void WarnWhenNoisy(const SweepContext& context) {
  if (context.noisy_measurements <= kNoisyShareForWarning && context.unconfirmed_cells == 0) return;
  std::fprintf(stderr,
               "strlen_sweep: warning: %zu of %zu cells unconfirmed, %.0f %% of the measurements "
               "more than %.0f %% above their cell's floor: the figures may not repeat; a quieter "
               "machine or a longer --time-limit helps\n",
               context.unconfirmed_cells, context.cells, context.noisy_measurements * 100,
               kNoisyExcess * 100);
}

// The conditions every sweep sets itself and reports.
SweepContext StartContext() {
  SweepContext context{};
  context.pinned_processor = PinThreadToFreestProcessor();
  context.priority_raised = RaiseProcessPriority();
  return context;
}

// Measures the cells, then fills in the context and the results.
template <class ResultOf>
std::string MeasureAndFormat(const SweepOptions& options, const char* executable,
                             SweepContext context, std::span<const CellRunner> runners,
                             const Instruments& instruments, ProgressLine& progress,
                             ResultOf result_of) {
  progress.Phase("sizing");
  const GridMeasurement measurement =
      MeasureCells(runners, {options.repetitions, options.time_limit_seconds}, instruments,
                   [&](std::size_t done, std::size_t total, const std::string& status) {
                     if (total == 0) {
                       progress.Status(status);
                     } else {
                       progress.Advance(done, total);
                     }
                   });
  context.date = LocalDate();
  context.host_name = HostName();
  context.executable = executable;
  context.system = SystemName();
  context.processor = ProcessorName();
  context.processors = std::thread::hardware_concurrency();
  context.repetitions = options.repetitions;
  context.time_limit_seconds = options.time_limit_seconds;
  context.calibration = measurement.calibration;
  context.passes = measurement.passes;
  context.seconds = measurement.seconds;
  std::vector<CellResult> results;
  results.reserve(runners.size());
  for (std::size_t i = 0; i < runners.size(); ++i) {
    results.push_back(result_of(i, measurement.cells[i]));
  }
  SummarizeNoise(results, context);
  WarnWhenNoisy(context);
  return FormatResults(options.format, context, results);
}

std::string RunGrid(const SweepOptions& options, const char* executable,
                    const Instruments& instruments) {
  const std::span<const SweepRoutine> routines = SweepRoutines();
  const std::vector<Cell> cells =
      BuildGrid(routines, options.routines, options.lengths, options.offsets);
  if (cells.empty()) throw UsageError("no cell to measure: the routines chosen need offset 0");
  const SweepContext context = StartContext();

  ProgressLine progress(StandardErrorIsTerminal());
  progress.Phase("checking results");
  if (const std::optional<WrongResult> wrong = FindWrongResult(routines, cells)) {
    throw std::runtime_error(std::string(routines[wrong->cell.routine].facts.name) + " gave " +
                             std::to_string(wrong->result) + " for a text of length " +
                             std::to_string(wrong->cell.length) + " at offset " +
                             std::to_string(wrong->cell.offset) + "; nothing was measured");
  }
  return MeasureAndFormat(options, executable, context, GridRunners(routines, cells), instruments,
                          progress, [&](std::size_t i, const CellFigures& figures) {
                            return CellResultOf(routines[cells[i].routine].facts.name, cells[i],
                                                figures);
                          });
}

std::string RunWorkloads(const SweepOptions& options, const char* executable,
                         const Instruments& instruments) {
  const std::span<const SweepRoutine> routines = SweepRoutines();
  const std::vector<WorkloadCell> cells = BuildWorkloadCells(
      options.routines, options.mixes.size(), options.footprints.size(), options.dependences);
  const SweepContext context = StartContext();

  ProgressLine progress(StandardErrorIsTerminal());
  progress.Phase("laying out the texts");
  const WorkloadLayouts layouts(routines, cells, options.mixes, options.footprints);
  progress.Phase("checking results");
  if (const std::optional<WorkloadWrongResult> wrong =
          FindWrongWorkloadResult(routines, cells, layouts)) {
    throw std::runtime_error(std::string(routines[wrong->cell.routine].facts.name) + " gave " +
                             std::to_string(wrong->result) + " for a text of length " +
                             std::to_string(wrong->length) + " at offset " +
                             std::to_string(wrong->offset) + " of mix '" +
                             options.mixes[wrong->cell.mix].name + "'; nothing was measured");
  }
  std::vector<CellRunner> runners;
  runners.reserve(cells.size());
  for (const WorkloadCell& cell : cells) {
    const SweepRoutine& routine = routines[cell.routine];
    const std::vector<const char*>& sequence = layouts.For(cell).Sequence();
    const bool chained = cell.dependence == Dependence::Chained;
    runners.push_back({[&routine, &sequence, chained](uint32_t calls) {
                         SetWalkSequence(sequence.data(), sequence.data() + sequence.size());
                         return routine.walk_ticks(calls, chained);
                       },
                       static_cast<uint32_t>(sequence.size())});
  }
  return MeasureAndFormat(
      options, executable, context, runners, instruments, progress,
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

std::string RunSweep(const SweepOptions& options, const char* executable) {
  const Instruments instruments = MachineInstruments();
  return options.mixes.empty() ? RunGrid(options, executable, instruments)
                               : RunWorkloads(options, executable, instruments);
}

}  // namespace

int main(int argc, char** argv) {
  RestartWithFixedLayout(argv);
  try {
    const std::optional<SweepOptions> options =
        ParseCommandLine(argc, argv, SweepRoutines(), std::cout);
    if (!options) return 0;
    ResultsDestination destination(options->output_path);
    destination.Deliver(RunSweep(*options, argv[0]));
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    return 1;
  }
}
