// Workloads: texts drawn from a mix, laid out over a footprint of memory as
// a kind of routine needs them, the order a measurement visits them in, and
// how a workload's cell is measured (a walk along that order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "sweep/measured/mix.h"
#include "sweep/measured/routine_table.h"
#include "sweep/measuring/passes.h"

enum class Dependence {
  Independent,  // the calls never wait for each other: throughput
  Chained,      // each call's text address waits for the result before: latency
};

const char* DependenceName(Dependence dependence);

// What the texts of a layout give every routine measured on them.
struct TextNeeds {
  std::size_t start_alignment;         // 1: the mix's offsets; 16: offset 0 alone
  std::size_t zeros_after_terminator;  // beyond the terminator itself
};

// The entries of a walk's sequence: at least this many, so that no branch
// predictor learns the order of the lengths, as common ones learn a few
// thousand entries walked again and again (docs/method.md); every text is
// in it as often as every other.
inline constexpr std::size_t kFewestSequenceEntries = std::size_t{1} << 18;

// The texts of one workload: drawn from the mix, each starting at its
// drawn offset past a 16-byte boundary (offset 0 for aligned-only
// routines), one after another over the footprint, each followed by the
// zeros its routines need; readable zero bytes before the first (as many
// as a routine may read) and after the last. The sequence visits every
// text, in an order shuffled so that no prefetcher foresees the next, as
// many times as it takes to reach kFewestSequenceEntries, and an even
// number of entries in all.
// The sequence holds a stretch of its own of at least
// kFewestSequenceEntries for each of `walks` walks where a round (two where
// a round's texts are odd) is no longer than that, and one stretch for all
// of them otherwise. Two walks of one routine on one stretch (a cell and
// its pair's partner, or a cell's two dependences) meet texts in an order
// the other has just taught the branch predictors, and drift into each
// other's part of it however far apart they begin: a baseline's floor on a
// workload of short texts fell to a third of its cost alone. Where the
// walks share the sequence, each of their measurements walks a whole
// round, more texts than a predictor holds.
class WorkloadLayout {
 public:
  // The footprint must hold the mix's longest text (CheckFootprint).
  WorkloadLayout(const Mix& mix, std::size_t footprint, const TextNeeds& needs,
                 std::size_t walks = 1);

  struct Text {
    const char* start;
    std::size_t length;
  };
  const std::vector<Text>& Texts() const { return texts_; }
  const std::vector<const char*>& Sequence() const { return sequence_; }
  // The stretch walk `walk` (below the walks the layout was made for) goes
  // round: whole rounds, an even number of entries.
  std::span<const char* const> Stretch(std::size_t walk) const;
  std::size_t Stretches() const { return stretches_; }
  // The entries of the fewest whole rounds that are an even number: one
  // round, or two where a round's texts are odd. A stretch holds a whole
  // number of them, and a walk starts its measurements on one.
  std::size_t EvenRoundsEntries() const {
    return texts_.size() % 2 == 0 ? texts_.size() : 2 * texts_.size();
  }
  // The mean length of the texts, each as often as the sequence visits it.
  double MeanLength() const;
  // The bytes the layout may read from, around its texts.
  const char* BufferBegin() const { return buffer_.get(); }
  const char* BufferEnd() const { return buffer_.get() + size_; }

 private:
  struct AlignedDelete {
    void operator()(char* bytes) const;
  };
  std::size_t size_;
  std::unique_ptr<char, AlignedDelete> buffer_;
  std::vector<Text> texts_;
  std::vector<const char*> sequence_;
  std::size_t walks_;
  std::size_t stretches_;  // 1, or one for each walk
};

// One cell of a workload run: routines[routine] on the texts of
// mixes[mix] over footprints[footprint] bytes, its calls independent or
// chained.
struct WorkloadCell {
  std::size_t routine;
  std::size_t mix;
  std::size_t footprint;
  Dependence dependence;
};

// The cells for the routines with the given indices (in that order), each
// on every mix, footprint and dependence, in that order.
std::vector<WorkloadCell> BuildWorkloadCells(std::span<const std::size_t> routine_indices,
                                             std::size_t mixes, std::size_t footprints,
                                             std::span<const Dependence> dependences);

// The layouts a run's cells are measured on: one for each mix and
// footprint and each kind of start (any, or 16-byte-aligned), with as many
// zeros after every text as the routine of the table that needs the most,
// whether the run measures it or not. Each cell has `walks_per_cell` walks
// (2 with a baseline: its own and its pair's partner's), numbered as
// WorkloadRunners numbers them: walk c * cells + i is cell i's (c + 1)-th.
class WorkloadLayouts {
 public:
  WorkloadLayouts(std::span<const SweepRoutine> routines, std::span<const WorkloadCell> cells,
                  std::span<const Mix> mixes, std::span<const std::size_t> footprints,
                  std::size_t walks_per_cell = 1);
  const WorkloadLayout& For(const WorkloadCell& cell) const;
  // The walk of its layout that run-wide walk `walk` is: the cells of one
  // layout, then their second walks, and so on.
  std::size_t WalkOnLayout(std::size_t walk) const;
  // The run-wide walk of cell `cell`'s pair's partner: its second.
  std::size_t PartnerWalk(std::size_t cell) const;

