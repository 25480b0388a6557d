#include "sweep/judging/forks.h"

#include <algorithm>
#include <cmath>

#include "sweep/judging/rules.h"
#include "sweep/judging/states.h"
#include "sweep/judging/statistics.h"

AcrossForks JudgeAcrossForks(std::span<const double> fork_floors) {
  std::vector<double> sorted(fork_floors.begin(), fork_floors.end());
  std::sort(sorted.begin(), sorted.end());
  AcrossForks judged{sorted.front(), false, Median(sorted), {}};
  const std::vector<std::vector<double>> states = GatherStates(sorted, kLevelSeparation);
  for (const std::vector<double>& state : states) {
    judged.states.push_back({LowerMedian(state), state.size()});
    if (!judged.confirmed && state.size() >= kForksToConfirm) {
      judged.floor = judged.states.back().floor;
      judged.confirmed = true;
    }
  }
  return judged;
}

bool MostlyImpossible(uint64_t measurements, uint64_t impossible) {
  return impossible * 2 > measurements;
}

ForkedCell JudgeCellAcrossForks(std::span<const ForkCell> forks) {
  ForkedCell cell;
  std::vector<std::vector<PairRatio>> pairs;
  std::vector<double> scales;
  for (const ForkCell& fork : forks) {
    pairs.emplace_back(fork.pairs.begin(), fork.pairs.end());
    scales.push_back(fork.scale);
  }
  cell.paired = JudgePairs(pairs);
  cell.paired_placements = JudgePairedPlacements(pairs, scales);
  // Each fork's repetitions at the sweep's clock, their passes told apart
  // by fork; and its floor.
  std::vector<Repetition> pooled;
  for (std::size_t fork = 0; fork < forks.size(); ++fork) {
    const ForkCell& figures = forks[fork];
    cell.measurements += figures.measurements;
    cell.impossible += figures.impossible;
    if (MostlyImpossible(figures.measurements, figures.impossible)) continue;
    std::vector<Repetition> scaled(figures.repetitions.begin(), figures.repetitions.end());
    for (Repetition& repetition : scaled) {
      repetition.ticks *= figures.scale;
      repetition.pass += static_cast<int64_t>(fork) << 40;
    }
    // Nor does one all of whose measurements of the cell were impossible.
    if (!scaled.empty()) {
      cell.fork_floors.push_back(Floor(scaled));
      cell.forks_of_floors.push_back(fork);
    }
    cell.settled = cell.settled && figures.settled;
    // When none counts, the judgement is of all of them, and so are these.
    for (Repetition repetition : CountingOrAll(scaled)) {
      repetition.counts = true;  // of those each fork's judgement takes
      pooled.push_back(repetition);
    }
  }
  for (const Repetition& repetition : pooled) cell.ticks.push_back(repetition.ticks);
  if (cell.fork_floors.empty()) {
    // No possible measurement at all: a floor of no cost, unconfirmed,
    // which no verdict and no mean takes.
    cell.judgement = JudgeCell({});
    return cell;
  }
  if (forks.size() == 1) {
    cell.judgement = JudgeCell(forks.front().repetitions);
    cell.fork_median = cell.fork_floors.front();
    cell.states = {{cell.fork_floors.front(), 1}};
    return cell;
  }
  if (cell.fork_floors.size() == 1) {
    // One fork's floor of several is no floor another process met.
    cell.judgement = JudgeCell(pooled);
    cell.judgement.confirmed = false;
    cell.settled = false;
    cell.fork_median = cell.fork_floors.front();
    cell.states = {{cell.fork_floors.front(), 1}};
    return cell;
  }
  const AcrossForks across = JudgeAcrossForks(cell.fork_floors);
  // The floor is the forks' (JudgeAcrossForks): a repetition below it (of a
  // fork's lone low floor, or below the middle of the floor's state) is no
  // cost the machine gives again, and does not count.
  cell.ticks.clear();
  for (Repetition& repetition : pooled) {
    repetition.counts = repetition.ticks >= across.floor;
    if (repetition.counts) cell.ticks.push_back(repetition.ticks);
  }
  cell.judgement = JudgeCell(pooled);
  cell.judgement.confirmed = across.confirmed;
  // Across forks, a floor that a second process met again is as settled as
  // the machine lets it be: a fork's own settling only decides how long that
  // fork measures, and a fork of a few seconds seldom settles every cell,
  // so that the forks' "all settled" would call most cells of any forked
  // sweep unsettled and warn on every one.
  cell.settled = across.confirmed;
  // Its levels are the states from the floor's up.
  cell.judgement.levels.clear();
  for (const State& state : across.states) {
    if (state.floor >= across.floor) cell.judgement.levels.push_back(state.floor);
  }
  cell.fork_median = across.median;
  cell.states = across.states;
  return cell;
}

bool MarginWithinReach(double margin, std::span<const std::optional<double>> reaches) {
  double reach = 0;
  for (const std::optional<double>& each : reaches) reach += each.value_or(0);
  return reach > 0 && margin - 1 <= reach;
}

std::optional<double> FloorReach(const ForkedCell& cell) {
  const double floor = cell.judgement.summary.min;
  const std::vector<double>& floors =
      cell.fork_floors.size() > 1 ? cell.fork_floors : cell.judgement.levels;
  if (floors.size() < 2 || !(floor > 0)) return std::nullopt;
  const auto [lowest, highest] = std::minmax_element(floors.begin(), floors.end());
  return (*highest - *lowest) / 2 / floor;
}
