// What a sweep says of one cell's repeated figures.
#pragma once

#include <span>
#include <vector>

struct Summary {
  double min;
  double q1;  // the lower quartile
  double median;
  double q3;  // the upper quartile
  double max;
};

// The order statistics of `figures`, all 0 for none. Quartiles and median
// interpolate linearly between the two nearest ranks, as most statistics
// tools do by default: the value at rank p * (n - 1), counted from 0.
Summary Summarize(std::span<const double> figures);

// The quantile `p` (0 to 1) of `sorted` (ascending, at least one), by the
// rank rule Summarize's quartiles take.
double Quantile(const std::vector<double>& sorted, double p);

// The interquartile range relative to the median: how far the middle half
// of the figures spreads.
double Spread(const Summary& summary);

// A spread above this marks a cell whose figures disagree too much for its
// minimum to be taken on trust without a second sweep.
inline constexpr double kWideSpread = 0.05;

inline bool IsWideSpread(const Summary& summary) { return Spread(summary) > kWideSpread; }

// The median of `figures` (at least one): of an even number, the mean of
// the middle two.
double Median(std::vector<double> figures);

// How far apart two positive figures lie, relative to the lower: the
// higher over the lower, less 1, the same whichever comes first, so that a
// change and its mirror are judged alike.
double Apart(double one, double other);
