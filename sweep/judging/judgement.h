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
  std::size_t judged;          // the repetitions judged, those that do not count too
};

// The judgement of a cell's repetitions: of none, a floor of 0, unconfirmed.
CellJudgement JudgeCell(std::span<const Repetition> repetitions);

// A sweep's cells, judged together: how many there are, how many floors
// are unconfirmed, how many confirmed ones had not settled, and the share
// of the repetitions judged (in a long sweep, those each cell kept) that
// lie more than kNoisyExcess above their cell's floor.
struct SweepNoise {
  std::size_t cells = 0;
  std::size_t unconfirmed_cells = 0;
  std::size_t unsettled_cells = 0;  // confirmed, but their revisits still found lower floors
  double noisy_measurements = 0;
};

// Adds up the judgements of a sweep's cells, each with whether it settled.
class SweepNoiseTally {
 public:
  void Add(const CellJudgement& cell, bool settled);
  SweepNoise Noise() const;

 private:
  SweepNoise noise_;
  std::size_t measurements_ = 0;
  std::size_t noisy_ = 0;
};

// Whether the sweep's own evidence says its figures may not repeat in the
// next sweep: more than kUnrepeatableShareForWarning of its cells left
// unconfirmed or still finding lower floors when the time ran out.
// Measurements far above their floor say nothing of the floor's repeating,
// and do not count.
bool MayNotRepeat(const SweepNoise& noise);
