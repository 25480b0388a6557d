#include "sweep/judging/judgement.h"

CellJudgement JudgeCell(std::span<const Repetition> repetitions) {
  // The summary is of the repetitions that count, whose minimum is the
  // floor; of all of them when none counts.
  std::vector<double> counting;
  std::vector<double> all;
  for (const Repetition& repetition : repetitions) {
    all.push_back(repetition.ticks);
    if (repetition.counts) counting.push_back(repetition.ticks);
  }
  return {Summarize(counting.empty() ? all : counting), IsConfirmed(repetitions),
          Levels(repetitions), NoisyCount(repetitions)};
}

void SweepNoiseTally::Add(const CellJudgement& cell, std::size_t repetitions, bool settled) {
  ++noise_.cells;
  if (!cell.confirmed) ++noise_.unconfirmed_cells;
  if (!settled) ++noise_.unsettled_cells;
  measurements_ += repetitions;
  noisy_ += cell.noisy;
}

SweepNoise SweepNoiseTally::Noise() const {
  SweepNoise noise = noise_;
  noise.noisy_measurements =
      measurements_ == 0 ? 0 : static_cast<double>(noisy_) / static_cast<double>(measurements_);
  return noise;
}

bool MayNotRepeat(const SweepNoise& noise) {
  return noise.unconfirmed_cells != 0 ||
         static_cast<double>(noise.unsettled_cells) >
             kUnsettledShareForWarning * static_cast<double>(noise.cells);
}
