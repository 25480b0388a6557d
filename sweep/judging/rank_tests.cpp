#include "sweep/judging/rank_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The figures' ranks, from 1, tied figures sharing their mean rank; twice
// each, so that shared ranks stay whole numbers.
std::vector<long> DoubledRanks(std::span<const double> figures) {
  std::vector<std::size_t> order(figures.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return figures[a] < figures[b]; });
  std::vector<long> ranks(figures.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && figures[order[j + 1]] == figures[order[i]]) ++j;
    // Ranks i + 1 to j + 1 shared: their mean, doubled.
    const long doubled = static_cast<long>(i + j + 2);
    for (std::size_t k = i; k <= j; ++k) ranks[order[k]] = doubled;
    i = j + 1;
  }
  return ranks;
}

// How many ways to choose `chosen` of `ranks` give each sum of the chosen
// ranks (doubled, as DoubledRanks gives them): counts by sum, as doubles
// (the counts of up to 60 figures exceed 64 bits, and only their shares
// matter).
std::vector<double> SumCounts(const std::vector<long>& ranks, std::size_t chosen) {
  const long total = std::accumulate(ranks.begin(), ranks.end(), 0L);
  // counts[k][s]: ways to choose k ranks of those seen so far summing to s.
  std::vector<std::vector<double>> counts(chosen + 1,
                                          std::vector<double>(static_cast<std::size_t>(total) + 1));
  counts[0][0] = 1;
  for (const long rank : ranks) {
    for (std::size_t k = chosen; k >= 1; --k) {
      for (long sum = total; sum >= rank; --sum) {
        counts[k][static_cast<std::size_t>(sum)] +=
            counts[k - 1][static_cast<std::size_t>(sum - rank)];
      }
    }
  }
  return counts[chosen];
}

// The share of `counts` (by sum) whose sum lies at least as far from the
// middle `centre` as `observed`.
double TwoSidedShare(const std::vector<double>& counts, double observed, double centre) {
  const double distance = std::fabs(observed - centre);
  double all = 0;
  double extreme = 0;
  for (std::size_t sum = 0; sum < counts.size(); ++sum) {
    all += counts[sum];
    // A small allowance: sums are whole numbers, so only rounding is lost.
    if (std::fabs(static_cast<double>(sum) - centre) >= distance - 1e-9) extreme += counts[sum];
  }
  return all == 0 ? 1 : std::min(1.0, extreme / all);
}

// SumCounts of the ranks of `pooled` without ties, 1 to n doubled, kept for
// each size: most cells' forks tie nowhere, and their counts are then the
// same for every cell.
const std::vector<double>& UntiedSumCounts(std::size_t pooled, std::size_t chosen) {
  static std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> counts;
  const auto found = counts.find({pooled, chosen});
  if (found != counts.end()) return found->second;
  std::vector<long> ranks(pooled);
  for (std::size_t i = 0; i < pooled; ++i) ranks[i] = 2 * static_cast<long>(i + 1);
  return counts.emplace(std::pair{pooled, chosen}, SumCounts(ranks, chosen)).first->second;
}

}  // namespace

double RankSumPValue(std::span<const double> first, std::span<const double> second) {
  if (first.empty() || second.empty()) return 1;
  std::vector<double> pooled(first.begin(), first.end());
  pooled.insert(pooled.end(), second.begin(), second.end());
  const std::vector<long> ranks = DoubledRanks(pooled);
  const long observed =
      std::accumulate(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(first.size()), 0L);
  const long total = std::accumulate(ranks.begin(), ranks.end(), 0L);
  const double centre = static_cast<double>(total) * static_cast<double>(first.size()) /
                        static_cast<double>(pooled.size());
  std::vector<long> sorted = ranks;
  std::sort(sorted.begin(), sorted.end());
  bool tied = false;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    tied = tied || sorted[i] != 2 * static_cast<long>(i + 1);
  const std::vector<double>& counts =
      tied ? SumCounts(ranks, first.size()) : UntiedSumCounts(pooled.size(), first.size());
  return TwoSidedShare(counts, static_cast<double>(observed), centre);
}

double SignedRankPValue(std::span<const double> differences) {
  std::vector<double> sizes;
  std::vector<bool> positive;
  for (const double difference : differences) {
    if (difference == 0) continue;
    sizes.push_back(std::fabs(difference));
    positive.push_back(difference > 0);
  }
  if (sizes.empty()) return 1;
  const std::vector<long> ranks = DoubledRanks(sizes);
  long observed = 0;
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    if (positive[i]) observed += ranks[i];
  }
  // Every sign given alike: the sums of the positive ranks over all 2^n
  // ways, as counts by sum.
  const long total = std::accumulate(ranks.begin(), ranks.end(), 0L);
  std::vector<double> counts(static_cast<std::size_t>(total) + 1);
  counts[0] = 1;
  for (const long rank : ranks) {
    for (long sum = total; sum >= rank; --sum) {
      counts[static_cast<std::size_t>(sum)] += counts[static_cast<std::size_t>(sum - rank)];
    }
  }
  return TwoSidedShare(counts, static_cast<double>(observed), static_cast<double>(total) / 2);
}
