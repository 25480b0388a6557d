#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "routines/placements.h"
#include "routines/routines.h"
#include "sweep/command_line.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/mix.h"
#include "sweep/measured/placements.h"
#include "sweep/measured/text_area.h"
#include "sweep/measured/texts.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/walk_timer.h"
#include "tests/support/guard_page.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;

// ---- Grid -------------------------------------------------------------------

TEST(SweepGrid, DefaultLengthsRunToFourThousandInFourStepsPerDoublingWithTheReportsLengths) {
  EXPECT_EQ(DefaultLengths(), kDefaultLengths);
}

TEST(SweepGrid, AlignedOnlyRoutinesRunAtOffsetZeroAlone) {
  const SweepRoutine routines[] = {FakeRoutine("any", 1), FakeRoutine("aligned", 16),
                                   FakeRoutine("also any", 1)};
  const std::vector<std::size_t> chosen{0, 1, 2};
  const std::vector<std::size_t> lengths{0, 191};
  const std::vector<std::size_t> offsets{0, 1, 8};
  const std::vector<Cell> cells = BuildGrid(routines, chosen, lengths, offsets);
  // Routine by routine, offsets ascending, then lengths ascending.
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> expected;
  for (const std::size_t routine : chosen) {
    for (const std::size_t offset : offsets) {
      if (routine == 1 && offset != 0) continue;
      for (const std::size_t length : lengths) expected.emplace_back(routine, offset, length);
    }
  }
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> built;
  for (const Cell& cell : cells) built.emplace_back(cell.routine, cell.offset, cell.length);
  EXPECT_EQ(built, expected);
}

TEST(SweepGrid, EveryRoutineGivesTheLengthOfEveryTextItIsGiven) {
  // The whole default grid at every offset, and the longest text: the
  // layout gives each routine the zeros and the readable memory it needs.
  const std::span<const SweepRoutine> routines = SweepRoutines();
  const std::vector<std::size_t> all = AllRoutines();
  std::vector<std::size_t> lengths = DefaultLengths();
  lengths.push_back(kLongestLength);
  std::vector<std::size_t> offsets(kOffsetCount);
  std::iota(offsets.begin(), offsets.end(), std::size_t{0});
  const std::vector<Cell> cells = BuildGrid(routines, all, lengths, offsets);
  const std::optional<WrongResult> wrong = FindWrongResult(routines, cells);
  EXPECT_FALSE(wrong.has_value()) << routines[wrong->cell.routine].facts.name << " gave "
                                  << wrong->result << " for length " << wrong->cell.length
                                  << " at offset " << wrong->cell.offset;
}

TEST(SweepGrid, PlacesEachTextAtItsOffsetWithZerosBeforeAndAfterIt) {
  // Whatever was in the area before: the lead back to its start is zero,
  // and so are the zeros after the terminator.
  std::memset(TextArea.bytes, 'x', kTextLead + kOffsetCount + 400);
  for (const std::size_t offset : {0u, 3u}) {
    const char* const text = PlaceText(5, offset);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % 64, offset);
    EXPECT_EQ(OffsetOfPlacedText(text), offset);
    EXPECT_EQ(std::string(text), "my ot");
    for (const char* byte = TextArea.bytes; byte < text; ++byte) {
      ASSERT_EQ(*byte, '\0') << "lead byte " << byte - TextArea.bytes << ", offset " << offset;
    }
    for (std::size_t i = 5; i <= 5 + kZerosAfterTerminator; ++i) {
      ASSERT_EQ(text[i], '\0') << i << ", offset " << offset;
    }
  }
  const char* const text = PlaceText(5, 3);
  EXPECT_THROW(PlaceText(kLongestLength + 1, 0), std::invalid_argument);
  EXPECT_THROW(OffsetOfPlacedText(text + kOffsetCount), std::invalid_argument);
}

