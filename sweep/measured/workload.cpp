#include "sweep/measured/workload.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "routines/catalogue.h"
#include "sweep/basics/seeded_draws.h"
#include "sweep/basics/usage_error.h"
#include "sweep/measured/placements.h"
#include "sweep/measured/texts.h"

namespace {

constexpr std::size_t kTextAlignment = 16;
// Readable bytes before the first text and after the last: as far as a
// routine may read.
constexpr std::size_t kLead = kMostBytesRead;
constexpr std::size_t kTail = kMostBytesRead;

// The space a text takes from the start of its 16-byte block.
std::size_t TextSpace(std::size_t length, std::size_t offset, std::size_t zeros) {
  return offset + length + 1 + zeros;
}

}  // namespace

const char* DependenceName(Dependence dependence) {
  return dependence == Dependence::Chained ? "chained" : "independent";
}

std::size_t LongestTextSpace(const Mix& mix) {
  return TextSpace(LongestLength(mix), kTextAlignment - 1, kMostZerosAfterTerminator);
}

void WorkloadLayout::AlignedDelete::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t{kPageSize});
}

void CheckFootprint(const Mix& mix, std::size_t footprint) {
  if (footprint < LongestTextSpace(mix)) {
    throw UsageError("footprint " + std::to_string(footprint) + " is too small for mix '" +
                     mix.name + "', whose longest text takes " +
                     std::to_string(LongestTextSpace(mix)) + " bytes");
  }
}

WorkloadLayout::WorkloadLayout(const Mix& mix, std::size_t footprint, const TextNeeds& needs,
                               std::size_t walks)
    : size_((CheckFootprint(mix, footprint), kLead + footprint + kTail)),
      buffer_(static_cast<char*>(::operator new[](size_, std::align_val_t{kPageSize}))),
      walks_(std::max<std::size_t>(walks, 1)),
      stretches_(1) {
  char* const bytes = buffer_.get();
  std::memset(bytes, 0, size_);
  MixSampler sampler(mix);
  const std::size_t end = kLead + footprint;
  std::size_t place = kLead;
  for (;;) {
    DrawnText drawn = sampler.Draw();
    if (needs.start_alignment != 1) drawn.offset = 0;
    const std::size_t block = (place + kTextAlignment - 1) / kTextAlignment * kTextAlignment;
    const std::size_t space = TextSpace(drawn.length, drawn.offset, needs.zeros_after_terminator);
    if (block + space > end) break;
    char* const text = bytes + block + drawn.offset;
    WritePhraseText(text, drawn.length);
    texts_.push_back({text, drawn.length});
    place = block + space;
  }
  // The first draw that would not fit ends the layout. The longest text
  // fits the footprint, so at least one does.

  // The same shuffle in every sweep and on every system.
  std::mt19937_64 generator(kSweepSeed);
  std::vector<std::size_t> order(texts_.size());
  // A walk takes its entries two at a time: an even number of them, so
  // that no pair straddles the end of its stretch: rounds in steps of two
  // where a round is odd.
  const std::size_t step = EvenRoundsEntries() / texts_.size();
  const auto rounds_for = [&](std::size_t entries) {
    const std::size_t rounds = (entries + texts_.size() - 1) / texts_.size();
    return (rounds + step - 1) / step * step;
  };
  std::size_t rounds = rounds_for(kFewestSequenceEntries);
  if (walks_ > 1 && EvenRoundsEntries() <= kFewestSequenceEntries) {
    stretches_ = walks_;
    rounds *= walks_;
  }
  sequence_.reserve(rounds * texts_.size());
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<std::size_t>(UniformBelow(generator, i))]);
    for (const std::size_t i : order) sequence_.push_back(texts_[i].start);
  }
}

std::span<const char* const> WorkloadLayout::Stretch(std::size_t walk) const {
  if (walk >= walks_)
    throw std::logic_error("a walk beyond those its workload layout was made for");
  if (stretches_ == 1) return sequence_;
  const std::size_t entries = sequence_.size() / stretches_;
  return std::span<const char* const>(sequence_).subspan(walk * entries, entries);
}

double WorkloadLayout::MeanLength() const {
  double total = 0;
  for (const Text& text : texts_) total += static_cast<double>(text.length);
  return total / static_cast<double>(texts_.size());
}

std::vector<WorkloadCell> BuildWorkloadCells(std::span<const std::size_t> routine_indices,
                                             std::size_t mixes, std::size_t footprints,
                                             std::span<const Dependence> dependences) {
  std::vector<WorkloadCell> cells;
  for (const std::size_t routine : routine_indices) {
    for (std::size_t mix = 0; mix < mixes; ++mix) {
      for (std::size_t footprint = 0; footprint < footprints; ++footprint) {
        for (const Dependence dependence : dependences) {
          cells.push_back({routine, mix, footprint, dependence});
        }
      }
    }
  }
  return cells;
}