 private:
  std::span<const SweepRoutine> routines_;
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::unique_ptr<WorkloadLayout>>
      layouts_;                               // by mix, footprint and start alignment
  std::vector<std::size_t> rank_on_layout_;   // by cell: its place among its layout's cells
  std::vector<std::size_t> cells_on_layout_;  // by cell: how many cells its layout has
  std::size_t walks_per_cell_;
};

// A routine's result that is not the length of one of a cell's texts.
struct WorkloadWrongResult {
  WorkloadCell cell;
  std::size_t length;
  std::size_t offset;
  uint32_t result;
  std::optional<std::size_t> placement{};  // as WrongResult's
};

// Calls every cell's routine once on each text of its layout, as it is
// measured and at each of its placements; the first wrong result, if any.
std::optional<WorkloadWrongResult> FindWrongWorkloadResult(std::span<const SweepRoutine> routines,
                                                           std::span<const WorkloadCell> cells,
                                                           const WorkloadLayouts& layouts);

// For each of `cells`, the cell of the routine `baseline` (an index into
// `routines`) that measures the same texts: the baseline's own cells their
// own, the others' that of the same mix, footprint and dependence on texts
// of the same kind of start, if the baseline measured one.
std::vector<std::optional<std::size_t>> BaselineWorkloadCells(
    std::span<const SweepRoutine> routines, std::span<const WorkloadCell> cells,
    std::size_t baseline);

// The largest layout (its texts and the bytes around them) whose bytes are
// read ahead of every measurement: a core's own caches hold it (1 MiB of
// second-level cache a core on family 26). The bytes of a larger one the
// two loops of a measurement meet from farther out, each as the other and
// the cells before left them.
inline constexpr std::size_t kWarmedBytes = std::size_t{1} << 20;
// The stride of those reads: a cache line.
inline constexpr std::size_t kWarmedLine = 64;

// Reads a byte of every cache line of `bytes` (a layout's, whose texts the
// walk names) and the next `entries` entries of `walk`, round the end of
// its stretch, so that both loops of the measurement that follows meet them
// in the caches. The cells measured before may have taken them out (a walk
// over 16 MiB takes a 16 KiB workload's texts and its stretch of addresses
// out); the first loop of a measurement, the reference loop, then met them
// cold and the second warm, and the figures, the timed loop less the
// reference, came out too low or impossible. The walk's position stays.
void WarmWalk(const Walk& walk, std::size_t entries, std::span<const char> bytes);

// The walks a cell of a paired run takes: its own and its pair's partner's.
inline constexpr std::size_t kWalksOfAPairedCell = 2;

// The partners of a paired run's cells (`layouts` made with
// kWalksOfAPairedCell walks a cell): for each cell the baseline has a cell
// of the same texts for (BaselineWorkloadCells), that cell's runner on the
// cell's partner walk (PartnerWalk), a stretch of those texts of its own.
std::vector<std::optional<Partner>> WorkloadPartners(std::span<const SweepRoutine> routines,
                                                     std::span<const WorkloadCell> cells,
                                                     const WorkloadLayouts& layouts,
                                                     std::size_t baseline);

// The runners of a workload run's cells, each walking its stretch of its
// layout's sequence (independent or chained calls); they refer to
// `routines` and `layouts`, which must outlive them. Runner j is walk
// `first_walk` + j of the run (WorkloadLayouts): the cells' own walks are
// 0 to cells - 1, their partners' walks PartnerWalk(i) for cell i. Each
// walks from the start of a stretch of its own where its layout has one
// (WorkloadLayout), of the one sequence otherwise, whose round is then
// more texts than a predictor holds. Each measurement walks whole rounds,
// so every runner of a layout measures the same texts, in other orders.
std::vector<CellRunner> WorkloadRunners(std::span<const SweepRoutine> routines,
                                        std::span<const WorkloadCell> cells,
                                        const WorkloadLayouts& layouts, std::size_t first_walk = 0);

// The bytes the mix's longest text takes in a layout, with its offset and
// zeros: a footprint must hold at least that much.
std::size_t LongestTextSpace(const Mix& mix);

// Throws UsageError when `footprint` cannot hold the mix's longest text.
void CheckFootprint(const Mix& mix, std::size_t footprint);