TEST(SweepGrid, NamesTheCellOfAWrongResult) {
  const SweepRoutine routines[] = {FakeRoutine("good", 1, &OffByOneAtLengthFiveOffsetThree)};
  const std::vector<std::size_t> lengths{4, 5, 6};
  const std::vector<std::size_t> offsets{0, 3};
  const std::vector<std::size_t> first{0};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  const std::optional<WrongResult> wrong = FindWrongResult(routines, cells);
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->cell.length, 5u);
  EXPECT_EQ(wrong->cell.offset, 3u);
  EXPECT_EQ(wrong->result, 6u);
  EXPECT_FALSE(wrong->placement.has_value());

  // Right where it is measured, wrong at its second placement, which a
  // pair's side meets as well.
  const RoutineCalls placements[] = {{&Strlen, &NoTicks},
                                     {&OffByOneAtLengthFiveOffsetThree, &NoTicks}};
  SweepRoutine placed = FakeRoutine("placed", 1, &Strlen);
  placed.placements = placements;
  const std::optional<WrongResult> at_placement =
      FindWrongResult(std::span<const SweepRoutine>(&placed, 1), cells);
  ASSERT_TRUE(at_placement.has_value());
  EXPECT_EQ(at_placement->cell.length, 5u);
  EXPECT_EQ(at_placement->placement, std::optional<std::size_t>(1));
}

// ---- Mixes and workloads ----------------------------------------------------

TEST(SweepMixes, HoldTheirLengthsOffsetsAndWeights) {
  const Mix spec = ParseMix("spec2017", kLongestLength);
  uint64_t total = 0;
  for (const MixEntry& entry : spec.entries) {
    total += entry.weight;
    EXPECT_EQ(entry.offsets[0] + entry.offsets[8] + entry.offsets[1] + entry.offsets[2] +
                  entry.offsets[4],
              1024u);
  }
  EXPECT_EQ(total, 65536u);  // the frequencies per 65,536 calls
  EXPECT_NEAR(MeanLength(spec), 12.9, 0.05);
  EXPECT_EQ(LongestLength(spec), 128u);

  const Mix uniform = ParseMix("uniform:3-5", kLongestLength);
  ASSERT_EQ(uniform.entries.size(), 3u);
  EXPECT_EQ(uniform.entries[2].length, 5u);
  EXPECT_EQ(uniform.entries[2].offsets, OffsetWeights(kOffsetCount, 1));
  EXPECT_DOUBLE_EQ(MeanLength(uniform), 4);
}

TEST(SweepMixes, DrawTheSameTextsOnEverySystem) {
  // The first draws, pinned: every build of the sweep on every system
  // draws these.
  const std::pair<std::size_t, std::size_t> spec2017[] = {
      {12, 0}, {6, 0},  {18, 8}, {12, 0}, {12, 0}, {13, 0}, {17, 0}, {6, 8},
      {13, 0}, {18, 8}, {18, 8}, {12, 0}, {13, 8}, {6, 8},  {6, 0},  {12, 0}};
  const std::pair<std::size_t, std::size_t> uniform[] = {{35, 8}, {5, 13},  {35, 5}, {26, 2},
                                                         {9, 3},  {14, 15}, {40, 1}, {23, 5}};
  const Mix spec = ParseMix("spec2017", kLongestLength);
  const Mix range = ParseMix("uniform:0-40", kLongestLength);
  using Draws = std::span<const std::pair<std::size_t, std::size_t>>;
  for (const auto& [mix, draws] :
       {std::pair<const Mix*, Draws>{&spec, spec2017}, {&range, uniform}}) {
    MixSampler sampler(*mix);
    for (const auto& [length, offset] : draws) {
      const DrawnText text = sampler.Draw();
      EXPECT_EQ(text.length, length) << mix->name;
      EXPECT_EQ(text.offset, offset) << mix->name;
    }
  }
}

