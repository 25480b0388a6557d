/*
 * Reduces a sweep's chain timings to a clock calibration. Measurement chains feed both the sweep's
 * lowest figures and the current pass's minimum, pass-start chains only the latter; EndPass files
 * that minimum, and Calibrate reads the results.
 */
#include "sweep/measuring/clock_chains.h"

#include <algorithm>
#include <cmath>

// Unfilled slots hold INT64_MAX and sort last, so they are replaced first: adding 103 to 100, 105
// and an empty slot gives 100, 103, 105.
void LowestFigures::Add(int64_t figure) {
  if (figure >= lowest_.back()) return;
  lowest_.back() = figure;
  std::sort(lowest_.begin(), lowest_.end());
}

int LowestFigures::Count() const {
  return static_cast<int>(std::count_if(lowest_.begin(), lowest_.end(),
                                        [](int64_t figure) { return figure != INT64_MAX; }));
}

int64_t LowestFigures::Confirmed() const {
  for (auto it = lowest_.rbegin(); it != lowest_.rend(); ++it) {
    if (*it != INT64_MAX) return *it;
  }
  return INT64_MAX;
}

ClockChains::ClockChains(int64_t readings, double steady_band)
    : readings_(readings), steady_band_(steady_band) {}

void ClockChains::AddMeasurementChain(int64_t ticks) {
  chains_.Add(ticks);
  this_pass_ = std::min(this_pass_, ticks);
}

void ClockChains::AddPassStartChain(int64_t ticks) { this_pass_ = std::min(this_pass_, ticks); }

void ClockChains::EndPass() {
  // A pass that timed no chain leaves the figures as they were.
  if (this_pass_ == INT64_MAX) return;
  pass_fastest_.Add(this_pass_);
  slowest_pass_ = std::max(slowest_pass_, this_pass_);
  this_pass_ = INT64_MAX;
}

// Needs at least one measurement chain, since Confirmed returns INT64_MAX for none.
double ClockChains::ReferenceChainTicks() const {
  return static_cast<double>(chains_.Confirmed() - readings_);
}

// For 400 rounds, 36000 ticks net of readings over 40000 adds give 0.9 ticks per core cycle. The
// moved-clock test compares chains with their readings still included.
Calibration ClockChains::Calibrate(uint32_t rounds, double ticks_per_ns) const {
  const int64_t reference = chains_.Confirmed();
  const double fastest_pass = static_cast<double>(pass_fastest_.Lowest());
  const bool confirmed = pass_fastest_.Count() == kConfirmingRepetitions &&
                         static_cast<double>(pass_fastest_.Confirmed()) <=
                             fastest_pass + std::fabs(fastest_pass) * kConfirmingBand;
  return {ReferenceChainTicks() / (static_cast<double>(rounds) * kAddsPerRound), confirmed,
          ticks_per_ns,
          static_cast<double>(slowest_pass_ - reference) >
              steady_band_ * static_cast<double>(reference)};
}
