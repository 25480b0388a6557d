// The machine and the conditions a sweep ran under, as its results tell
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/measured/texts_mix.h"
#include "sweep/measuring/clock.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"

// One fork of a sweep as its results tell it: where it ran, its own
// calibration and how its measuring went.
struct ForkRun {
  int pinned_processor;  // -1 when its thread could not be pinned
  bool priority_raised;
  Calibration calibration;
  int64_t passes;
  double seconds;
  bool ended_settled;
  uint64_t impossible_measurements;
  std::array<double, 3> call_probe_ticks;  // at its own clock, by CallConvention
};

// The index of the fork whose clock was the fastest of `forks` (at least
// one): the sweep's clock, at which every figure is given.
std::size_t FastestFork(std::span<const ForkRun> forks);

// What each fork's ticks are worth at the sweep's clock: the fastest
// fork's ticks per core cycle over its own.
std::vector<double> ForkScales(std::span<const ForkRun> forks);

struct SweepContext {
  std::string date;  // local time, ISO 8601 with the offset from UTC
  std::string host_name;
  std::string executable;
  std::string system;     // "Linux", "Windows"
  std::string processor;  // the brand string
  unsigned processors;    // logical processors
  int pinned_processor;   // -1 when the thread could not be pinned
  // The processor's family, model and stepping; none without CPUID leaf 1.
  std::optional<ProcessorSignature> processor_signature;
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
  // The forks the sweep ran as, in order; one for a sweep of one process.
  // The calibration above is the fastest clock's of them, the passes and
  // impossible measurements are theirs added up.
  std::vector<ForkRun> forks;
  int jobs;  // forks side by side after the first; 1: one after another
  // With a baseline: the threshold of a change asked for (a cell's twin
  // may raise its own).
  std::optional<double> threshold;
  bool details = false;  // the table with every figure of each cell
  // Where the workloads of a user's texts came from, if any did.
  std::vector<TextsSource> texts{};
};

// A fork's conditions and measurement, as a ForkRun.
ForkRun ForkRunOf(const ProcessConditions& conditions, const Measurement& measurement);

// The context of a sweep that ran as `forks` (at least one, `jobs` side by
// side after the first) with at least `repetitions` measurements a cell
// and a time limit of `time_limit_seconds`, took `seconds` in all and was
// judged as `noise`: the machine is described as it is now (the date, the
// host, the system and the processor). What a call that only returns cost
// is the least of the forks' at the sweep's clock.
SweepContext DescribeSweep(std::vector<ForkRun> forks, int jobs, int repetitions,
                           double time_limit_seconds, double seconds, const SweepNoise& noise,
                           std::string executable);