TEST(SweepMixes, DrawTheMixsFrequenciesTheSameWayEveryTime) {
  const Mix spec = ParseMix("spec2017", kLongestLength);
  MixSampler sampler(spec);
  MixSampler again(spec);
  constexpr int kDraws = 1 << 18;
  std::map<std::size_t, int> lengths;
  std::map<std::size_t, int> offsets;
  for (int i = 0; i < kDraws; ++i) {
    const DrawnText text = sampler.Draw();
    const DrawnText same = again.Draw();
    ASSERT_EQ(text.length, same.length) << "draw " << i;
    ASSERT_EQ(text.offset, same.offset) << "draw " << i;
    ++lengths[text.length];
    ++offsets[text.offset];
  }
  // Each frequency within four standard errors of the mix's.
  auto expect_share = [&](int count, double share, const std::string& what) {
    const double error = std::sqrt(share * (1 - share) / kDraws);
    EXPECT_NEAR(count / static_cast<double>(kDraws), share, 4 * error + 1e-9) << what;
  };
  for (const MixEntry& entry : spec.entries) {
    expect_share(lengths[entry.length], entry.weight / 65536.0,
                 "length " + std::to_string(entry.length));
  }
  for (const auto& [offset, count] : {std::pair{0, 526}, {8, 470}, {1, 19}, {2, 6}, {4, 3}}) {
    expect_share(offsets[offset], count / 1024.0, "offset " + std::to_string(offset));
  }
  EXPECT_EQ(offsets.size(), 5u);
}

TEST(SweepWorkloads, LayEveryTextOutAsItsRoutinesNeedAndVisitEveryOneAlike) {
  const Mix mix = ParseMix("uniform:0-40", kLongestLength);
  for (const TextNeeds needs : {TextNeeds{1, 3}, TextNeeds{16, 0}}) {
    const WorkloadLayout layout(mix, 16384, needs);
    const std::vector<WorkloadLayout::Text>& texts = layout.Texts();
    ASSERT_GT(texts.size(), 300u);
    std::set<std::size_t> offsets;
    const char* previous_end = layout.BufferBegin() + kMostBytesRead;
    // The texts are the mix's draws, in the order drawn; aligned-only
    // routines get each at offset 0.
    MixSampler sampler(mix);
    for (const WorkloadLayout::Text& text : texts) {
      const std::size_t offset = reinterpret_cast<std::uintptr_t>(text.start) % 16;
      const DrawnText drawn = sampler.Draw();
      EXPECT_EQ(text.length, drawn.length);
      EXPECT_EQ(offset, needs.start_alignment == 16 ? 0 : drawn.offset);
      offsets.insert(offset);
      // After the text before and its zeros; every byte a routine may read
      // around it inside the buffer.
      EXPECT_GE(text.start, previous_end);
      EXPECT_GE(text.start - kMostBytesRead, layout.BufferBegin());
      EXPECT_LE(text.start + text.length + 1 + kMostBytesRead, layout.BufferEnd());
      EXPECT_EQ(std::strlen(text.start), text.length);
      for (std::size_t i = 0; i <= needs.zeros_after_terminator; ++i) {
        EXPECT_EQ(text.start[text.length + i], '\0');
      }
      previous_end = text.start + text.length + 1 + needs.zeros_after_terminator;
    }
    EXPECT_LE(previous_end, layout.BufferBegin() + kMostBytesRead + 16384);
    EXPECT_EQ(offsets.size(), needs.start_alignment == 16 ? 1u : 16u);
    if (needs.start_alignment == 16) EXPECT_EQ(*offsets.begin(), 0u);

    // Every text as often as every other, in an order of its own each round.
    const std::vector<const char*>& sequence = layout.Sequence();
    EXPECT_GE(sequence.size(), kFewestSequenceEntries);
    EXPECT_EQ(sequence.size() % texts.size(), 0u);
    EXPECT_EQ(sequence.size() % 2, 0u);  // the walk takes entries in pairs
    std::map<const char*, std::size_t> visits;
    for (const char* text : sequence) ++visits[text];
    EXPECT_EQ(visits.size(), texts.size());
    for (const auto& [text, count] : visits) EXPECT_EQ(count, sequence.size() / texts.size());
    EXPECT_FALSE(std::equal(sequence.begin(), sequence.begin() + texts.size(),
                            sequence.begin() + texts.size()));
  }
}

