/*
 * Restarts a count of quiet measurements at each marked fall of the lowest run, and judges
 * settling by that count and the latest confirmation.
 */
#include "sweep/measuring/settling.h"

#include <cmath>

#include "sweep/judging/rules.h"

void Settling::Measured(double lowest_run, double floor, bool confirmed) {
  if (!has_floor_ || lowest_run < lowest_run_ - std::fabs(floor) * kConfirmingBand) {
    has_floor_ = true;
    lowest_run_ = lowest_run;
    quiet_ = 0;
  } else if (quiet_ < kSettlingRevisits) {
    ++quiet_;
  }
  confirmed_ = confirmed;
}

bool Settling::Settled() const { return confirmed_ && quiet_ >= kSettlingRevisits; }