WorkloadLayouts::WorkloadLayouts(std::span<const SweepRoutine> routines,
                                 std::span<const WorkloadCell> cells, std::span<const Mix> mixes,
                                 std::span<const std::size_t> footprints,
                                 std::size_t walks_per_cell)
    : routines_(routines), walks_per_cell_(std::max<std::size_t>(walks_per_cell, 1)) {
  // Every text is followed by the most zeros any routine of the table
  // needs, whichever routines the run measures: a workload's name then
  // stands for the same texts in every run.
  std::size_t zeros = 0;
  for (const SweepRoutine& routine : routines) {
    zeros = std::max(zeros, routine.facts.zeros_after_terminator);
  }
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, TextNeeds> needs;
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::size_t> counts;
  for (const WorkloadCell& cell : cells) {
    const std::size_t alignment = routines[cell.routine].facts.start_alignment;
    needs[{cell.mix, cell.footprint, alignment}] = {alignment, zeros};
    rank_on_layout_.push_back(counts[{cell.mix, cell.footprint, alignment}]++);
  }
  for (const WorkloadCell& cell : cells) {
    cells_on_layout_.push_back(
        counts[{cell.mix, cell.footprint, routines[cell.routine].facts.start_alignment}]);
  }
  for (const auto& [key, need] : needs) {
    const auto& [mix, footprint, alignment] = key;
    layouts_[key] = std::make_unique<WorkloadLayout>(mixes[mix], footprints[footprint], need,
                                                     counts[key] * walks_per_cell_);
  }
}

std::size_t WorkloadLayouts::WalkOnLayout(std::size_t walk) const {
  const std::size_t cell = walk % rank_on_layout_.size();
  const std::size_t copy = walk / rank_on_layout_.size();
  if (copy >= walks_per_cell_) throw std::logic_error("a walk beyond its cell's walks");
  return copy * cells_on_layout_[cell] + rank_on_layout_[cell];
}

std::size_t WorkloadLayouts::PartnerWalk(std::size_t cell) const {
  if (walks_per_cell_ < kWalksOfAPairedCell || cell >= rank_on_layout_.size()) {
    throw std::logic_error("a partner walk of layouts made without one");
  }
  return rank_on_layout_.size() + cell;
}

const WorkloadLayout& WorkloadLayouts::For(const WorkloadCell& cell) const {
  return *layouts_.at({cell.mix, cell.footprint, routines_[cell.routine].facts.start_alignment});
}

std::optional<WorkloadWrongResult> FindWrongWorkloadResult(std::span<const SweepRoutine> routines,
                                                           std::span<const WorkloadCell> cells,
                                                           const WorkloadLayouts& layouts) {
  // Both dependences of a routine take the same texts: one check does.
  std::set<std::pair<std::size_t, const WorkloadLayout*>> checked;
  for (const WorkloadCell& cell : cells) {
    if (!checked.insert({cell.routine, &layouts.For(cell)}).second) continue;
    for (const WorkloadLayout::Text& text : layouts.For(cell).Texts()) {
      if (const std::optional<WrongLength> wrong =
              FindWrongLength(routines[cell.routine], text.start, text.length)) {
        return WorkloadWrongResult{cell, text.length,
                                   reinterpret_cast<std::uintptr_t>(text.start) % kTextAlignment,
                                   wrong->result, wrong->placement};
      }
    }
  }
  return std::nullopt;
}

void WarmWalk(const Walk& walk, std::size_t entries, std::span<const char> bytes) {
  unsigned char read = 0;
  for (std::size_t line = 0; line < bytes.size(); line += kWarmedLine) {
    read |=
        *static_cast<const volatile unsigned char*>(static_cast<const void*>(bytes.data() + line));
  }
  const auto size = static_cast<std::size_t>(walk.end - walk.start);
  auto at = static_cast<std::size_t>(walk.position - walk.start);
  for (std::size_t entry = 0; entry < entries; ++entry) {
    read |= static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(
        *static_cast<const char* const volatile*>(walk.start + at)));
    if (++at == size) at = 0;
  }
  // The loads must happen: their result goes where the compiler cannot see.
  asm volatile("" : : "r"(read));
}

