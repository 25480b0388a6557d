// The machine and the conditions a sweep ran under, as its results tell
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sweep/judging/judgement.h"
#include "sweep/measuring/clock.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"

struct SweepContext {
  std::string date;  // local time, ISO 8601 with the offset from UTC
  std::string host_name;
  std::string executable;
  std::string system;     // "Linux", "Windows"
  std::string processor;  // the brand string
  unsigned processors;    // logical processors
  int pinned_processor;   // -1 when the thread could not be pinned
  bool priority_raised;
  int repetitions;  // the fewest per cell
  double time_limit_seconds;
  int64_t passes;
  double seconds;      // the sweep's time, to its last measurement
  bool ended_settled;  // every cell settled before the time limit
  Calibration calibration;
  // What a call that only returns cost, in ticks, by CallConvention; 0 for
  // a convention no cell took.
  std::array<double, 3> call_probe_ticks;
  uint64_t impossible_measurements;  // below what a call can cost: kept nowhere
  SweepNoise noise;
};

// The context of a sweep that ran under `conditions` with `plan` and found
// `measurement`, judged as `noise`: the machine is described as it is now
// (the date, the host, the system and the processor).
SweepContext DescribeSweep(const ProcessConditions& conditions, const MeasuringPlan& plan,
                           const Measurement& measurement, const SweepNoise& noise,
                           std::string executable);
