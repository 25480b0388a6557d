#include "sweep/measuring/settling.h"

#include <cmath>

#include "sweep/judging/rules.h"

void Settling::Measured(double floor, bool confirmed) {
  if (!has_floor_ || floor < floor_ - std::fabs(floor_) * kConfirmingBand) {
    has_floor_ = true;
    floor_ = floor;
    quiet_ = 0;
  } else if (quiet_ < kSettlingRevisits) {
    ++quiet_;
  }
  confirmed_ = confirmed;
}

bool Settling::Settled() const { return confirmed_ && quiet_ >= kSettlingRevisits; }
