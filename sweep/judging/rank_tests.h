// Exact rank tests over a few figures a side: how likely a difference at
// least as large is between figures that in truth come from one
// distribution. The figures are forks' floors, each from a process of its
// own, so that they are independent draws; their ranks, not their sizes,
// decide, so that a fork's odd floor weighs no more than any other's.
#pragma once

#include <cstddef>
#include <span>

// The most figures either test takes in all: the exact counts of 60
// figures take a few hundred kilobytes and a few milliseconds.
inline constexpr std::size_t kMostRankedFigures = 60;

// The least p-value the rank-sum test can give `first` figures against
// `second` (every one of one side below every one of the other: 2 of all
// C(first + second, first) splits), and the signed-rank test `pairs`
// differences (all of one sign: 2 of 2^pairs); 1 where a side is empty.
// Below a test's level, no outcome of so few figures can decide.
constexpr double LeastRankSumPValue(std::size_t first, std::size_t second) {
  if (first == 0 || second == 0) return 1;
  double splits = 1;  // C(first + second, first), built up exactly in doubles
  for (std::size_t k = 1; k <= first; ++k) {
    splits = splits * static_cast<double>(second + k) / static_cast<double>(k);
  }
  return 2 / splits > 1 ? 1 : 2 / splits;
}
constexpr double LeastSignedRankPValue(std::size_t pairs) {
  double ways = 1;
  for (std::size_t k = 0; k < pairs; ++k) ways *= 2;
  return 2 / ways > 1 ? 1 : 2 / ways;
}

// The fewest figures a side, of as many on each, whose rank sums can lie
// below `level`, and the fewest pairs whose signed ranks can; 0 when none
// up to kMostRankedFigures in all can.
constexpr std::size_t FewestPerSideToDecide(double level) {
  for (std::size_t n = 1; 2 * n <= kMostRankedFigures; ++n) {
    if (LeastRankSumPValue(n, n) < level) return n;
  }
  return 0;
}
constexpr std::size_t FewestPairsToDecide(double level) {
  for (std::size_t n = 1; n <= kMostRankedFigures; ++n) {
    if (LeastSignedRankPValue(n) < level) return n;
  }
  return 0;
}

// The two-sided p-value of the Mann-Whitney rank test of `first` against
// `second` (each at least one figure, together at most 60): the share of
// all ways to split the pooled figures into groups of those sizes whose
// rank statistic lies at least as far from its middle as theirs. Ties
// count half. 1 when either side is empty.
double RankSumPValue(std::span<const double> first, std::span<const double> second);

// The two-sided p-value of the Wilcoxon signed-rank test of paired
// differences (at most 60): the share of all ways to give the differences'
// sizes signs whose sum of positive ranks lies at least as far from its
// middle as theirs. Differences of zero are left out; tied sizes share
// their mean rank. 1 when none is left.
double SignedRankPValue(std::span<const double> differences);