TEST(SweepWorkloads, LayOutTheSameTextsWhicheverRoutinesTheRunMeasures) {
  // The table's second routine needs three zeros after each text: the
  // first's cells get the same texts whether the run measures the second
  // or not.
  SweepRoutine routines[] = {FakeRoutine("plain", 1), FakeRoutine("needy", 1)};
  routines[1].facts.zeros_after_terminator = 3;
  const std::vector<Mix> mixes{ParseMix("spec2017", kLongestLength)};
  const std::vector<std::size_t> footprints{16384};
  const std::vector<Dependence> independent{Dependence::Independent};
  const std::vector<std::size_t> plain{0};
  const std::vector<std::size_t> both{0, 1};
  const std::vector<WorkloadCell> alone = BuildWorkloadCells(plain, 1, 1, independent);
  const std::vector<WorkloadCell> beside = BuildWorkloadCells(both, 1, 1, independent);
  const WorkloadLayouts alone_layouts(routines, alone, mixes, footprints);
  const WorkloadLayouts beside_layouts(routines, beside, mixes, footprints);
  const WorkloadLayout& first = alone_layouts.For(alone[0]);
  const WorkloadLayout& second = beside_layouts.For(beside[0]);
  ASSERT_EQ(first.Texts().size(), second.Texts().size());
  EXPECT_DOUBLE_EQ(first.MeanLength(), second.MeanLength());
  for (std::size_t i = 0; i < first.Texts().size(); ++i) {
    ASSERT_EQ(first.Texts()[i].start - first.BufferBegin(),
              second.Texts()[i].start - second.BufferBegin())
        << "text " << i;
    for (std::size_t zero = 0; zero <= 3; ++zero) {
      ASSERT_EQ(first.Texts()[i].start[first.Texts()[i].length + zero], '\0') << "text " << i;
    }
  }
}

// Where in its sequence each walk of the stand-in began, in entries.
std::vector<std::size_t> walk_starts;
RunTicks RecordingWalk(Walk& walk, uint32_t calls, bool, Runs) {
  const auto size = static_cast<std::size_t>(walk.end - walk.start);
  const auto at = static_cast<std::size_t>(walk.position - walk.start);
  walk_starts.push_back(at);
  walk.position = walk.start + (at + 2 * std::size_t{calls}) % size;
  return {1000, 2000};
}

TEST(SweepWorkloads, StartEveryMeasurementOfWholeRoundsOnARound) {
  // Runs of a few calls (the first run, the framing's) leave the walk
  // inside a round; a measurement of whole rounds still visits every text
  // alike only from a round's start, and the walk takes its entries in
  // pairs from an even one. Footprints of an even and of an odd number of
  // texts.
  const SweepRoutine routines[] = {FakeRoutine("walker", 1, &NoLength, &RecordingWalk)};
  const std::vector<Mix> mixes{ParseMix("spec2017", kLongestLength)};
  const std::vector<std::size_t> first{0};
  const std::vector<WorkloadCell> cells =
      BuildWorkloadCells(first, 1, 1, std::vector<Dependence>{Dependence::Independent});
  std::set<uint32_t> parities;
  for (std::size_t footprint = 16384; parities.size() < 2 && footprint < 16384 + 4096;
       footprint += 16) {
    const std::vector<std::size_t> footprints{footprint};
    const WorkloadLayouts layouts(routines, cells, mixes, footprints);
    const std::vector<CellRunner> runners = WorkloadRunners(routines, cells, layouts);
    const uint32_t round = runners[0].calls_step;
    if (!parities.insert(round % 2).second) continue;
    ASSERT_GT(round, 100u);
    walk_starts.clear();
    runners[0].run(1);
    runners[0].run(2);
    for (int measurement = 0; measurement < 4; ++measurement) runners[0].run(round);
    ASSERT_EQ(walk_starts.size(), 6u);
    EXPECT_EQ(walk_starts[1], 2u);  // a few calls go on where the walk stood
    EXPECT_GE(walk_starts[2], 6u);  // forward, never back over what it walked
    for (std::size_t i = 2; i < walk_starts.size(); ++i) {
      EXPECT_EQ(walk_starts[i] % round, 0u) << round << " texts, measurement " << i;
      EXPECT_EQ(walk_starts[i] % 2, 0u) << round << " texts, measurement " << i;
    }
  }
  EXPECT_EQ(parities.size(), 2u);
}

