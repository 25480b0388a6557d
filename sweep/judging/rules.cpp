#include "sweep/judging/rules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The figures of the repetitions that count, ascending; of all of them
// when none does.
std::vector<double> CountingFigures(std::span<const Repetition> repetitions) {
  std::vector<double> figures;
  for (const Repetition& repetition : repetitions) {
    if (repetition.counts) figures.push_back(repetition.ticks);
  }
  if (figures.empty()) {
    for (const Repetition& repetition : repetitions) figures.push_back(repetition.ticks);
  }
  std::sort(figures.begin(), figures.end());
  return figures;
}

// The top of the band of figures that agree with `figure`.
double BandTop(double figure) { return figure + std::abs(figure) * kConfirmingBand; }

}  // namespace

double Floor(std::span<const Repetition> repetitions) {
  const std::vector<double> figures = CountingFigures(repetitions);
  return figures.empty() ? 0 : figures.front();
}

bool IsConfirmed(std::span<const Repetition> repetitions) {
  const double floor = Floor(repetitions);
  std::set<int> passes;
  for (const Repetition& repetition : repetitions) {
    if (repetition.counts && repetition.ticks <= BandTop(floor)) {
      passes.insert(repetition.pass);
    }
  }
  return passes.size() >= kConfirmingRepetitions;
}

std::vector<double> Levels(std::span<const Repetition> repetitions) {
  const std::vector<double> figures = CountingFigures(repetitions);
  if (figures.empty()) return {};
  const std::size_t fewest = std::max(
      kConfirmingRepetitions,
      static_cast<std::size_t>(std::ceil(kLevelShare * static_cast<double>(figures.size()))));
  std::vector<double> levels{figures.front()};
  for (std::size_t i = 1; i < figures.size(); ++i) {
    if (figures[i] < levels.back() + std::abs(levels.back()) * kLevelSeparation) continue;
    const auto band_end = std::upper_bound(figures.begin() + static_cast<std::ptrdiff_t>(i),
                                           figures.end(), BandTop(figures[i]));
    if (static_cast<std::size_t>(band_end - figures.begin()) - i >= fewest) {
      levels.push_back(figures[i]);
    }
  }
  return levels;
}

std::size_t NoisyCount(std::span<const Repetition> repetitions) {
  const double floor = Floor(repetitions);
  return static_cast<std::size_t>(
      std::count_if(repetitions.begin(), repetitions.end(), [&](const Repetition& repetition) {
        return repetition.ticks > floor + std::abs(floor) * kNoisyExcess;
      }));
}
