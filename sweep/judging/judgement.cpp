/*
 * Judges one cell's repetitions, then tallies such judgements over a sweep, whose counts decide
 * whether its figures may not repeat.
 */
#include "sweep/judging/judgement.h"

CellJudgement JudgeCell(std::span<const Repetition> repetitions) {
  // The summary is of the repetitions that count, whose minimum is the
  // floor.
  std::vector<double> figures;
  for (const Repetition& repetition : CountingOrAll(repetitions)) {
    figures.push_back(repetition.ticks);
  }
  return {Summarize(figures), IsConfirmed(repetitions), Levels(repetitions),
          NoisyCount(repetitions), repetitions.size()};
}

void SweepNoiseTally::Add(const CellJudgement& cell, bool settled) {
  ++noise_.cells;
  // An unconfirmed cell is not also counted as unsettled, so MayNotRepeat can add the two counts
  // without taking a cell twice.
  if (!cell.confirmed) {
    ++noise_.unconfirmed_cells;
  } else if (!settled) {
    ++noise_.unsettled_cells;
  }
  measurements_ += cell.judged;
  noisy_ += cell.noisy;
}

SweepNoise SweepNoiseTally::Noise() const {
  SweepNoise noise = noise_;
  noise.noisy_measurements =
      measurements_ == 0 ? 0 : static_cast<double>(noisy_) / static_cast<double>(measurements_);
  return noise;
}

bool MayNotRepeat(const SweepNoise& noise) {
  // With no cells both sides are 0, and the strict comparison gives false.
  return static_cast<double>(noise.unconfirmed_cells + noise.unsettled_cells) >
         kUnrepeatableShareForWarning * static_cast<double>(noise.cells);
}