TEST(SweepWorkloads, WalkAPairsTimedRunOverTheEntriesItsReferenceRunWalked) {
  // A pair's reference run, then its timed run: over the same entries,
  // the timed run where the reference run began; then the walk goes on.
  const SweepRoutine routines[] = {FakeRoutine("walker", 1, &NoLength, &RecordingWalk)};
  const std::vector<Mix> mixes{ParseMix("spec2017", kLongestLength)};
  const std::vector<std::size_t> first{0};
  const std::vector<WorkloadCell> cells =
      BuildWorkloadCells(first, 1, 1, std::vector<Dependence>{Dependence::Independent});
  const std::vector<std::size_t> footprints{16384};
  const WorkloadLayouts layouts(routines, cells, mixes, footprints);
  const std::vector<CellRunner> runners = WorkloadRunners(routines, cells, layouts);
  const uint32_t round = runners[0].calls_step;
  walk_starts.clear();
  runners[0].run(1);
  for (int pair = 0; pair < 2; ++pair) {
    runners[0].ReferenceTicks(round);
    runners[0].TimedTicks(round);
  }
  runners[0].run(round);
  ASSERT_EQ(walk_starts.size(), 6u);
  EXPECT_EQ(walk_starts[1] % round, 0u);
  EXPECT_EQ(walk_starts[2], walk_starts[1]);
  EXPECT_EQ(walk_starts[3] % round, 0u);
  EXPECT_EQ(walk_starts[4], walk_starts[3]);
  EXPECT_NE(walk_starts[3], walk_starts[1]);  // on to the next entries
  EXPECT_NE(walk_starts[5], walk_starts[3]);
}

// Which walk visited each entry of a sequence first, and how often
// another walk visited an entry one had visited.
struct EntryOwners {
  const char* const* sequence = nullptr;
  std::vector<int> owner;
  int walk = -1;
  std::size_t shared = 0;
} entry_owners;
RunTicks OwningWalk(Walk& walk, uint32_t calls, bool, Runs) {
  for (uint32_t call = 0; call < calls; ++call) {
    int& owner =
        entry_owners.owner[static_cast<std::size_t>(walk.position - entry_owners.sequence)];
    if (owner >= 0 && owner != entry_owners.walk) ++entry_owners.shared;
    owner = entry_owners.walk;
    if (++walk.position == walk.end) walk.position = walk.start;
  }
  return {1000, 2000};
}

