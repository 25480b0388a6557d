// strlen_sweep: the catalogue's routines over many text lengths and start
// offsets (the grid), or on workloads of texts drawn from a mix, each cell
// measured repeatedly, so that its figures repeat from one run to the next.
// Standard output carries the results alone; errors go to standard error,
// and the exit code says how it ended (sweep/basics/exit_codes.h): against
// a baseline as compare does, 1 for a slower cell and 4 when none could be
// judged. "strlen_sweep compare OLD.json NEW.json" compares two sweeps
// instead.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "sweep/basics/exit_codes.h"
#include "sweep/basics/usage_error.h"
#include "sweep/basics/write_error.h"
#include "sweep/command_line.h"
#include "sweep/compare_run.h"
#include "sweep/files/fork_report.h"
#include "sweep/files/results_file.h"
#include "sweep/files/texts_input.h"
#include "sweep/fork_run.h"
#include "sweep/measured/placements.h"
#include "sweep/measured/routine_table.h"
#include "sweep/sweep_run.h"
#include "sweep/telling/tallies.h"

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
    // Each process measures every routine's floors at its own placement of it.
    const std::vector<SweepRoutine> routines =
        PlaceRoutines(SweepRoutines(), options->fork ? options->fork->index : 0);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (options->fork) {
      // A fork ends with the sweep that started it, and its report goes to
      // that sweep, whatever the flags say of the results.
      EndWithParent(options->fork->parent);
      fork = true;
      UseBinaryStandardStreams();
      std::cout << RunSweep(*options, routines, argv[0], arguments).results << std::flush;
      return std::cout ? kExitSuccess : kExitCannotWrite;
    }
    ResultsDestination destination(options->output_path);
    // Every input read and the results' place opened: the mixes derived
    // from texts are written before measuring, and kept whatever becomes
    // of the sweep.
    SaveDerivedMixes(options->mixes, options->texts, options->save_mix_paths);
    const SweepOutput output = RunSweep(*options, routines, argv[0], arguments);
    destination.Deliver(output.results);
    if (!output.against_baseline) return kExitSuccess;
    // Against a baseline, the verdicts end the sweep as they end compare.
    const Outcome outcome = OutcomeOf(*output.against_baseline);
    if (outcome == Outcome::NoneJudged) {
      std::cerr << "strlen_sweep: " << NoneJudgedLine(*output.against_baseline) << "\n";
    }
    return ExitCodeOf(outcome);
  } catch (const ForkFailed& error) {
    std::cerr << "strlen_sweep: " << error.what() << "\n";
    EndAsChildEnded(error.End());
  } catch (const UsageError& error) {
    return Fail(fork, kExitBadInput, error.what());
  } catch (const WriteError& error) {
    return Fail(fork, kExitCannotWrite, error.what());
  } catch (const std::exception& error) {
    return Fail(fork, kExitSlowerOrFailed, error.what());
  }
}
