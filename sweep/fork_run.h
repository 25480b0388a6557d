// A sweep run as several processes of the program, one after another: the
// parent starts each fork with the sweep's own flags and its share of the
// time, reads its report, and stops at the first that fails, saying which
// and how.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "sweep/command_line.h"
#include "sweep/telling/fork_report.h"

// A fork that failed: what to say, and how the parent ends, as the fork
// did (its exit code, or on POSIX the signal that ended it).
class ForkFailed : public std::runtime_error {
 public:
  ForkFailed(const std::string& message, ChildEnd end)
      : std::runtime_error(message), end_(std::move(end)) {}
  const ChildEnd& End() const { return end_; }

 private:
  ChildEnd end_;
};

// What a fork gave: its standard output whole, and how it ended.
struct ForkOutcome {
  std::string output;
  ChildEnd end;
};

// Runs the program as a fork with `arguments` after its name and `input`
// on its standard input; the machine's starts the program again
// (StartThisProgram), the tests stand in for it.
using ForkStarter =
    std::function<ForkOutcome(const std::vector<std::string>& arguments, const std::string& input)>;

// The machine's: this program, started again.
ForkStarter ThisProgram();

// Runs `forks` forks of a sweep of `cells` cells one after another, each
// with `arguments` (the sweep's own flags) and --fork telling it which it
// is and its share of what is left of `time_limit_seconds` (measured on
// `seconds`, from the sweep's start); the first fork sizes the cells, the
// others are given its sizes. Returns their reports, in order. Throws
// ForkFailed for the first fork that crashed, was killed, failed (its own
// message and exit code) or gave a report that cannot be read.
std::vector<ForkReport> RunForks(int forks, std::size_t cells, double time_limit_seconds,
                                 const std::function<double()>& seconds,
                                 const std::vector<std::string>& arguments,
                                 const ForkStarter& start);