TEST(SweepWorkloads, WalkEachCellAndEachPartnerOnTextsOfItsOwnWhateverItsPace) {
  // A paired run of two routines, both dependences: four cells of one
  // layout and their partners (the baseline's two cells each the partner
  // of two), each measuring whole rounds at a pace of its own, one to eight
  // rounds a measurement, in turn: no walk ever visits an entry of the
  // sequence another visited, however long they go on. Walks of one shared
  // sequence drift into each other.
  const SweepRoutine routines[] = {FakeRoutine("baseline", 1, &NoLength, &OwningWalk),
                                   FakeRoutine("walker", 1, &NoLength, &OwningWalk)};
  const std::vector<Mix> mixes{ParseMix("spec2017", kLongestLength)};
  const std::vector<std::size_t> both{0, 1};
  const std::vector<WorkloadCell> cells = BuildWorkloadCells(
      both, 1, 1, std::vector<Dependence>{Dependence::Independent, Dependence::Chained});
  const std::vector<std::size_t> footprints{16384};
  const WorkloadLayouts layouts(routines, cells, mixes, footprints, kWalksOfAPairedCell);
  std::vector<CellRunner> runners = WorkloadRunners(routines, cells, layouts);
  for (std::optional<Partner>& partner : WorkloadPartners(routines, cells, layouts, 0)) {
    ASSERT_TRUE(partner.has_value());
    runners.push_back(std::move(partner->runner));
  }
  const WorkloadLayout& layout = layouts.For(cells[0]);
  EXPECT_EQ(layout.Stretches(), 8u);
  entry_owners = {layout.Sequence().data(), std::vector<int>(layout.Sequence().size(), -1), -1, 0};
  for (int measurement = 0; measurement < 300; ++measurement) {
    for (std::size_t walk = 0; walk < runners.size(); ++walk) {
      entry_owners.walk = static_cast<int>(walk);
      runners[walk].run(runners[walk].calls_step * static_cast<uint32_t>(walk + 1));
    }
  }
  EXPECT_EQ(entry_owners.shared, 0u);
  // Past two walks for each cell there are none; unpaired layouts have no
  // partner walks.
  EXPECT_THROW(WorkloadRunners(routines, cells, layouts, 2 * cells.size()), std::logic_error);
  const WorkloadLayouts unpaired(routines, cells, mixes, footprints);
  EXPECT_THROW(WorkloadPartners(routines, cells, unpaired, 0), std::logic_error);
}

TEST(SweepWorkloads, ShareTheSequenceOfALayoutWhoseRoundIsLongerThanAStretch) {
  // More texts than a stretch of its own holds: the walks share one
  // sequence (each measurement walks a whole round, more texts than any
  // predictor holds), each on a round's start.
  const SweepRoutine routines[] = {FakeRoutine("walker", 1, &NoLength, &RecordingWalk)};
  const std::vector<Mix> mixes{ParseMix("uniform:1-8", kLongestLength)};
  const std::vector<std::size_t> three{0, 0, 0};
  const std::vector<WorkloadCell> cells =
      BuildWorkloadCells(three, 1, 1, std::vector<Dependence>{Dependence::Independent});
  const std::vector<std::size_t> footprints{std::size_t{8} << 20};
  const WorkloadLayouts layouts(routines, cells, mixes, footprints, kWalksOfAPairedCell);
  const WorkloadLayout& layout = layouts.For(cells[0]);
  ASSERT_GT(layout.Texts().size(), kFewestSequenceEntries);
  EXPECT_EQ(layout.Stretches(), 1u);
  std::vector<CellRunner> runners = WorkloadRunners(routines, cells, layouts);
  for (CellRunner& partner : WorkloadRunners(routines, cells, layouts, cells.size())) {
    runners.push_back(std::move(partner));
  }
  walk_starts.clear();
  for (const CellRunner& runner : runners) runner.run(runner.calls_step);
  ASSERT_EQ(walk_starts.size(), 6u);
  for (const std::size_t start : walk_starts) EXPECT_EQ(start % runners[0].calls_step, 0u);
}

TEST(SweepWorkloads, ReadAheadTheBytesAndTheEntriesOfAMeasurementAndNothingBeyond) {
  // The layout's bytes and a stretch of four entries, each against a guard
  // page: a read past either ends the test. Six entries from the last go
  // round the stretch's end; the walk's position stays.
  const GuardedRegion bytes = MapGuardedRegion(1);
  const GuardedRegion addresses = MapGuardedRegion(1);
  const char** const stretch = reinterpret_cast<const char**>(addresses.end) - 4;
  for (std::size_t i = 0; i < 4; ++i) stretch[i] = bytes.begin + 100 * i;
  Walk walk{stretch, stretch + 4, stretch + 3, 0, bytes.begin};
  WarmWalk(walk, 6,
           std::span<const char>(bytes.begin, static_cast<std::size_t>(bytes.end - bytes.begin)));
  EXPECT_EQ(walk.position, stretch + 3);
  UnmapGuardedRegion(addresses);
  UnmapGuardedRegion(bytes);
}

