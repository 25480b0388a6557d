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

std::optional<double> FloorsLogRatio(std::span<const PairRatio> pairs) {
  if (pairs.size() <= kPairFloorRank) return std::nullopt;
  // Each side's figures against the cleanest reference run of its side.
  double own_reference = HUGE_VAL;
  double partner_reference = HUGE_VAL;
  for (const PairRatio& pair : pairs) {
    own_reference = std::min(own_reference, static_cast<double>(pair.own_reference));
    partner_reference = std::min(partner_reference, static_cast<double>(pair.partner_reference));
  }
  std::vector<double> own;
  std::vector<double> partner;
  for (const PairRatio& pair : pairs) {
    own.push_back(pair.own_timed - own_reference);
    partner.push_back(pair.partner_timed - partner_reference);
  }
  const auto rank = static_cast<std::ptrdiff_t>(kPairFloorRank);
  std::nth_element(own.begin(), own.begin() + rank, own.end());
  std::nth_element(partner.begin(), partner.begin() + rank, partner.end());
  if (!(own[kPairFloorRank] > 0) || !(partner[kPairFloorRank] > 0)) return std::nullopt;
  return std::log(own[kPairFloorRank] / partner[kPairFloorRank]);
}

std::optional<double> ForkCentre(std::span<const PairRatio> pairs) { return FloorsLogRatio(pairs); }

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
    for (std::size_t run = 0; run < kFewestUnitsToDecide; ++run) {
      const std::size_t from = all.size() * run / kFewestUnitsToDecide;
      const std::size_t to = all.size() * (run + 1) / kFewestUnitsToDecide;
      const std::optional<double> unit =
          FloorsLogRatio(std::span<const PairRatio>(all).subspan(from, to - from));
      if (unit) paired.unit_log_ratios.push_back(*unit);
    }
    if (paired.unit_log_ratios.empty())
      paired.unit_log_ratios.push_back(std::log(paired.fork_ratios[0]));
  }
  std::vector<double> sorted = paired.unit_log_ratios;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t rank = IntervalRank(sorted.size());
  paired.ratio = std::exp(Median(sorted));
  paired.low = std::exp(sorted[rank - 1]);
  paired.high = std::exp(sorted[sorted.size() - rank]);
  return paired;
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

std::optional<double> TwinNoise(const std::optional<PairedRatio>& twin) {
  if (!twin || twin->unit_log_ratios.size() < kFewestUnitsToDecide) return std::nullopt;
  return std::max({twin->high - 1, 1 / twin->low - 1, 0.0});
}

PairedChange JudgePairedChange(const std::optional<PairedRatio>& paired, double threshold,
                               std::optional<double> twin_noise) {
  PairedChange judged{{std::nullopt, Verdict::Unsure, Reason::NoPairs}, threshold, twin_noise};
  if (twin_noise) {
    judged.judged_at_noise = *judged.noise > threshold;
    judged.threshold = std::max(threshold, *judged.noise);
  }
  if (!paired) return judged;
  const double ratio = paired->ratio;
  judged.change.ratio = ratio;
  // The units the test takes: a unit whose ratio is exactly 1 says
  // nothing either way.
  const std::size_t signed_units = static_cast<std::size_t>(
      std::count_if(paired->unit_log_ratios.begin(), paired->unit_log_ratios.end(),
                    [](double log_ratio) { return log_ratio != 0; }));
  if (paired->unit_log_ratios.size() < kFewestUnitsToDecide) {
    judged.change.reason = Reason::TooFewForks;
    return judged;
  }
  // A change must lie beyond the threshold and the twin's noise; the same
  // within the threshold asked for, where the twin's noise lies within it
  // too.
  const double asked = threshold;
  if (Apart(paired->low, 1) <= asked && Apart(paired->high, 1) <= asked &&
      judged.threshold <= asked) {
    // Without a twin nothing says how far identical code scatters here:
    // the interval alone does not make two cells the same.
    judged.change = twin_noise ? Change{ratio, Verdict::Same, Reason::None}
                               : Change{ratio, Verdict::Unsure, Reason::NoTwin};
    return judged;
  }
  const bool beyond = Apart(ratio, 1) > judged.threshold;
  if (beyond && signed_units < kFewestUnitsToDecide) {
    judged.change.reason = Reason::TooFewForks;
    return judged;
  }
  if (beyond && SignTestPValue(paired->unit_log_ratios) < kPairedSignificance) {
    judged.change = {ratio, ratio < 1 ? Verdict::Faster : Verdict::Slower, Reason::None};
    return judged;
  }
  // The twin's noise decided it where the cell alone would have been
  // judged at the threshold asked for.
  const bool within_asked = Apart(paired->low, 1) <= asked && Apart(paired->high, 1) <= asked;
  const bool beyond_asked = Apart(ratio, 1) > asked;
  if (judged.threshold > asked && (within_asked || (beyond_asked && !beyond))) {
    judged.change.reason = Reason::NoisyTwin;
  } else {
    judged.change.reason =
        paired->low <= 1 && paired->high >= 1 ? Reason::ForksDisagree : Reason::NearThreshold;
  }
  return judged;
}
