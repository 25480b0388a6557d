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

std::string RunSweep(const SweepOptions& options, const char* executable) {
  const Instruments instruments = MachineInstruments();
  const std::span<const SweepRoutine> routines = SweepRoutines();
  const std::vector<Cell> cells =
      BuildGrid(routines, options.routines, options.lengths, options.offsets);
  if (cells.empty()) throw UsageError("no cell to measure: the routines chosen need offset 0");

  SweepContext context{};
  context.pinned_processor = PinThreadToFreestProcessor();
  context.priority_raised = RaiseProcessPriority();

  ProgressLine progress(StandardErrorIsTerminal());
  progress.Phase("checking results");
  if (const std::optional<WrongResult> wrong = FindWrongResult(routines, cells)) {
    throw std::runtime_error(std::string(routines[wrong->cell.routine].facts.name) + " gave " +
                             std::to_string(wrong->result) + " for a text of length " +
                             std::to_string(wrong->cell.length) + " at offset " +
                             std::to_string(wrong->cell.offset) + "; nothing was measured");
  }

  progress.Phase("sizing");
  const GridMeasurement measurement =
      MeasureGrid(routines, cells, {options.repetitions, options.time_limit_seconds}, instruments,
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
  results.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    results.push_back(
        CellResultOf(routines[cells[i].routine].facts.name, cells[i], measurement.cells[i]));
  }
  SummarizeNoise(results, context);
  WarnWhenNoisy(context);
  return FormatResults(options.format, context, results);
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
