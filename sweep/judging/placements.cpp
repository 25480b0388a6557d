/*
 * Turns the figures measured at each placement into a spread, and makes unsure the verdicts that
 * such a spread could explain. Floors pass through JudgePlacements and SpreadOverPlacements, pairs
 * through JudgePairedPlacements; PairedSideSpread then settles on one spread for each side, and
 * WidestSpread picks the one a verdict is held against. A spread that cannot be told stays an
 * empty optional until the verdict, where it counts as 0.
 */
#include "sweep/judging/placements.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sweep/judging/statistics.h"

std::optional<PlacementSpread> JudgePlacements(std::span<const double> fork_floors,
                                               std::span<const std::size_t> placements) {
  std::map<std::size_t, double> lowest;
  for (std::size_t i = 0; i < fork_floors.size() && i < placements.size(); ++i) {
    // The negated test drops NaN as well as zero and negative floors, which keeps the divisor in
    // Spread() above zero.
    if (!(fork_floors[i] > 0)) continue;
    // A placement already in the map keeps its entry and is only lowered: floors 10, 12 and 9 at
    // placements 0, 1 and 0 leave 9 and 12, a spread of about 0.33.
    const auto [at, added] = lowest.emplace(placements[i], fork_floors[i]);
    if (!added) at->second = std::min(at->second, fork_floors[i]);
  }
  if (lowest.empty()) return std::nullopt;
  PlacementSpread spread{{}, lowest.begin()->second, lowest.begin()->second};
  for (const auto& [placement, floor] : lowest) {
    spread.floors.push_back({placement, floor});
    spread.lowest = std::min(spread.lowest, floor);
    spread.highest = std::max(spread.highest, floor);
  }
  return spread;
}

namespace {

// One side's spread over its placements in `forks`' pairs
// (JudgePairedPlacements): `figure` its figure of a pair, `placement` the
// placement it ran at.
std::optional<double> PairedSpread(std::span<const std::vector<PairRatio>> forks,
                                   std::span<const double> scales, float PairRatio::*figure,
                                   uint16_t PairRatio::*placement) {
  std::map<std::size_t, std::vector<double>> at;
  for (std::size_t fork = 0; fork < forks.size(); ++fork) {
    // A fork without a scale of its own is taken at 1.
    const double scale = fork < scales.size() ? scales[fork] : 1;
    for (const PairRatio& pair : forks[fork]) {
      const double value = pair.*figure * scale;
      // A run no dearer than its reference run gives no positive figure; it is left out here, and
      // so does not count towards kFewestPairsAtAPlacement either.
      if (value > 0) at[pair.*placement].push_back(value);
    }
  }
  if (at.size() < 2) return std::nullopt;
  std::vector<double> lows;
  for (auto& [where, figures] : at) {
    // One thinly measured placement withholds the whole side's spread, since leaving just that
    // placement out could understate it.
    if (figures.size() < kFewestPairsAtAPlacement) return std::nullopt;
    std::sort(figures.begin(), figures.end());
    lows.push_back(Quantile(figures, kPairedPlacementQuantile));
  }
  const auto [lowest, highest] = std::minmax_element(lows.begin(), lows.end());
  return *highest / *lowest - 1;
}

}  // namespace

PairedPlacements JudgePairedPlacements(std::span<const std::vector<PairRatio>> forks,
                                       std::span<const double> scales) {
  return {PairedSpread(forks, scales, &PairRatio::own, &PairRatio::own_placement),
          PairedSpread(forks, scales, &PairRatio::partner, &PairRatio::partner_placement)};
}

std::optional<double> PairedSideSpread(std::optional<double> pairs, std::optional<double> floors) {
  if (pairs && floors) return std::min(*pairs, *floors);
  return pairs ? pairs : floors;
}

std::optional<double> SpreadOverPlacements(const std::optional<PlacementSpread>& floors) {
  if (!floors || floors->floors.size() < 2) return std::nullopt;
  return floors->Spread();
}

std::optional<double> MeanSpread(std::span<const std::optional<double>> spreads) {
  double logs = 0;
  std::size_t counted = 0;
  for (const std::optional<double>& spread : spreads) {
    if (!spread) continue;
    // Averaging logs of 1 + spread gives the geometric mean: spreads of 0 and 0.21 come to 0.10,
    // the root of 1.21 less 1. Cells without a spread do not pull it towards 0.
    logs += std::log1p(*spread);
    ++counted;
  }
  if (counted == 0) return std::nullopt;
  return std::expm1(logs / static_cast<double>(counted));
}

std::optional<double> WidestSpread(std::span<const std::optional<double>> spreads) {
  std::optional<double> widest;
  for (const std::optional<double>& spread : spreads) {
    if (spread) widest = std::max(widest.value_or(0), *spread);
  }
  return widest;
}

bool PlacementCoversMargin(double margin, std::span<const std::optional<double>> spreads) {
  const std::optional<double> widest = WidestSpread(spreads);
  // The bound is inclusive, and without any spread the answer is false. A margin of 1.04 is
  // covered by a widest spread of 0.05, one of 1.06 is not.
  return widest && margin - 1 <= *widest;
}

Change WithPlacement(const Change& change, double threshold,
                     std::span<const std::optional<double>> spreads) {
  // Only a `same` with a ratio is decided here; the rest follow the rule shared with paired
  // changes.
  if (change.verdict != Verdict::Same || !change.ratio) {
    return ChangeBeyondPlacement(change, threshold, spreads);
  }
  if (!(WidestSpread(spreads).value_or(0) > threshold)) return change;
  return {change.ratio, Verdict::Unsure, Reason::Placement};
}

Change ChangeBeyondPlacement(const Change& change, double threshold,
                             std::span<const std::optional<double>> spreads) {
  if (change.verdict != Verdict::Faster && change.verdict != Verdict::Slower) return change;
  if (!change.ratio) return change;
  const double widest = WidestSpread(spreads).value_or(0);
  // With a threshold of 0.03 and a widest spread of 0.08, a ratio of 1.06 becomes unsure while
  // 1.10 stands. Had the spread been 0.02, both would stand.
  if (!(widest > threshold) || Apart(*change.ratio, 1) > widest) return change;
  return {change.ratio, Verdict::Unsure, Reason::Placement};
}

PlacedChange PairedChangeBeyondPlacement(const Change& change, double threshold,
                                         const PairedPlacements& pairs,
                                         const std::optional<PlacementSpread>& own_floors,
                                         const std::optional<PlacementSpread>& partner_floors) {
  // Each side is first reduced to the lesser of its two spreads, then the wider side decides: 0.04
  // and 0.09 on one side, 0.06 alone on the other, give 0.06.
  const std::optional<double> spreads[] = {
      PairedSideSpread(pairs.own, SpreadOverPlacements(own_floors)),
      PairedSideSpread(pairs.partner, SpreadOverPlacements(partner_floors))};
  return {ChangeBeyondPlacement(change, threshold, spreads), WidestSpread(spreads)};
}
