#include "sweep/judging/verdict.h"

#include <cmath>

namespace {

// Whether a level of `cell` lies within `threshold` of `floor`.
bool SatNear(const FloorEvidence& cell, double floor, double threshold) {
  for (const double level : cell.levels) {
    if (std::fabs(level / floor - 1) <= threshold) return true;
  }
  return false;
}

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Faster:
      return "faster";
    case Verdict::Slower:
      return "slower";
    case Verdict::Same:
      return "same";
    case Verdict::Unsure:
      break;
  }
  return "unsure";
}

Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                   double threshold) {
  const double ratio = new_floor.floor / old_floor.floor;
  if (!(old_floor.floor > 0) || !(new_floor.floor > 0)) {
    return {ratio, Verdict::Unsure, "a floor of no cost"};
  }
  if (!old_floor.confirmed || !new_floor.confirmed) {
    return {ratio, Verdict::Unsure, "unconfirmed"};
  }
  if (std::fabs(ratio - 1) <= threshold) return {ratio, Verdict::Same, ""};
  if (!old_floor.settled || !new_floor.settled) return {ratio, Verdict::Unsure, "unsettled"};
  const FloorEvidence& lower = ratio < 1 ? new_floor : old_floor;
  const FloorEvidence& higher = ratio < 1 ? old_floor : new_floor;
  if (SatNear(higher, lower.floor, threshold) || SatNear(lower, higher.floor, threshold)) {
    return {ratio, Verdict::Unsure, "levels overlap"};
  }
  return {ratio, ratio < 1 ? Verdict::Faster : Verdict::Slower, ""};
}

void ChangeTally::Add(const Change& change) {
  ++cells_;
  log_ratios_ += std::log(change.ratio);
  ++counts_[static_cast<std::size_t>(change.verdict)];
}

double ChangeTally::GeometricMeanRatio() const {
  return cells_ == 0 ? 1 : std::exp(log_ratios_ / static_cast<double>(cells_));
}
