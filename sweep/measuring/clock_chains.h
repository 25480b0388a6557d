// The add chains a sweep times beside its measurements, kept as far as its
// calibration needs them: in a few numbers, however long the sweep runs.
#pragma once

#include <array>
#include <cstdint>

#include "sweep/judging/rules.h"
#include "sweep/measuring/clock.h"

// The few lowest of many figures: the kConfirmingRepetitions-th lowest is
// a clock the machine held, not a lone reading.
class LowestFigures {
 public:
  void Add(int64_t figure);
  // How many have been added, up to kConfirmingRepetitions.
  int Count() const;
  int64_t Lowest() const { return lowest_.front(); }
  // The kConfirmingRepetitions-th lowest, or the highest of fewer;
  // INT64_MAX for none.
  int64_t Confirmed() const;

 private:
  std::array<int64_t, kConfirmingRepetitions> lowest_{INT64_MAX, INT64_MAX, INT64_MAX};
};

// The chains of a sweep: the fastest clock it saw (the third-fastest chain
// of all, so that one lucky reading is not the clock), whether that clock
// is confirmed (the fastest chains of three passes within the confirming
// band of the fastest pass's), and whether the clock moved (the fastest
// chain of some pass slower than the sweep's clock by more than
// `steady_band`).
class ClockChains {
 public:
  // `readings` are the ticks of a chain of no rounds: the readings' own
  // cost, taken out of every chain.
  ClockChains(int64_t readings, double steady_band);
  // A chain timed beside a measurement, which counts toward the clock.
  void AddMeasurementChain(int64_t ticks);
  // A chain that times the clock at a pass's start and counts only toward
  // that pass's fastest.
  void AddPassStartChain(int64_t ticks);
  // Ends a pass: its fastest chain confirms the clock or shows it moved.
  void EndPass();

  int64_t Readings() const { return readings_; }
  // The ticks of the fastest clock's chain, the readings left out.
  double ReferenceChainTicks() const;
  // The calibration at that clock for `rounds` rounds of the chain, with
  // the counter's rate of `ticks_per_ns`.
  Calibration Calibrate(uint32_t rounds, double ticks_per_ns) const;

 private:
  int64_t readings_;
  double steady_band_;
  LowestFigures chains_;
  LowestFigures pass_fastest_;
  int64_t slowest_pass_ = 0;
  int64_t this_pass_ = INT64_MAX;
};
