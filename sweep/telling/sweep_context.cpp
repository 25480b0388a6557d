/*
 * Merges what a sweep's forks measured with a description of the machine into one SweepContext.
 * ForkRunOf condenses a fork's conditions and measurement into a ForkRun; DescribeSweep takes
 * those runs, adds up their counts and settles on one clock for all the figures.
 */
#include "sweep/telling/sweep_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/machine.h"

namespace {

// Local time as ISO 8601 with the offset from UTC: 2026-12-22T06:04:16+00:00.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  // Copied at once, as localtime and gmtime may return the same static buffer.
  std::tm local = *std::localtime(&now);
  std::tm utc = *std::gmtime(&now);
  // mktime reads both as local time, so they differ by the offset.
  utc.tm_isdst = local.tm_isdst;
  // With 08:00 local and 06:00 UTC the difference is 7200 s, so 120 minutes, written +02:00.
  const auto offset_minutes =
      static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)) / 60);
  char date[40];
  const std::size_t size = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign is written apart, so hours and minutes come from the absolute value: -90 gives
  // -01:30.
  std::snprintf(date + size, sizeof date - size, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+',
                std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
  return date;
}

}  // namespace

ForkRun ForkRunOf(const ProcessConditions& conditions, const Measurement& measurement) {
  return {conditions.pinned_processor, conditions.priority_raised, measurement.calibration,
          measurement.passes,          measurement.seconds,        measurement.ended_settled,
          measurement.impossible};
}

// `forks` must hold at least one run, as front() is read unchecked.
SweepContext DescribeSweep(std::vector<ForkRun> forks, int jobs, int repetitions,
                           double time_limit_seconds, double seconds,
                           const std::array<double, 3>& call_probe_ticks, const SweepNoise& noise,
                           std::string executable) {
  SweepContext context{};
  context.date = LocalDate();
  context.host_name = HostName();
  context.executable = std::move(executable);
  context.system = SystemName();
  context.processor = ProcessorName();
  context.processors = std::thread::hardware_concurrency();
  context.repetitions = repetitions;
  context.time_limit_seconds = time_limit_seconds;
  context.seconds = seconds;
  context.call_probe_ticks = call_probe_ticks;
  context.noise = noise;
  // The fastest clock of the forks is the sweep's; its figures are given
  // at it.
  const ForkRun* fastest = &forks.front();
  std::vector<double> rates;
  // Both flags start true, so that one fork without them turns the whole sweep's false.
  context.priority_raised = true;
  context.ended_settled = true;
  for (const ForkRun& fork : forks) {
    // Fewer ticks per core cycle mean a faster core clock; a tie keeps the earlier fork.
    if (fork.calibration.ticks_per_core_cycle < fastest->calibration.ticks_per_core_cycle) {
      fastest = &fork;
    }
    rates.push_back(fork.calibration.ticks_per_ns);
    context.passes += fork.passes;
    context.impossible_measurements += fork.impossible_measurements;
    context.priority_raised = context.priority_raised && fork.priority_raised;
    context.ended_settled = context.ended_settled && fork.ended_settled;
  }
  context.pinned_processor = forks.front().pinned_processor;
  context.calibration = fastest->calibration;
  std::sort(rates.begin(), rates.end());
  // The median rate, or the upper of the middle two: of four forks, rates[2].
  context.calibration.ticks_per_ns = rates[rates.size() / 2];
  // A second pass, because the comparison needs the fastest clock of all the forks.
  for (const ForkRun& fork : forks) {
    context.calibration.clock_moved =
        context.calibration.clock_moved || fork.calibration.clock_moved ||
        fork.calibration.ticks_per_core_cycle >
            fastest->calibration.ticks_per_core_cycle * (1 + kSteadyClockBand);
  }
  // Moved only now, since the loops above still read `forks`.
  context.forks = std::move(forks);
  context.jobs = jobs;
  return context;
}
