// strlen_sweep: the catalogue's routines over many text lengths and start
// offsets (the grid), or on workloads of texts drawn from a mix, each cell
// measured repeatedly, so that its figures repeat from one run to the next.
// Standard output carries the results alone; errors go to standard error
// with exit code 2 for bad input, 3 for results that could not be written
// and 1 for a failed sweep. "strlen_sweep compare OLD.json NEW.json"
// compares two sweeps instead.
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

#include "platform/machine.h"
#include "sweep/basics/usage_error.h"
#include "sweep/basics/write_error.h"
#include "sweep/command_line.h"
#include "sweep/compare_run.h"
#include "sweep/measured/routine_table.h"
#include "sweep/sweep_run.h"
#include "sweep/telling/results_file.h"

int main(int argc, char** argv) {
  const bool compare = argc > 1 && std::string_view(argv[1]) == "compare";
  if (!compare) RestartWithFixedLayout(argv);
  try {
    if (compare) return RunCompare(argc - 1, argv + 1, std::cout);
    const std::optional<SweepOptions> options =
        ParseCommandLine(argc, argv, SweepRoutines(), std::cout);
    if (!options) return 0;
    ResultsDestination destination(options->output_path);
    destination.Deliver(RunSweep(*options, SweepRoutines(), argv[0]));
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    return 2;
  } catch (const WriteError& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    return 3;
  } catch (const std::exception& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    return 1;
  }
}
