#include "sweep/telling/sweep_context.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/machine.h"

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

}  // namespace

SweepContext DescribeSweep(const ProcessConditions& conditions, const MeasuringPlan& plan,
                           const Measurement& measurement, const SweepNoise& noise,
                           std::string executable) {
  SweepContext context{};
  context.date = LocalDate();
  context.host_name = HostName();
  context.executable = std::move(executable);
  context.system = SystemName();
  context.processor = ProcessorName();
  context.processors = std::thread::hardware_concurrency();
  context.pinned_processor = conditions.pinned_processor;
  context.priority_raised = conditions.priority_raised;
  context.repetitions = plan.fewest_repetitions;
  context.time_limit_seconds = plan.time_limit_seconds;
  context.passes = measurement.passes;
  context.seconds = measurement.seconds;
  context.ended_settled = measurement.ended_settled;
  context.calibration = measurement.calibration;
  context.call_probe_ticks = measurement.call_probe_ticks;
  context.impossible_measurements = measurement.impossible;
  context.noise = noise;
  return context;
}
