#include "sweep/judging/pairs.h"

#include <algorithm>
#include <cmath>

#include "sweep/judging/statistics.h"

namespace {

// The probability that a fair coin thrown `n` times comes up heads `k`
// times or fewer, in logs where 0.5^n would underflow.
double BinomialAtMost(std::size_t n, std::size_t k) {
  double total = 0;
  for (std::size_t i = 0; i <= k && i <= n; ++i) {
    const double log_ways = std::lgamma(static_cast<double>(n) + 1) -
                            std::lgamma(static_cast<double>(i) + 1) -
                            std::lgamma(static_cast<double>(n - i) + 1);
    total += std::exp(log_ways - static_cast<double>(n) * std::log(2.0));
  }
  return std::min(total, 1.0);
}

// The rank k (from 1) of the order statistics x(k), x(n + 1 - k) that
// hold the median of `n` units with probability 1 - kPairedSignificance at
// least: the largest such k; 1 when even the extremes hold it less often.
std::size_t IntervalRank(std::size_t n) {
  std::size_t rank = 1;
  while (rank + 1 <= (n + 1) / 2 && 2 * BinomialAtMost(n, rank) <= kPairedSignificance) ++rank;
  return rank;
}

}  // namespace

std::optional<double> ForkCentre(std::span<const PairRatio> pairs) {
  std::vector<double> orders[2];
  for (const PairRatio& pair : pairs) {
    if (!(pair.own > 0) || !(pair.partner > 0)) continue;
    orders[pair.own_first ? 0 : 1].push_back(
        std::log(static_cast<double>(pair.own) / pair.partner));
  }
  if (orders[0].empty() && orders[1].empty()) return std::nullopt;
  if (orders[0].empty()) return Median(orders[1]);
  if (orders[1].empty()) return Median(orders[0]);
  return (Median(orders[0]) + Median(orders[1])) / 2;
}

std::optional<PairedRatio> JudgePairs(std::span<const std::vector<PairRatio>> forks) {
  PairedRatio paired{};
  for (std::size_t fork = 0; fork < forks.size(); ++fork) {
    paired.pairs += forks[fork].size();
    const std::optional<double> centre = ForkCentre(forks[fork]);
    if (!centre) continue;
    paired.fork_ratios.push_back(std::exp(*centre));
    paired.forks_of_ratios.push_back(fork);
    paired.unit_log_ratios.push_back(*centre);
  }
  if (paired.unit_log_ratios.empty()) return std::nullopt;
  if (forks.size() == 1) {
    // One process: runs of its pairs in turn are the units.
    const std::vector<PairRatio>& all = forks.front();
    paired.unit_log_ratios.clear();
    // Split on the two-by-two blocks the pairs were taken in, so that each
    // run holds as many of each order.
    const std::size_t blocks = all.size() / 2;
    for (std::size_t run = 0; run < kFewestUnitsToDecide; ++run) {
      const std::size_t from = 2 * (blocks * run / kFewestUnitsToDecide);
      const std::size_t to = 2 * (blocks * (run + 1) / kFewestUnitsToDecide);
      const std::optional<double> unit =
          ForkCentre(std::span<const PairRatio>(all).subspan(from, to - from));
      if (unit) paired.unit_log_ratios.push_back(*unit);
    }
    if (paired.unit_log_ratios.empty())
      paired.unit_log_ratios.push_back(std::log(paired.fork_ratios[0]));
  }
  std::vector<double> sorted = paired.unit_log_ratios;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t rank = IntervalRank(sorted.size());
  // The ratio: the centre of every fork's pairs taken together. A fork's
  // few visits each meet the two routines in states that hold for the
  // visit, so its centre is a coarse draw; the median of all the pairs
  // is a finer one than the median of the forks' draws. The interval
  // stays the forks' (each fork its own process's draw), and holds the
  // ratio.
  std::vector<PairRatio> all;
  all.reserve(paired.pairs);
  for (const std::vector<PairRatio>& fork : forks) all.insert(all.end(), fork.begin(), fork.end());
  const double centre = ForkCentre(all).value_or(Median(sorted));
  paired.ratio = std::exp(centre);
  paired.low = std::exp(std::min(sorted[rank - 1], centre));
  paired.high = std::exp(std::max(sorted[sorted.size() - rank], centre));
  return paired;
}

Change WithFloors(const Change& change, double threshold, double floor, double baseline_floor) {
  if (change.verdict != Verdict::Faster && change.verdict != Verdict::Slower) return change;
  if (!(floor > 0) || !(baseline_floor > 0)) return change;
  const double ratio = floor / baseline_floor;
  const bool same_way = change.verdict == Verdict::Faster ? ratio < 1 : ratio > 1;
  if (same_way && Apart(ratio, 1) >= threshold / 2) return change;
  return {change.ratio, Verdict::Unsure, Reason::FloorsAgainst};
}

