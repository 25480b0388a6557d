#include "sweep/judging/forks.h"

#include <algorithm>
#include <cmath>

#include "sweep/judging/rules.h"

AcrossForks JudgeAcrossForks(std::span<const double> fork_floors) {
  std::vector<double> sorted(fork_floors.begin(), fork_floors.end());
  std::sort(sorted.begin(), sorted.end());
  AcrossForks judged{sorted.front(), false, 0, {}};
  const std::size_t middle = sorted.size() / 2;
  judged.median =
      sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  judged.confirmed =
      sorted.size() > 1 && sorted[1] <= sorted[0] + std::fabs(sorted[0]) * kConfirmingBand;
  for (const double floor : sorted) {
    const bool joins = !judged.states.empty() &&
                       floor < judged.states.back().floor +
                                   std::fabs(judged.states.back().floor) * kLevelSeparation;
    if (joins) {
      ++judged.states.back().forks;
    } else {
      judged.states.push_back({floor, 1});
    }
  }
  return judged;
}
