#include "sweep/judging/states.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sweep/judging/rules.h"

double LowerMedian(const std::vector<double>& sorted) { return sorted[(sorted.size() - 1) / 2]; }

std::vector<std::vector<double>> GatherStates(std::span<const double> floors) {
  std::vector<double> sorted(floors.begin(), floors.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::vector<double>> states;
  for (const double floor : sorted) {
    const bool joins =
        !states.empty() &&
        floor < states.back().front() + std::fabs(states.back().front()) * kLevelSeparation;
    if (!joins) states.emplace_back();
    states.back().push_back(floor);
  }
  // Two states a user sees as two costs lie at least the separation apart:
  // where the medians of neighbours lie closer (the floors chained from
  // one state's lowest into the next), they are one state.
  for (std::size_t i = 0; i + 1 < states.size();) {
    const double lower = LowerMedian(states[i]);
    if (LowerMedian(states[i + 1]) < lower + std::fabs(lower) * kLevelSeparation) {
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

std::pair<std::vector<double>, std::vector<double>> AtPooledStates(
    std::span<const double> first, std::span<const double> second) {
  std::vector<double> pooled(first.begin(), first.end());
  pooled.insert(pooled.end(), second.begin(), second.end());
  std::map<double, double> state_of;
  if (!pooled.empty()) {
    for (const std::vector<double>& state : GatherStates(pooled)) {
      for (const double floor : state) state_of[floor] = LowerMedian(state);
    }
  }
  const auto at_states = [&](std::span<const double> floors) {
    std::vector<double> states;
    for (const double floor : floors) states.push_back(state_of.at(floor));
    return states;
  };
  return {at_states(first), at_states(second)};
}
