#include "sweep/judging/verdict.h"

#include <algorithm>
#include <cmath>

namespace {

// How far apart two floors lie, relative to the lower: the same whichever
// of the two is the old one.
double Apart(double one, double other) { return std::max(one, other) / std::min(one, other) - 1; }

// Whether a level of `cell` above its floor lies within `threshold` of
// `floor`.
bool HasLevelNear(const FloorEvidence& cell, double floor, double threshold) {
  for (std::size_t i = 1; i < cell.levels.size(); ++i) {
    if (Apart(cell.levels[i], floor) <= threshold) return true;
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
  if (!(old_floor.floor > 0) || !(new_floor.floor > 0)) {
    return {std::nullopt, Verdict::Unsure, "a floor of no cost or below"};
  }
  const double ratio = new_floor.floor / old_floor.floor;
  if (!old_floor.confirmed || !new_floor.confirmed) {
    return {ratio, Verdict::Unsure, "unconfirmed"};
  }
  if (Apart(old_floor.floor, new_floor.floor) <= threshold) return {ratio, Verdict::Same, ""};
  if (!old_floor.settled || !new_floor.settled) return {ratio, Verdict::Unsure, "unsettled"};
  // The higher cell's levels all lie above its own floor, beyond the
  // threshold from the lower floor; only the lower cell's can reach across.
  const FloorEvidence& lower = ratio < 1 ? new_floor : old_floor;
  const FloorEvidence& higher = ratio < 1 ? old_floor : new_floor;
  if (HasLevelNear(lower, higher.floor, threshold)) {
    return {ratio, Verdict::Unsure, "levels overlap"};
  }
  return {ratio, ratio < 1 ? Verdict::Faster : Verdict::Slower, ""};
}

void ChangeTally::Add(const Change& change) {
  ++cells_;
  if (change.ratio) {
    ++ratios_;
    log_ratios_ += std::log(*change.ratio);
  }
  ++counts_[static_cast<std::size_t>(change.verdict)];
}

std::optional<double> ChangeTally::GeometricMeanRatio() const {
  if (ratios_ == 0) return std::nullopt;
  return std::exp(log_ratios_ / static_cast<double>(ratios_));
}
