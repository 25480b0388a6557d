// One cell of a sweep as its results tell it: what it measured, its
// figures and what the rules said of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/judging/forks.h"
#include "sweep/judging/judgement.h"
#include "sweep/judging/pairs.h"
#include "sweep/judging/placements.h"
#include "sweep/judging/verdict.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/passes.h"

// What names a workload's cell besides its routine.
struct WorkloadKey {
  std::string mix;
  std::size_t footprint;
  Dependence dependence;
  bool aligned_starts;  // the routine takes 16-byte-aligned texts only: all at offset 0
  double mean_length;   // of the texts measured
};

// One cell's figures, per call in ticks, and their judgement across its
// forks (ForkedCell): what it measured, and with a baseline its change.
struct CellResult : ForkedCell {
  std::string_view routine;
  std::size_t length = 0;  // a grid's cell...
  std::size_t offset = 0;
  std::optional<WorkloadKey> workload;  // ...or a workload's
  uint32_t calls = 0;                   // per measurement
  // With a baseline: whether this is the baseline's own cell, and then the
  // noise its twin shows over the run's cells (PoolTwin: its pairs are the
  // baseline beside itself); or else its change against the baseline's
  // cell of the same text or workload, if the baseline measured one.
  bool is_baseline = false;
  std::optional<double> twin_noise;
  std::optional<PairedChange> versus_baseline;
  // Where its routine's code lay: the placement each fork measured its floors at
  // (none for the system's function, which lies where the system put it),
  // and how far the placements' floors lay apart.
  std::vector<std::size_t> fork_placements;
  std::optional<PlacementSpread> placements;
};

// One fork's figures of a cell, and what its ticks are worth at the
// sweep's clock: the sweep's ticks per core cycle over the fork's.
struct ForkFigures {
  const CellFigures* figures;
  double scale;
};

// The result of a grid's cell of `routine` from its figures in each fork
// (at least one), the routine measured at `fork_placements` (one for each
// fork, or none for a routine without placements).
CellResult CellResultOf(std::string_view routine, const Cell& cell,
                        std::span<const ForkFigures> forks,
                        std::span<const std::size_t> fork_placements = {});

// The result of a workload's cell of `routine` from its figures in each
// fork (at least one), as CellResultOf.
CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                std::span<const ForkFigures> forks,
                                std::span<const std::size_t> fork_placements = {});

// Sets the twin's noise of every cell of `baseline` (a routine of the
// cells), pooled over them all, and every other cell's change against the
// baseline's cell that measured the same length and offset, or the same
// workload on texts of the same kind of start, judged by their pairs with
// `threshold` and the twin (JudgePairedChange).
void CompareWithBaseline(std::vector<CellResult>& cells, std::string_view baseline,
                         double threshold);

// How far `cell`'s placements' floors lay apart (SpreadOverPlacements),
// if its routine's floors were measured at two placements or more.
std::optional<double> SpreadOf(const CellResult& cell);

// "QorbStrLen1A/len:191/offset:1", or for a workload
// "QorbStrLen1A/mix:spec2017/footprint:16384/chained": the name a cell goes
// by in JSON.
std::string CellName(const CellResult& cell);
