// What the rules say of one cell's repetitions, and of a whole sweep's.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "sweep/judging/rules.h"
#include "sweep/judging/statistics.h"

// One cell, judged.
struct CellJudgement {
  Summary summary;             // of the repetitions that count: its minimum is the floor
  bool confirmed;              // IsConfirmed
  std::vector<double> levels;  // Levels: ascending, the first the floor
  std::size_t noisy;           // NoisyCount
};

// The judgement of a cell's repetitions (at least one).
CellJudgement JudgeCell(std::span<const Repetition> repetitions);

// A sweep's cells, judged together: how many there are, how many floors
// are unconfirmed, and the share of all measurements more than
// kNoisyExcess above their cell's floor.
struct SweepNoise {
  std::size_t cells = 0;
  std::size_t unconfirmed_cells = 0;
  std::size_t unsettled_cells = 0;  // whose revisits still found lower floors
  double noisy_measurements = 0;
};

// Adds up the judgements of a sweep's cells, each with the number of its
// repetitions.
class SweepNoiseTally {
 public:
  void Add(const CellJudgement& cell, std::size_t repetitions, bool settled);
  SweepNoise Noise() const;

 private:
  SweepNoise noise_;
  std::size_t measurements_ = 0;
  std::size_t noisy_ = 0;
};

// Whether the sweep's own evidence says its figures may not repeat in the
// next sweep: cells left unconfirmed, or more than kUnsettledShareForWarning
// of them still finding lower floors when the time ran out. Measurements
// far above their floor say nothing of the floor's repeating, and do not
// count.
bool MayNotRepeat(const SweepNoise& noise);