double SignTestPValue(std::span<const double> log_ratios) {
  std::size_t above = 0;
  std::size_t below = 0;
  for (const double log_ratio : log_ratios) {
    above += log_ratio > 0 ? 1 : 0;
    below += log_ratio < 0 ? 1 : 0;
  }
  if (above + below == 0) return 1;
  return std::min(1.0, 2 * BinomialAtMost(above + below, std::min(above, below)));
}

double TwinScales() {
  // erfc(z / sqrt 2) falls as z grows: halve the bracket until it holds z.
  double low = 0;
  double high = 10;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    (std::erfc(middle / std::sqrt(2.0)) > kTwinFalseClaimRate ? low : high) = middle;
  }
  return (low + high) / 2;
}

std::optional<PooledTwin> PoolTwin(std::span<const std::optional<PairedRatio>> twin_cells) {
  std::vector<double> units;
  std::vector<double> cell_ratios;
  for (const std::optional<PairedRatio>& cell : twin_cells) {
    if (!cell || cell->unit_log_ratios.empty()) continue;
    cell_ratios.push_back(std::log(cell->ratio));
    units.insert(units.end(), cell->unit_log_ratios.begin(), cell->unit_log_ratios.end());
  }
  const std::size_t cells = cell_ratios.size();
  if (units.size() < kFewestUnitsToDecide || cells < kFewestTwinCells) return std::nullopt;
  // The lean is taken as every cell's ratio is, over all of a cell's
  // pairs, so that what it takes out of a cell is measured the same way.
  PooledTwin twin{Median(cell_ratios), 0, units.size(), cells};
  std::vector<double> deviations;
  deviations.reserve(units.size());
  for (const double unit : units) deviations.push_back(std::fabs(unit - twin.lean));
  twin.noise = std::exp(TwinScales() * 1.4826 * Median(deviations)) - 1;
  return twin;
}

PairedChange JudgePairedChange(const std::optional<PairedRatio>& paired, double threshold,
                               const std::optional<PooledTwin>& twin) {
  PairedChange judged{{std::nullopt, Verdict::Unsure, Reason::NoPairs},
                      std::nullopt,
                      threshold,
                      std::nullopt,
                      std::nullopt,
                      false,
                      std::nullopt};
  if (twin) {
    judged.noise = twin->noise;
    judged.lean = std::exp(twin->lean);
    judged.threshold = std::max(threshold, twin->noise);
  }
  if (!paired) return judged;
  judged.paired = paired;
  PairedRatio& judged_pairs = *judged.paired;
  if (twin) {
    const double lean = *judged.lean;
    judged_pairs.ratio /= lean;
    judged_pairs.low /= lean;
    judged_pairs.high /= lean;
    for (double& fork : judged_pairs.fork_ratios) fork /= lean;
    for (double& unit : judged_pairs.unit_log_ratios) unit -= twin->lean;
  }
  const double ratio = judged_pairs.ratio;
  const double low = judged_pairs.low;
  const double high = judged_pairs.high;
  judged.change.ratio = ratio;
  if (paired->unit_log_ratios.size() < kFewestUnitsToDecide) {
    judged.change.reason = Reason::TooFewForks;
    return judged;
  }
  const auto within = [&](double limit) {
    return Apart(low, 1) <= limit && Apart(high, 1) <= limit;
  };
  const auto beyond = [&](double limit) {
    return (low > 1 && Apart(low, 1) > limit) || (high < 1 && Apart(high, 1) > limit);
  };
  const double asked = threshold;
  if (within(asked) && judged.threshold <= asked) {
    // Without a twin nothing says how far identical code scatters here:
    // the interval alone does not make two cells the same.
    judged.change = twin ? Change{ratio, Verdict::Same, Reason::None}
                         : Change{ratio, Verdict::Unsure, Reason::NoTwin};
    return judged;
  }
  if (beyond(judged.threshold)) {
    judged.change = {ratio, ratio < 1 ? Verdict::Faster : Verdict::Slower, Reason::None};
    return judged;
  }
  // The twin's noise decided it where the cell alone would have been
  // judged at the threshold asked for.
  if (judged.threshold > asked && (within(asked) || beyond(asked))) {
    judged.change.reason = Reason::NoisyTwin;
    judged.judged_at_noise = true;
  } else {
    judged.change.reason = low <= 1 && high >= 1 ? Reason::ForksDisagree : Reason::NearThreshold;
  }
  return judged;
}
