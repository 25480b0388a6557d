#include "sweep/fork_run.h"

#include <algorithm>

ForkStarter ThisProgram() {
  return [](const std::vector<std::string>& arguments, const std::string& input) {
    ChildProcess child = StartThisProgram(arguments, input);
    ForkOutcome outcome;
    try {
      outcome.output = ReadChildOutput(child);
    } catch (...) {
      WaitForChild(child);
      throw;
    }
    outcome.end = WaitForChild(child);
    return outcome;
  };
}

std::vector<ForkReport> RunForks(int forks, std::size_t cells, double time_limit_seconds,
                                 const std::function<double()>& seconds,
                                 const std::vector<std::string>& arguments,
                                 const ForkStarter& start) {
  std::vector<ForkReport> reports;
  std::string sizes;
  for (int index = 1; index <= forks; ++index) {
    const std::string which =
        "fork " + std::to_string(index) + " of " + std::to_string(forks);
    // An equal share of what is left for each fork still to run.
    const double left = std::max(time_limit_seconds - seconds(), 0.0);
    const ForkRole role{index, forks, left / (forks - index + 1), index > 1};
    std::vector<std::string> fork_arguments = arguments;
    fork_arguments.push_back("--fork");
    fork_arguments.push_back(ForkRoleText(role));
    const ForkOutcome outcome = start(fork_arguments, sizes);
    if (!outcome.end.exited) {
      throw ForkFailed(which + " was ended by " + outcome.end.description, outcome.end);
    }
    ReadFork read;
    try {
      read = ReadForkReport(outcome.output, cells);
    } catch (const std::runtime_error& error) {
      if (outcome.end.code != 0) {
        throw ForkFailed(which + " ended with " + outcome.end.description + " and no report",
                         outcome.end);
      }
      throw ForkFailed(which + " gave a report that cannot be read: " + error.what(),
                       ChildEnd{true, 1, "exit code 1"});
    }
    if (read.failed) {
      throw ForkFailed(which + ": " + read.message,
                       ChildEnd{true, read.exit_code,
                                "exit code " + std::to_string(read.exit_code)});
    }
    if (outcome.end.code != 0) {
      throw ForkFailed(which + " reported, but ended with " + outcome.end.description,
                       outcome.end);
    }
    if (index == 1) sizes = WriteCellSizes(read.report.measurement.sizes);
    reports.push_back(std::move(read.report));
  }
  return reports;
}
