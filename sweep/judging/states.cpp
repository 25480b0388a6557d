#include "sweep/judging/states.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double LowerMedian(const std::vector<double>& sorted) { return sorted[(sorted.size() - 1) / 2]; }

std::vector<std::vector<double>> GatherStates(std::span<const double> floors, double separation) {
  std::vector<double> sorted(floors.begin(), floors.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::vector<double>> states;
  for (const double floor : sorted) {
    const double lowest = states.empty() ? 0 : states.back().front();
    const bool joins = !states.empty() && floor < lowest + std::fabs(lowest) * separation;
    if (!joins) states.emplace_back();
    states.back().push_back(floor);
  }
  // Two states a user sees as two costs lie at least the separation apart:
  // where the medians of neighbours lie closer (the floors chained from
  // one state's lowest into the next), they are one state.
  for (std::size_t i = 0; i + 1 < states.size();) {
    const double lower = LowerMedian(states[i]);
    if (LowerMedian(states[i + 1]) < lower + std::fabs(lower) * separation) {
      states[i].insert(states[i].end(), states[i + 1].begin(), states[i + 1].end());
      // The merged state's median lies no lower than its first part's, so
      // it stays apart from the state below; the next may now be near it.
      states.erase(states.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
  return states;
}

std::pair<std::vector<double>, std::vector<double>> AtPooledStates(std::span<const double> first,
                                                                   std::span<const double> second,
                                                                   double separation) {
  std::vector<double> pooled(first.begin(), first.end());
  pooled.insert(pooled.end(), second.begin(), second.end());
  // The states hold the floors in ascending order, one after another: the
  // floors' order ascending walks them floor by floor.
  std::vector<std::size_t> ascending(pooled.size());
  std::iota(ascending.begin(), ascending.end(), std::size_t{0});
  std::stable_sort(ascending.begin(), ascending.end(),
                   [&](std::size_t a, std::size_t b) { return pooled[a] < pooled[b]; });
  std::vector<double> at_states(pooled.size());
  std::size_t next = 0;
  for (const std::vector<double>& state : GatherStates(pooled, separation)) {
    const double at = LowerMedian(state);
    for (std::size_t k = 0; k < state.size(); ++k) at_states[ascending[next++]] = at;
  }
  const auto split = at_states.begin() + static_cast<std::ptrdiff_t>(first.size());
  return {{at_states.begin(), split}, {split, at_states.end()}};
}
