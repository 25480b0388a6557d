/*
 * Judges a cell from its repetitions' ticks, with the lowest figure as the common reference:
 * IsConfirmed and NoisyCount measure against Floor, while Levels starts at the same figure and
 * looks for clusters above it. CountingOrAll picks the figures for Floor and Levels. Bands scale
 * with a figure's absolute value, so they lie above it even when it is negative.
 */
#include "sweep/judging/rules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The top of the band of figures that agree with `figure`.
double BandTop(double figure) { return figure + std::abs(figure) * kConfirmingBand; }

}  // namespace

bool MarginWithinLevel(double margin) { return margin - 1 < kLevelSeparation; }

std::vector<Repetition> CountingOrAll(std::span<const Repetition> repetitions) {
  std::vector<Repetition> counting;
  for (const Repetition& repetition : repetitions) {
    if (repetition.counts) counting.push_back(repetition);
  }
  if (counting.empty()) counting.assign(repetitions.begin(), repetitions.end());
  return counting;
}

double Floor(std::span<const Repetition> repetitions) {
  const std::vector<Repetition> figures = CountingOrAll(repetitions);
  // Without figures min_element would return end(), which must not be dereferenced.
  if (figures.empty()) return 0;
  return std::min_element(
             figures.begin(), figures.end(),
             [](const Repetition& a, const Repetition& b) { return a.ticks < b.ticks; })
      ->ticks;
}

bool IsConfirmed(std::span<const Repetition> repetitions) {
  const double floor = Floor(repetitions);
  // A set, so that a pass counts once: with a floor of 100, figures of 100 and 100.4 from one pass
  // are a single confirmation. Where no repetition counts, Floor falls back to all of them but
  // this loop does not, so the cell stays unconfirmed.
  std::set<int64_t> passes;
  for (const Repetition& repetition : repetitions) {
    if (repetition.counts && repetition.ticks <= BandTop(floor)) {
      passes.insert(repetition.pass);
    }
  }
  return passes.size() >= kConfirmingRepetitions;
}

std::vector<double> Levels(std::span<const Repetition> repetitions) {
  std::vector<std::pair<double, int64_t>> figures;  // of those that count, with their passes
  for (const Repetition& repetition : CountingOrAll(repetitions)) {
    figures.emplace_back(repetition.ticks, repetition.pass);
  }
  if (figures.empty()) return {};
  std::sort(figures.begin(), figures.end());
  // The pass that divides the cell's measurements into halves.
  std::vector<int64_t> passes;
  for (const auto& [figure, pass] : figures) passes.push_back(pass);
  std::nth_element(passes.begin(), passes.begin() + static_cast<std::ptrdiff_t>(passes.size() / 2),
                   passes.end());
  const int64_t middle_pass = passes[passes.size() / 2];

  // Of 18 figures the share asks for ceil(3.6) = 4; for small cells kConfirmingRepetitions
  // prevails.
  const std::size_t fewest = std::max(
      kConfirmingRepetitions,
      static_cast<std::size_t>(std::ceil(kLevelShare * static_cast<double>(figures.size()))));
  std::vector<double> levels{figures.front().first};
  for (std::size_t i = 1; i < figures.size(); ++i) {
    const double figure = figures[i].first;
    if (figure < levels.back() + std::abs(levels.back()) * kLevelSeparation) continue;
    std::set<int64_t> band_passes;
    bool early = false;
    bool late = false;
    std::size_t members = 0;
    // The ascending order lets the scan start at the candidate itself and stop at the first figure
    // beyond its band.
    for (std::size_t j = i; j < figures.size() && figures[j].first <= BandTop(figure); ++j) {
      ++members;
      band_passes.insert(figures[j].second);
      early = early || figures[j].second < middle_pass;
      late = late || figures[j].second >= middle_pass;
    }
    if (members >= fewest && band_passes.size() >= kConfirmingRepetitions && early && late) {
      levels.push_back(figure);
    }
  }
  return levels;
}

std::size_t NoisyCount(std::span<const Repetition> repetitions) {
  const double floor = Floor(repetitions);
  // Repetitions that do not count are tallied here too, against a floor that leaves them out where
  // it can.
  return static_cast<std::size_t>(
      std::count_if(repetitions.begin(), repetitions.end(), [&](const Repetition& repetition) {
        return repetition.ticks > floor + std::abs(floor) * kNoisyExcess;
      }));
}
