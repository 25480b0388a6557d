/*
 * Order statistics over a cell's figures, each taken from a sorted copy, and the relative measures
 * drawn from them.
 */
#include "sweep/judging/statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

double Quantile(const std::vector<double>& sorted, double p) {
  const double rank = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(rank));
  // At p = 1 the rank is the last index, and the next would lie past the end. For 10, 20, 30, 40
  // at p = 0.25, rank 0.75 gives 17.5.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = rank - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

Summary Summarize(std::span<const double> figures) {
  // Quantile needs a figure: size() - 1 would wrap around at none.
  if (figures.empty()) return {0, 0, 0, 0, 0};
  std::vector<double> sorted(figures.begin(), figures.end());
  std::sort(sorted.begin(), sorted.end());
  return {sorted.front(), Quantile(sorted, 0.25), Quantile(sorted, 0.5), Quantile(sorted, 0.75),
          sorted.back()};
}

double Spread(const Summary& summary) {
  const double range = summary.q3 - summary.q1;
  // An infinite spread keeps differing figures around a zero median above kWideSpread.
  if (summary.median == 0) return range == 0 ? 0 : HUGE_VAL;
  return range / std::fabs(summary.median);
}

double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  const std::size_t middle = figures.size() / 2;
  return figures.size() % 2 == 1 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

double Apart(double one, double other) { return std::max(one, other) / std::min(one, other) - 1; }
