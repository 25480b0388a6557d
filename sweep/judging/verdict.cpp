#include "sweep/judging/verdict.h"

#include <algorithm>
#include <cmath>

#include "sweep/basics/exit_codes.h"
#include "sweep/judging/rank_tests.h"
#include "sweep/judging/rules.h"
#include "sweep/judging/states.h"
#include "sweep/judging/statistics.h"

namespace {

// Whether a level of `cell` above its floor lies within `threshold` of
// `floor`.
bool HasLevelNear(const FloorEvidence& cell, double floor, double threshold) {
  // Starts at 1 because level 0 is the floor itself, which JudgeChange has already found to be
  // beyond the threshold.
  for (std::size_t i = 1; i < cell.levels.size(); ++i) {
    if (Apart(cell.levels[i], floor) <= threshold) return true;
  }
  return false;
}

// With a threshold of 0 or more, a ratio of exactly 1 does not get here: JudgeChange has already
// called it the same.
Change Decided(double ratio) {
  return {ratio, ratio < 1 ? Verdict::Faster : Verdict::Slower, Reason::None};
}

// Beyond the threshold, cells of several forks each: the forks' floors
// decide.
Change JudgeForks(const FloorEvidence& old_floor, const FloorEvidence& new_floor, double threshold,
                  double ratio) {
  if (!(LeastRankSumPValue(old_floor.fork_floors.size(), new_floor.fork_floors.size()) <
        kUnpairedForkSignificance)) {
    return {ratio, Verdict::Unsure, Reason::TooFewForks};
  }
  // Forks that met one state tie: two sweeps that met the same costs in
  // other shares differ by no more than those shares, however the hairs
  // between floors of one cost happened to fall. States lie no further
  // apart than the threshold, so that a change beyond it starts a state
  // of its own.
  const auto [old_states, new_states] = AtPooledStates(
      old_floor.fork_floors, new_floor.fork_floors, std::min(kLevelSeparation, threshold));
  const double p = RankSumPValue(old_states, new_states);
  const double old_median = Median(old_floor.fork_floors);
  const double new_median = Median(new_floor.fork_floors);
  const bool medians_agree =
      (new_median < old_median) == (ratio < 1) && Apart(old_median, new_median) > threshold;
  if (!medians_agree || !(p < kUnpairedForkSignificance)) {
    return {ratio, Verdict::Unsure, Reason::ForksOverlap};
  }
  return Decided(ratio);
}

// Beyond the threshold, a cell of one process on either side.
Change JudgeSingleProcess(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                          double threshold, double ratio) {
  if (!old_floor.settled || !new_floor.settled) return {ratio, Verdict::Unsure, Reason::Unsettled};
  // The higher cell's levels all lie above its own floor, beyond the
  // threshold from the lower floor; only the lower cell's can reach across.
  const FloorEvidence& lower = ratio < 1 ? new_floor : old_floor;
  const FloorEvidence& higher = ratio < 1 ? old_floor : new_floor;
  // With a lower floor of 100, a level at 108 and a higher floor of 110, the level is about 1.9 %
  // away, so a threshold of 0.05 leaves the cell unsure.
  if (HasLevelNear(lower, higher.floor, threshold)) {
    return {ratio, Verdict::Unsure, Reason::LevelsOverlap};
  }
  return Decided(ratio);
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

const char* ReasonText(Reason reason) {
  switch (reason) {
    case Reason::None:
      return "";
    case Reason::NoCost:
      return "a floor of no cost or below";
    case Reason::Unconfirmed:
      return "unconfirmed";
    case Reason::Unsettled:
      return "unsettled";
    case Reason::LevelsOverlap:
      return "levels overlap";
    case Reason::TooFewForks:
      return "too few forks to decide";
    case Reason::ForksOverlap:
      return "forks overlap";
    case Reason::MachinesApart:
      return "a call cost the two sweeps' machines apart";
    case Reason::ProcessorsApart:
      return "the sweeps ran on different processors";
    case Reason::NoPairs:
      return "no pairs";
    case Reason::ForksDisagree:
      return "forks disagree";
    case Reason::NearThreshold:
      return "near the threshold";
    case Reason::NoisyTwin:
      return "the twin's noise above the threshold";
    case Reason::NoTwin:
      return "no twin to judge the noise by";
    case Reason::FloorsAgainst:
      return "the floors do not lie that way";
    case Reason::Placement:
      break;
  }
  return "placement";
}

Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                   double threshold) {
  // Written as a negated comparison so that a NaN floor is caught here too, before the division.
  if (!(old_floor.floor > 0) || !(new_floor.floor > 0)) {
    return {std::nullopt, Verdict::Unsure, Reason::NoCost};
  }
  const double ratio = new_floor.floor / old_floor.floor;
  // Comes before the closeness test, so an unconfirmed floor cannot yield "same". The ratio is
  // still returned, and ChangeTally includes it in the mean although the verdict is unsure.
  if (!old_floor.confirmed || !new_floor.confirmed) {
    return {ratio, Verdict::Unsure, Reason::Unconfirmed};
  }
  if (Apart(old_floor.floor, new_floor.floor) <= threshold) {
    return {ratio, Verdict::Same, Reason::None};
  }
  // Both sides need at least two forks; several forks against one process fall to the single
  // process's rule.
  if (old_floor.fork_floors.size() > 1 && new_floor.fork_floors.size() > 1) {
    return JudgeForks(old_floor, new_floor, threshold, ratio);
  }
  return JudgeSingleProcess(old_floor, new_floor, threshold, ratio);
}

void ChangeTally::Add(const Change& change) {
  ++cells_;
  if (change.ratio) {
    ++ratios_;
    // Summing logarithms makes opposite changes cancel: ratios of 0.5 and 2 average to 1, not
    // 1.25. The ratio must be above 0, which JudgeChange ensures by its test of the floors.
    log_ratios_ += std::log(*change.ratio);
  }
  // The enumerators' values index both arrays, so a new verdict needs a larger counts_, and a new
  // reason an entry in kUnsureReasons, from which reasons_ takes its size.
  ++counts_[static_cast<std::size_t>(change.verdict)];
  ++reasons_[static_cast<std::size_t>(change.reason)];
}

std::optional<double> ChangeTally::GeometricMeanRatio() const {
  if (ratios_ == 0) return std::nullopt;
  return std::exp(log_ratios_ / static_cast<double>(ratios_));
}

Outcome OutcomeOf(const ChangeTally& changes) {
  // Tested first, so a single slower cell decides even when every other one is unsure.
  if (changes.Count(Verdict::Slower) != 0) return Outcome::SomeSlower;
  // An empty tally also ends here, as 0 equals 0.
  if (changes.Cells() == changes.Count(Verdict::Unsure)) return Outcome::NoneJudged;
  return Outcome::NoneSlower;
}

int ExitCodeOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::SomeSlower:
      return kExitSlowerOrFailed;
    case Outcome::NoneJudged:
      return kExitNoneJudged;
    case Outcome::NoneSlower:
      break;
  }
  return kExitSuccess;
}
