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
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "sweep/basics/usage_error.h"
#include "sweep/basics/write_error.h"
#include "sweep/command_line.h"
#include "sweep/compare_run.h"
#include "sweep/fork_run.h"
#include "sweep/measured/routine_table.h"
#include "sweep/sweep_run.h"
#include "sweep/telling/fork_report.h"
#include "sweep/telling/results_file.h"
#include "sweep/telling/texts_input.h"

namespace {

// Says what went wrong: on standard error, or, in a fork, in its report to
// the sweep that started it, which says it on its behalf. Returns
// `exit_code`.
int Fail(bool fork, int exit_code, const char* message) {
  if (fork) {
    std::cout << WriteForkFailure(exit_code, message) << std::flush;
  } else {
    std::cerr << "strlen_sweep: " << message << "\n";
  }
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  const bool compare = argc > 1 && std::string_view(argv[1]) == "compare";
  if (!compare) RestartWithFixedLayout(argv);
  bool fork = false;
  try {
    if (compare) return RunCompare(argc - 1, argv + 1, std::cout);
    const std::optional<SweepOptions> options =
        ParseCommandLine(argc, argv, SweepRoutines(), std::cout);
    if (!options) return 0;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (options->fork) {
      // A fork's report goes to the sweep that started it, whatever the
      // flags say of the results.
      fork = true;
      UseBinaryStandardStreams();
      const std::string report = RunSweep(*options, SweepRoutines(), argv[0], arguments);
      std::cout << report << std::flush;
      return std::cout ? 0 : 3;
    }
    ResultsDestination destination(options->output_path);
    // Every input read and the results' place opened: the mixes derived
    // from texts are written before measuring, and kept whatever becomes
    // of the sweep.
    SaveDerivedMixes(options->mixes, options->texts, options->save_mix_paths);
    destination.Deliver(RunSweep(*options, SweepRoutines(), argv[0], arguments));
    return 0;
  } catch (const ForkFailed& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    EndAsChildEnded(error.End());
  } catch (const UsageError& error) {
    return Fail(fork, 2, error.what());
  } catch (const WriteError& error) {
    return Fail(fork, 3, error.what());
  } catch (const std::exception& error) {
    return Fail(fork, 1, error.what());
  }
}
