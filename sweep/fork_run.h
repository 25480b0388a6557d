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
#include "sweep/files/fork_report.h"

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

// Starts the program as a fork with `arguments` after its name and
// `input` on its standard input, and returns how to wait for what it gives;
// the machine's starts the program again (StartThisProgram), the tests
// stand in for it.
using ForkFinisher = std::function<ForkOutcome()>;
using ForkStarter = std::function<ForkFinisher(const std::vector<std::string>& arguments,
                                               const std::string& input)>;

// The machine's: this program, started again.
ForkStarter ThisProgram();

// How a sweep's forks run: how many, and how many side by side after the
// first (which sizes the cells, alone), each batch's forks pinned to
// processors of their own out of `processors` (all the sweep may use).
struct ForkPlan {
  int forks;
  int jobs;
  std::vector<int> processors;
};

// How many forks of `plan` run side by side after the first: its jobs, but
// no more than there are processors to give each its own.
int JobsAtOnce(const ForkPlan& plan);

// The forks that run together, started one after another and waited for
// together: from fork `first` (from 1), each member with the processors it
// may pin itself to (none named: all).
struct ForkBatch {
  int first;
  std::vector<std::vector<int>> processors;  // one entry per member
};

// The batches of `plan`, in the order they run: the first fork alone (it
// sizes the cells), then the others JobsAtOnce at a time, the processors of
// a batch of several dealt out in turn, each fork its own.
std::vector<ForkBatch> PlanForkBatches(const ForkPlan& plan);

// Runs the forks of a sweep of `cells` cells, each with `arguments` (the
// sweep's own flags) and --fork telling it which it is, its share of what
// is left of `time_limit_seconds` (measured on `seconds`, from the
// sweep's start) and this process as its parent, and `mixes` (the mixes
// the sweep read) on its standard input: one after another, or after the
// first in batches of `plan.jobs` side by side, each fork of a batch given
// a share of the processors; the first sizes the cells, the others are
// given its sizes.
// Returns their reports, in order. Throws ForkFailed for the first fork,
// in order, that crashed, was killed, failed (its own message and exit
// code) or gave a report that cannot be read. While a batch of several
// runs, `tell` is told which ("forks 2 to 6 of 6, side by side"): their
// own progress lines would run into each other.
std::vector<ForkReport> RunForks(const ForkPlan& plan, std::size_t cells, double time_limit_seconds,
                                 const std::function<double()>& seconds,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<Mix>& mixes, const ForkStarter& start,
                                 const std::function<void(const std::string&)>& tell = {});