std::vector<CellRunner> WorkloadRunners(std::span<const SweepRoutine> routines,
                                        std::span<const WorkloadCell> cells,
                                        const WorkloadLayouts& layouts, std::size_t first_walk) {
  std::vector<CellRunner> runners;
  runners.reserve(cells.size());
  for (const WorkloadCell& cell : cells) {
    const SweepRoutine& routine = routines[cell.routine];
    const std::size_t walk_index = first_walk + runners.size();
    const std::span<const char* const> stretch =
        layouts.For(cell).Stretch(layouts.WalkOnLayout(walk_index));
    // Each measurement goes on from where the one before ended (from the
    // next round's start, after runs of a few calls), a whole number of
    // rounds, so that it visits every text alike while the predictors meet
    // the whole long sequence, never one short part again and again.
    // The stack stands against the start of the texts' space: the same
    // place in every run.
    Walk walk{stretch.data(), stretch.data() + stretch.size(), stretch.data(), 0,
              layouts.For(cell).BufferBegin() + kLead};
    const bool chained = cell.dependence == Dependence::Chained;
    const auto round = static_cast<uint32_t>(layouts.For(cell).Texts().size());
    // The walk takes its entries in pairs from an even one: a round of an
    // odd number of texts starts on an even entry every second round.
    const std::size_t even_rounds = layouts.For(cell).EvenRoundsEntries();
    const std::span<const char> warmed_bytes(
        layouts.For(cell).BufferBegin(),
        static_cast<std::size_t>(layouts.For(cell).BufferEnd() - layouts.For(cell).BufferBegin()));
    const bool warmed = warmed_bytes.size() <= kWarmedBytes;
    // Every way of running the cell walks on from where the last run left
    // the walk; but a pair's reference run leaves it where it began, so
    // that the timed run after it walks the same entries, with nothing
    // (no warming, no move to a round) between the pair's timed runs.
    const auto shared_walk = std::make_shared<Walk>(walk);
    // The runs with the routine as `placed` calls it: at any of its
    // placements, along the one walk of the cell.
    const auto runs_of = [shared_walk, chained, round, even_rounds, warmed,
                          warmed_bytes](const SweepRoutine& placed) {
      return [placed, shared_walk, chained, round, even_rounds, warmed, warmed_bytes](
                 uint32_t calls, Runs which) {
        Walk& walked = *shared_walk;
        if (which == Runs::TimedOnly)
          return CheckedWalkTicks(placed, walked, calls, chained, which);
        // A measurement of whole rounds starts on a round, wherever the
        // runs of a few calls before it (the first run, the framing's)
        // left the walk.
        if (calls % round == 0) {
          const auto at = static_cast<std::size_t>(walked.position - walked.start);
          const std::size_t past = at % even_rounds;
          if (past != 0) {
            const auto size = static_cast<std::size_t>(walked.end - walked.start);
            walked.position = walked.start + (at + even_rounds - past) % size;
          }
        }
        if (calls % round == 0 && warmed) {
          WarmWalk(walked, 2 * std::size_t{calls}, warmed_bytes);
        }
        const char* const* const from = walked.position;
        const RunTicks ticks = CheckedWalkTicks(placed, walked, calls, chained, which);
        if (which == Runs::ReferenceOnly) walked.position = from;
        return ticks;
      };
    };
    runners.push_back(PlacedRunner(routine, round, runs_of));
  }
  return runners;
}

std::vector<std::optional<Partner>> WorkloadPartners(std::span<const SweepRoutine> routines,
                                                     std::span<const WorkloadCell> cells,
                                                     const WorkloadLayouts& layouts,
                                                     std::size_t baseline) {
  const std::vector<std::optional<std::size_t>> baseline_cells =
      BaselineWorkloadCells(routines, cells, baseline);
  std::vector<std::optional<Partner>> partners(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!baseline_cells[i]) continue;
    const std::size_t partner_cell = *baseline_cells[i];
    partners[i] = Partner{partner_cell, WorkloadRunners(routines, cells.subspan(partner_cell, 1),
                                                        layouts, layouts.PartnerWalk(i))
                                            .front()};
  }
  return partners;
}

std::vector<std::optional<std::size_t>> BaselineWorkloadCells(
    std::span<const SweepRoutine> routines, std::span<const WorkloadCell> cells,
    std::size_t baseline) {
  using Texts = std::tuple<std::size_t, std::size_t, Dependence, std::size_t>;
  const auto texts_of = [&](const WorkloadCell& cell) {
    return Texts{cell.mix, cell.footprint, cell.dependence,
                 routines[cell.routine].facts.start_alignment};
  };
  std::map<Texts, std::size_t> baseline_cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].routine == baseline) baseline_cells[texts_of(cells[i])] = i;
  }
  std::vector<std::optional<std::size_t>> partners(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto found = baseline_cells.find(texts_of(cells[i]));
    if (found != baseline_cells.end()) partners[i] = found->second;
  }
  return partners;
}
