/*
 * Condenses the runs of a sweep's forks into one description of the machine and the conditions.
 * Each fork's process conditions and measurement are first packed into a ForkRun; DescribeSweep
 * then takes all of them and reduces them to single figures. The fork with the fewest ticks per
 * core cycle sets the common clock, and ForkScales gives the factor that brings each other fork's
 * ticks to it. At least one fork is needed, since the first is read unconditionally.
 */
#include "sweep/results/sweep_context.h"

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
  // Copied out at once, because localtime and gmtime may return the same static object.
  std::tm local = *std::localtime(&now);
  std::tm utc = *std::gmtime(&now);
  // mktime reads both as local time, so they differ by the offset.
  utc.tm_isdst = local.tm_isdst;
  const auto offset_minutes =
      static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)) / 60);
  char date[40];
  const std::size_t size = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign is printed apart from the digits, as the hours alone would lose it for offsets under
  // an hour: -30 minutes gives 0 hours, yet must read -00:30.
  std::snprintf(date + size, sizeof date - size, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+',
                std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
  return date;
}

}  // namespace

ForkRun ForkRunOf(const ProcessConditions& conditions, const Measurement& measurement) {
  return {conditions.pinned_processor, conditions.priority_raised, measurement.calibration,
          measurement.passes,          measurement.seconds,        measurement.ended_settled,
          measurement.impossible,      measurement.call_probe_ticks};
}

std::size_t FastestFork(std::span<const ForkRun> forks) {
  std::size_t fastest = 0;
  for (std::size_t i = 1; i < forks.size(); ++i) {
    // Strictly less, so the earliest of equally fast forks wins.
    if (forks[i].calibration.ticks_per_core_cycle <
        forks[fastest].calibration.ticks_per_core_cycle) {
      fastest = i;
    }
  }
  return fastest;
}

std::vector<double> ForkScales(std::span<const ForkRun> forks) {
  const double fastest = forks[FastestFork(forks)].calibration.ticks_per_core_cycle;
  std::vector<double> scales;
  for (const ForkRun& fork : forks) {
    // At most 1: with forks at 1.0 and 1.25 ticks per core cycle, the second's scale is 0.8, and
    // 10 of its ticks count as 8.
    scales.push_back(fastest / fork.calibration.ticks_per_core_cycle);
  }
  return scales;
}

SweepContext DescribeSweep(std::vector<ForkRun> forks, int jobs, int repetitions,
                           double time_limit_seconds, double seconds, const SweepNoise& noise,
                           std::string executable) {
  SweepContext context{};
  context.date = LocalDate();
  context.host_name = HostName();
  context.executable = std::move(executable);
  context.system = SystemName();
  context.processor = ProcessorName();
  context.processor_signature = ThisProcessorSignature();
  context.processors = std::thread::hardware_concurrency();
  context.repetitions = repetitions;
  context.time_limit_seconds = time_limit_seconds;
  context.seconds = seconds;
  context.noise = noise;
  // The fastest clock of the forks is the sweep's; its figures are given
  // at it.
  const ForkRun* const fastest = &forks[FastestFork(forks)];
  const std::vector<double> scales = ForkScales(forks);
  std::vector<double> rates;
  context.priority_raised = true;
  context.ended_settled = true;
  context.call_probe_ticks = {};
  for (std::size_t i = 0; i < forks.size(); ++i) {
    const ForkRun& fork = forks[i];
    // The cleanest call of every fork's, at the sweep's clock.
    for (std::size_t convention = 0; convention < fork.call_probe_ticks.size(); ++convention) {
      const double ticks = fork.call_probe_ticks[convention] * scales[i];
      double& least = context.call_probe_ticks[convention];
      // Zero stands for no reading on both sides: it is never taken as a minimum, and the first
      // positive reading replaces it.
      if (ticks > 0 && (least == 0 || ticks < least)) least = ticks;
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
  // The median replaces the fastest fork's own rate, so one stray fork does not set it; of an even
  // number, the upper middle is taken (index 2 of 4).
  context.calibration.ticks_per_ns = rates[rates.size() / 2];
  for (const ForkRun& fork : forks) {
    // One fork suffices to set this: its own flag, or a clock slower than the fastest by more than
    // the band.
    context.calibration.clock_moved =
        context.calibration.clock_moved || fork.calibration.clock_moved ||
        fork.calibration.ticks_per_core_cycle >
            fastest->calibration.ticks_per_core_cycle * (1 + kSteadyClockBand);
  }
  // Moved last, since the loops above still read the forks.
  context.forks = std::move(forks);
  context.jobs = jobs;
  return context;
}