TEST(SweepWorkloads, NameTheTextOfAWrongResult) {
  const SweepRoutine routines[] = {FakeRoutine("good", 1, &OffByOneAtLengthFiveOffsetThree)};
  const std::vector<Mix> mixes{ParseMix("uniform:4-6", kLongestLength)};
  const std::vector<std::size_t> footprints{4096};
  const std::vector<std::size_t> first{0};
  const std::vector<Dependence> both{Dependence::Independent, Dependence::Chained};
  const std::vector<WorkloadCell> cells = BuildWorkloadCells(first, 1, 1, both);
  ASSERT_EQ(cells.size(), 2u);
  const WorkloadLayouts layouts(routines, cells, mixes, footprints);
  const std::optional<WorkloadWrongResult> wrong =
      FindWrongWorkloadResult(routines, cells, layouts);
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->length, 5u);
  EXPECT_EQ(wrong->offset, 3u);
  EXPECT_EQ(wrong->result, 6u);
}

// A routine that records each address it is given and returns kProbeResult.
std::vector<const char*> probe_addresses;
constexpr uint32_t kProbeResult = 8;
__attribute__((stdcall)) uint32_t StdcallWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}
__attribute__((fastcall)) uint32_t FastcallWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}
uint32_t CdeclWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}

template <CallConvention Convention, auto Probe>
void ExpectWalksFollowTheSequence() {
  static const char texts[4][8] = {"a", "bb", "ccc", "dddd"};
  const std::vector<const char*> sequence{texts[2], texts[0], texts[3],
                                          texts[1], texts[0], texts[2]};
  const std::size_t size = sequence.size();
  // Two entries a pass: over the end of the sequence and round again.
  constexpr uint32_t kPasses = 7;
  for (const bool chained : {false, true}) {
    // Each measurement begins where the one before ended: the reference
    // loop calls on the first entry of each pass, the timed loop on both.
    Walk walk{sequence.data(), sequence.data() + size, sequence.data(), 0, texts};
    probe_addresses.clear();
    for (int measurement = 0; measurement < 2; ++measurement) {
      if (chained) {
        MeasureWalkTicks<Convention, Probe, true>(walk, kPasses);
      } else {
        MeasureWalkTicks<Convention, Probe, false>(walk, kPasses);
      }
    }
    ASSERT_EQ(probe_addresses.size(), 2 * 3 * kPasses);
    for (uint32_t measurement = 0; measurement < 2; ++measurement) {
      const std::size_t first = measurement * 2 * kPasses;
      const std::size_t at = measurement * 3 * kPasses;
      for (uint32_t pass = 0; pass < kPasses; ++pass) {
        EXPECT_EQ(probe_addresses[at + pass], sequence[(first + 2 * pass) % size])
            << "reference call " << pass << " of measurement " << measurement;
      }
      for (uint32_t call = 0; call < 2 * kPasses; ++call) {
        EXPECT_EQ(probe_addresses[at + kPasses + call], sequence[(first + call) % size])
            << "timed call " << call << " of measurement " << measurement;
      }
    }
    EXPECT_EQ(walk.position, sequence.data() + (2 * 2 * kPasses) % size);
  }
  // With a mask of all ones, each chained address of the timed loop is the
  // entry plus the result before: the next call cannot start before the
  // last returned. The reference loop computes the second entry's address
  // from the first call's result as well, and the next pass's first from
  // that address, so that its chain of addresses is as long.
  Walk walk{sequence.data(), sequence.data() + size, sequence.data(), ~0u, texts};
  probe_addresses.clear();
  MeasureWalkTicks<Convention, Probe, true>(walk, kPasses);
  ASSERT_EQ(probe_addresses.size(), 3 * kPasses);
  for (uint32_t pass = 1; pass < kPasses; ++pass) {
    const auto second_before = reinterpret_cast<std::uintptr_t>(sequence[(2 * pass - 1) % size]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(probe_addresses[pass]),
              reinterpret_cast<std::uintptr_t>(sequence[(2 * pass) % size]) + second_before +
                  kProbeResult)
        << "reference call " << pass;
  }
  for (uint32_t call = 1; call < 2 * kPasses; ++call) {
    EXPECT_EQ(probe_addresses[kPasses + call], sequence[call % size] + kProbeResult)
        << "timed call " << call;
  }
}

