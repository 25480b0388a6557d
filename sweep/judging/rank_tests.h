// Exact rank tests over a few figures a side: how likely a difference at
// least as large is between figures that in truth come from one
// distribution. The figures are forks' floors, each from a process of its
// own, so that they are independent draws; their ranks, not their sizes,
// decide, so that a fork's odd floor weighs no more than any other's.
#pragma once

#include <cstddef>
#include <span>

// The most figures either test takes in all.
inline constexpr std::size_t kMostRankedFigures = 60;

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
