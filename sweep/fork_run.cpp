/*
 * Runs a sweep as several child processes and gathers their reports in fork order. RunForks splits
 * the plan into batches, starts each batch's members through a ForkStarter, waits for them all
 * through the finishers it got back, and turns each outcome into a report or a ForkFailed. The
 * first batch is fork 1 alone, because the cell sizes it reports go into the input of every later
 * fork. Batches run strictly one after another, so time one leaves unused is shared among the
 * rest.
 */
#include "sweep/fork_run.h"

#include <algorithm>
#include <exception>
#include <memory>

ForkStarter ThisProgram() {
  return [](const std::vector<std::string>& arguments, const std::string& input) {
    // A ForkFinisher is a std::function and can be copied; the shared pointer lets its copies
    // refer to one child and keeps that child alive until the last is gone.
    auto child = std::make_shared<ChildProcess>(StartThisProgram(arguments, input));
    return ForkFinisher([child] {
      ForkOutcome outcome;
      try {
        outcome.output = ReadChildOutput(*child);
      } catch (...) {
        // A child whose output could not be read is still waited for, and then the reading error
        // goes on to the caller.
        WaitForChild(*child);
        throw;
      }
      outcome.end = WaitForChild(*child);
      return outcome;
    });
  };
}

namespace {

// The report of fork `index` of `forks` from what it gave; throws
// ForkFailed saying what went wrong.
ForkReport ReportOf(const ForkOutcome& outcome, int index, int forks, std::size_t cells) {
  // The checks run from the least to the most the fork managed: killed, no readable report, a
  // report of failure, a good report with a bad exit code. The order decides which message the
  // user sees.
  const std::string which = "fork " + std::to_string(index) + " of " + std::to_string(forks);
  if (!outcome.end.exited) {
    throw ForkFailed(which + " was ended by " + outcome.end.description, outcome.end);
  }
  ReadFork read;
  try {
    read = ReadForkReport(outcome.output, cells);
  } catch (const std::runtime_error& error) {
    // A nonzero exit code explains a missing report better than the parse error does, so it is
    // told instead.
    if (outcome.end.code != 0) {
      throw ForkFailed(which + " ended with " + outcome.end.description + " and no report",
                       outcome.end);
    }
    // The fork itself exited with 0 here, so an end with code 1 is made up; passing on the real
    // one would make the failure look like success.
    throw ForkFailed(which + " gave a report that cannot be read: " + error.what(),
                     ChildEnd{true, 1, "exit code 1"});
  }
  if (read.failed) {
    throw ForkFailed(which + ": " + read.message,
                     ChildEnd{true, read.exit_code, "exit code " + std::to_string(read.exit_code)});
  }
  if (outcome.end.code != 0) {
    throw ForkFailed(which + " reported, but ended with " + outcome.end.description, outcome.end);
  }
  return std::move(read.report);
}

// Waits for every fork started, whatever becomes of the others, so that
// none is left measuring; the first wait that failed is kept in `failed`.
std::vector<ForkOutcome> FinishAll(const std::vector<ForkFinisher>& running,
                                   std::exception_ptr& failed) {
  // A failed wait adds no outcome, so the result lines up with `running` only while `failed` is
  // null. Callers check that before they index it.
  std::vector<ForkOutcome> outcomes;
  for (const ForkFinisher& finish : running) {
    try {
      outcomes.push_back(finish());
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  return outcomes;
}

}  // namespace

int JobsAtOnce(const ForkPlan& plan) {
  // Zero or negative jobs count as one, which keeps PlanForkBatches moving forward. With 8 jobs
  // and 4 processors the answer is 4; an empty processor list sets no limit.
  const int jobs = std::max(plan.jobs, 1);
  if (plan.processors.empty()) return jobs;
  return std::min(jobs, static_cast<int>(plan.processors.size()));
}

std::vector<ForkBatch> PlanForkBatches(const ForkPlan& plan) {
  std::vector<ForkBatch> batches;
  const int jobs = JobsAtOnce(plan);
  for (int first = 1; first <= plan.forks;) {
    // The last batch takes what remains: 6 forks with 2 jobs give fork 1, forks 2 to 3, 4 to 5,
    // and 6 alone. A lone member keeps an empty list, which means all processors.
    const int members = first == 1 ? 1 : std::min(jobs, plan.forks - first + 1);
    ForkBatch batch{first, std::vector<std::vector<int>>(static_cast<std::size_t>(members))};
    if (members > 1) {
      for (std::size_t i = 0; i < plan.processors.size(); ++i) {
        // Five processors 0 to 4 over two members give 0, 2, 4 and 1, 3. JobsAtOnce allows no more
        // members than listed processors, so none ends up with an empty list, which would let it
        // use all.
        batch.processors[i % static_cast<std::size_t>(members)].push_back(plan.processors[i]);
      }
    }
    batches.push_back(std::move(batch));
    first += members;
  }
  return batches;
}

std::vector<ForkReport> RunForks(const ForkPlan& plan, std::size_t cells, double time_limit_seconds,
                                 const std::function<double()>& seconds,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<Mix>& mixes, const ForkStarter& start,
                                 const std::function<void(const std::string&)>& tell) {
  std::vector<ForkReport> reports;
  ForkInput given{mixes, {}};
  std::string input = WriteForkInput(given);
  const long long parent = CurrentProcessId();
  const std::vector<ForkBatch> batches = PlanForkBatches(plan);
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const ForkBatch& batch = batches[b];
    const auto members = static_cast<int>(batch.processors.size());
    // An equal share of what is left for each batch still to run.
    const double left = std::max(time_limit_seconds - seconds(), 0.0);
    // Members of a batch run at the same time, so each gets the whole share: with 60 seconds left
    // and 3 batches to go, 20 each. Once the limit has passed, the share is 0, but the forks still
    // run.
    const double share = left / static_cast<double>(batches.size() - b);
    std::vector<ForkFinisher> running;
    for (int member = 0; member < members; ++member) {
      const ForkRole role{batch.first + member, plan.forks, share, parent,
                          batch.processors[static_cast<std::size_t>(member)]};
      std::vector<std::string> fork_arguments = arguments;
      fork_arguments.push_back("--fork");
      fork_arguments.push_back(ForkRoleText(role));
      try {
        running.push_back(start(fork_arguments, input));
      } catch (...) {
        // None of the batch started so far is left measuring.
        std::exception_ptr also_failed;
        // A wait that fails here is dropped, because the failed start is the error to tell.
        FinishAll(running, also_failed);
        throw;
      }
    }
    if (members > 1 && tell) {
      tell("forks " + std::to_string(batch.first) + " to " +
           std::to_string(batch.first + members - 1) + " of " + std::to_string(plan.forks) +
           ", side by side");
    }
    // Every fork of the batch is waited for before any failure is told.
    std::exception_ptr failed_wait;
    const std::vector<ForkOutcome> outcomes = FinishAll(running, failed_wait);
    // This must come before the outcomes are indexed by member, since a failed wait leaves them
    // short.
    if (failed_wait) std::rethrow_exception(failed_wait);
    for (int member = 0; member < members; ++member) {
      reports.push_back(ReportOf(outcomes[static_cast<std::size_t>(member)], batch.first + member,
                                 plan.forks, cells));
    }
    if (b == 0) {
      // The first batch has exactly one member, so front() is fork 1's report. The input is
      // written again with its sizes for all later batches.
      given.sizes = reports.front().measurement.sizes;
      input = WriteForkInput(given);
    }
  }
  return reports;
}