TEST(SweepWalks, LeaveTheFpuUsableAfterTheMmxRoutine) {
  const char* const text[] = {"my other brother", "my other brother"};
  Walk walk{text, text + 2, text, 0, text[0]};
  MeasureWalkTicks<CallConvention::Stdcall, &StringLength_Mmx_Min, false>(walk, 1000);
  volatile double half = 0.5;
  EXPECT_EQ(half * 3.0, 1.5);
}

TEST(SweepWorkloads, WalksCallEveryEntryInTurnAndChainedOnesWaitForTheResult) {
  ExpectWalksFollowTheSequence<CallConvention::Stdcall, &StdcallWalkProbe>();
  ExpectWalksFollowTheSequence<CallConvention::Fastcall, &FastcallWalkProbe>();
  ExpectWalksFollowTheSequence<CallConvention::Cdecl, &CdeclWalkProbe>();
}

// ---- Placements -------------------------------------------------------------

// How many direct calls to `routine` the code from it up to `end` makes.
int CallsBetween(const void* routine, std::uintptr_t end) {
  const auto start = reinterpret_cast<std::uintptr_t>(routine);
  int calls = 0;
  for (std::uintptr_t at = start; at + 5 <= end; ++at) {
    const auto* code = reinterpret_cast<const unsigned char*>(at);
    if (code[0] != 0xE8) continue;  // a direct call, its target relative to the next instruction
    uint32_t relative;
    std::memcpy(&relative, code + 1, sizeof relative);
    if (at + 5 + relative == start) ++calls;
  }
  return calls;
}

// A default sweep's forks measure each routine's floors at every one of its
// placements once: with more forks than placements some placement's floor
// would be the lower of two forks' draws, with fewer some placement would
// have none.
TEST(SweepPlacements, AreOneForEachForkOfADefaultSweep) {
  for (const SweepRoutine& routine : SweepRoutines()) {
    if (routine.placements.empty()) continue;
    std::vector<std::size_t> measured =
        PlacementsOfForks(routine, static_cast<std::size_t>(kDefaultForks));
    std::sort(measured.begin(), measured.end());
    std::vector<std::size_t> every(routine.placements.size());
    std::iota(every.begin(), every.end(), std::size_t{0});
    EXPECT_EQ(measured, every) << routine.facts.name;
  }
}

// A placement is timed by loops that lie beside it, before the next
// placement: so its figures are the placement's, not those of wherever the
// compiler put the loops, and the same in every build. Its four framed
// runs (reference and timed, chained and not) call it six times: once a
// pass in a reference run, twice in a timed one.
TEST(SweepPlacements, AreTimedByLoopsBesideThem) {
  struct Placed {
    std::uintptr_t address;
    std::string name;
  };
  std::vector<Placed> placed;
  std::size_t row = 0;
  const auto gather = [&](const auto&... placements) {
    std::size_t placement = 0;
    ((placed.push_back({reinterpret_cast<std::uintptr_t>(placements),
                        std::string(kPlacedRoutineNames[row]) + "_place" +
                            std::to_string(placement++)})),
     ...);
    ++row;
  };
  std::apply([&](const auto&... rows) { (std::apply(gather, rows), ...); }, kCataloguePlacements);
  ASSERT_EQ(row, kCatalogueSize);
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.address < b.address; });
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // The last one's loops lie within the page after its own.
    const std::uintptr_t end = i + 1 < placed.size()
                                   ? placed[i + 1].address
                                   : (placed[i].address / kPageSize + 2) * kPageSize;
    EXPECT_EQ(CallsBetween(reinterpret_cast<const void*>(placed[i].address), end), 6)
        << placed[i].name;
  }
}

}  // namespace
