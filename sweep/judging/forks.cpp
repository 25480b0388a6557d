#include "sweep/judging/forks.h"

#include <algorithm>
#include <cmath>

#include "sweep/judging/rules.h"

namespace {

double Median(const std::vector<double>& sorted) {
  const std::size_t middle = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The lower of the middle two of an even number: a fork's floor itself.
double LowerMedian(const std::vector<double>& sorted) { return sorted[(sorted.size() - 1) / 2]; }

}  // namespace

AcrossForks JudgeAcrossForks(std::span<const double> fork_floors) {
  std::vector<double> sorted(fork_floors.begin(), fork_floors.end());
  std::sort(sorted.begin(), sorted.end());
  AcrossForks judged{sorted.front(), false, Median(sorted), {}};
  // The floors of each state, lowest first.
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
  for (const std::vector<double>& state : states) {
    judged.states.push_back({LowerMedian(state), state.size()});
    if (!judged.confirmed && state.size() >= kForksToConfirm) {
      judged.floor = judged.states.back().floor;
      judged.confirmed = true;
    }
  }
  return judged;
}
