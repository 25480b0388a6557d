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
#include <string>
#include <vector>

#include "sweep/command_line.h"
#include "sweep/judging/judgement.h"
#include "sweep/judging/pairs.h"
#include "sweep/judging/rules.h"
#include "sweep/judging/statistics.h"
#include "sweep/judging/verdict.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;

// ---- Floors, confirmation, levels ------------------------------------------

// Repetitions from a compact spec: figure, then whether the clock held, then
// the pass; by default each in a pass of its own with a steady clock.
std::vector<Repetition> Spread(std::initializer_list<double> figures) {
  std::vector<Repetition> repetitions;
  for (const double figure : figures) {
    repetitions.push_back({figure, true, static_cast<int>(repetitions.size())});
  }
  return repetitions;
}

TEST(SweepFloors, ConfirmByThreeRepetitionsOfDifferentPassesWithinHalfAPercent) {
  struct Case {
    const char* what;
    std::vector<Repetition> repetitions;
    double floor;
    bool confirmed;
  };
  std::vector<Repetition> same_pass = Spread({100, 100.2, 100.4, 130});
  same_pass[1].pass = same_pass[0].pass;
  std::vector<Repetition> unsteady = Spread({95, 100, 100.3, 100.4, 110});
  unsteady[0].counts = false;  // lower, but taken while the clock changed
  std::vector<Repetition> unsteady_at_floor = Spread({100, 100.1, 100.2, 104});
  unsteady_at_floor[2].counts = false;
  const Case cases[] = {
      {"a slow phase over most of them", Spread({108, 109, 100, 108.5, 100.3, 110, 100.5, 108}),
       100, true},
      {"the floor hit only twice", Spread({100, 100.2, 103, 104, 105, 106}), 100, false},
      {"the third just outside the band", Spread({100, 100.2, 100.51}), 100, false},
      {"two of the three from one pass", same_pass, 100, false},
      {"a lower figure of a changing clock is no floor", unsteady, 100, true},
      {"a figure of a changing clock does not confirm", unsteady_at_floor, 100, false},
      {"a single repetition", Spread({42}), 42, false},
  };
  for (const Case& floor_case : cases) {
    EXPECT_DOUBLE_EQ(Floor(floor_case.repetitions), floor_case.floor) << floor_case.what;
    EXPECT_EQ(IsConfirmed(floor_case.repetitions), floor_case.confirmed) << floor_case.what;
  }
}

TEST(SweepFloors, NameEachLevelThatThreeRepetitionsOfBothHalvesHoldAtLeastThreePercentApart) {
  struct Case {
    const char* what;
    std::vector<Repetition> repetitions;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {"two levels", Spread({233.5, 250.6, 233.6, 250.7, 233.5, 250.9, 251}), {233.5, 250.6}},
      {"levels closer than 3 % are one", Spread({100, 100.1, 100.2, 102, 102.1, 102.2}), {100}},
      {"a group of two is no level", Spread({100, 100.1, 100.2, 110, 110.1}), {100}},
      {"nor a group of less than a fifth",
       Spread({100, 110, 100.1, 100.2, 110.1, 100, 100.1, 100.2, 100, 100.1, 110.2, 100, 100.1,
               100.2, 100.3, 100.1}),
       {100}},
      {"the floor leads even alone", Spread({90, 100, 100.1, 100.2}), {90, 100}},
      {"three levels", Spread({10, 11, 12, 10, 11, 12, 10, 11, 12.05}), {10, 11, 12}},
      {"a cluster in one stretch of the run is no level",
       Spread({10, 11, 11, 11, 10.01, 10.02, 10.03, 10.04, 10.03}),
       {10}},
      {"nor one seen in the later half alone",
       Spread({10, 10.01, 10.02, 10.03, 10, 11, 11, 11}),
       {10}},
      {"nothing measured", {}, {}},
  };
  for (const Case& level_case : cases) {
    EXPECT_EQ(Levels(level_case.repetitions), level_case.levels) << level_case.what;
  }
}

TEST(SweepFloors, CountAsNoisyWhatLiesMoreThanFivePercentAboveTheFloor) {
  EXPECT_EQ(NoisyCount(Spread({100, 105, 105.01, 120, 100.5})), 2u);
  EXPECT_EQ(NoisyCount({}), 0u);
}

TEST(SweepFloors, WarnThatASweepMayNotRepeatOnlyBeyondTwoPercentOfItsCells) {
  struct Case {
    std::size_t cells, unconfirmed, unsettled;
    bool warns;
  };
  for (const Case& sweep : {Case{2340, 0, 0, false}, Case{2340, 19, 0, false},
                            Case{2340, 30, 16, false}, Case{2340, 47, 0, true},
                            Case{2340, 0, 47, true}, Case{2340, 30, 17, true},
                            Case{3, 1, 0, true}, Case{3, 0, 0, false}}) {
    const SweepNoise noise{sweep.cells, sweep.unconfirmed, sweep.unsettled, 0.5};
    EXPECT_EQ(MayNotRepeat(noise), sweep.warns)
        << sweep.unconfirmed << " unconfirmed, " << sweep.unsettled << " unsettled of "
        << sweep.cells;
  }
}

// ---- Verdicts ---------------------------------------------------------------

TEST(SweepVerdicts, CallAChangeOnlyWhereBothFloorsStandAndTheyLieBeyondTheThreshold) {
  const auto floor = [](double cycles, std::vector<double> levels = {}, bool confirmed = true,
                        bool settled = true) {
    levels.insert(levels.begin(), cycles);
    return FloorEvidence{cycles, confirmed, settled, levels};
  };
  struct Case {
    const char* what;
    FloorEvidence old_floor;
    FloorEvidence new_floor;
    Verdict verdict;
  };
  // No case lies on the threshold itself: which side a quotient there
  // falls on is the arithmetic's, not the rule's.
  const Case cases[] = {
      {"identical floors", floor(100), floor(100), Verdict::Same},
      {"apart by less than the threshold", floor(100), floor(104.9), Verdict::Same},
      {"apart by a little more, slower", floor(100), floor(105.2), Verdict::Slower},
      {"apart by more, slower", floor(100), floor(106), Verdict::Slower},
      {"apart by more, faster", floor(100), floor(94), Verdict::Faster},
      {"one side unconfirmed", floor(100, {}, false), floor(150), Verdict::Unsure},
      {"unconfirmed, however close", floor(100), floor(100, {}, false), Verdict::Unsure},
      {"a floor still falling", floor(100), floor(130, {}, true, false), Verdict::Unsure},
      {"levels apart", floor(100, {140}), floor(120, {160}), Verdict::Slower},
      {"the new cell has a level at the old floor", floor(100), floor(80, {101}), Verdict::Unsure},
      {"the old cell has a level at the new floor", floor(100, {119}), floor(120), Verdict::Unsure},
      {"a level just above the other's floor", floor(100, {124}), floor(120), Verdict::Unsure},
      {"a floor of no cost", floor(0), floor(5), Verdict::Unsure},
  };
  // The mirror of a change, new against old, is the mirror verdict.
  const auto mirror = [](Verdict verdict) {
    return verdict == Verdict::Faster   ? Verdict::Slower
           : verdict == Verdict::Slower ? Verdict::Faster
                                        : verdict;
  };
  for (const Case& change : cases) {
    EXPECT_STREQ(
        VerdictName(JudgeChange(change.old_floor, change.new_floor, kDefaultThreshold).verdict),
        VerdictName(change.verdict))
        << change.what;
    EXPECT_STREQ(
        VerdictName(JudgeChange(change.new_floor, change.old_floor, kDefaultThreshold).verdict),
        VerdictName(mirror(change.verdict)))
        << change.what << ", mirrored";
  }
  EXPECT_DOUBLE_EQ(JudgeChange(floor(100), floor(120), kDefaultThreshold).ratio.value_or(0), 1.2);
  EXPECT_EQ(JudgeChange(floor(100, {}, false), floor(120), 0.05).reason, Reason::Unconfirmed);
  EXPECT_EQ(JudgeChange(floor(100, {119}), floor(120), 0.05).reason, Reason::LevelsOverlap);
  // The threshold is the caller's: 4 % apart is a change at 2 %, at 5 % it
  // is not, whichever floor is the lower.
  for (const auto& [low, high] : {std::pair{floor(100), floor(104)}, {floor(104), floor(100)}}) {
    EXPECT_NE(JudgeChange(low, high, 0.02).verdict, Verdict::Same) << low.floor;
    EXPECT_EQ(JudgeChange(low, high, 0.05).verdict, Verdict::Same) << low.floor;
  }
}

TEST(SweepVerdicts, GiveAFloorOfNoCostOrBelowNoRatioAndLeaveItOutOfTheMean) {
  const auto floor = [](double cycles) { return FloorEvidence{cycles, true, true, {cycles}}; };
  ChangeTally tally;
  for (const auto& [old_cycles, new_cycles] :
       {std::pair{0.0, 5.0}, {5.0, 0.0}, {-2.0, 5.0}, {5.0, -2.0}, {0.0, 0.0}}) {
    const Change change = JudgeChange(floor(old_cycles), floor(new_cycles), kDefaultThreshold);
    EXPECT_FALSE(change.ratio.has_value()) << old_cycles << " -> " << new_cycles;
    EXPECT_EQ(change.verdict, Verdict::Unsure) << old_cycles << " -> " << new_cycles;
    EXPECT_EQ(change.reason, Reason::NoCost);
    tally.Add(change);
  }
  EXPECT_FALSE(tally.GeometricMeanRatio().has_value());
  tally.Add(JudgeChange(floor(100), floor(400), kDefaultThreshold));
  tally.Add(JudgeChange(floor(100), floor(100), kDefaultThreshold));
  EXPECT_EQ(tally.Cells(), 7u);
  EXPECT_EQ(tally.Count(Verdict::Unsure), 5u);
  EXPECT_DOUBLE_EQ(tally.GeometricMeanRatio().value_or(0), 2.0);
}

// ---- Statistics -------------------------------------------------------------

TEST(SweepStatistics, SummarizesWithInterpolatedQuartiles) {
  struct Case {
    std::vector<double> figures;
    Summary summary;
  };
  const Case cases[] = {
      {{5}, {5, 5, 5, 5, 5}},
      {{3, 1, 2}, {1, 1.5, 2, 2.5, 3}},
      {{4, 1, 3, 2}, {1, 1.75, 2.5, 3.25, 4}},
      {{10, 10, 10, 10, 50}, {10, 10, 10, 10, 50}},
      {{-1, 1}, {-1, -0.5, 0, 0.5, 1}},
  };
  for (const Case& summary_case : cases) {
    const Summary summary = Summarize(summary_case.figures);
    EXPECT_DOUBLE_EQ(summary.min, summary_case.summary.min);
    EXPECT_DOUBLE_EQ(summary.q1, summary_case.summary.q1);
    EXPECT_DOUBLE_EQ(summary.median, summary_case.summary.median);
    EXPECT_DOUBLE_EQ(summary.q3, summary_case.summary.q3);
    EXPECT_DOUBLE_EQ(summary.max, summary_case.summary.max);
  }
}

TEST(SweepStatistics, MarksASpreadAboveFivePercentOfTheMedian) {
  struct Case {
    Summary summary;
    double spread;
    bool wide;
  };
  const Case cases[] = {
      {{100, 98, 100, 102, 130}, 0.04, false},      // an outlier does not widen it
      {{100, 97.5, 100, 102.5, 103}, 0.05, false},  // exactly 5 %: not above it
      {{100, 97, 100, 103, 103}, 0.06, true},      {{1, 2, 4, 6, 9}, 1.0, true},
      {{-10, -6, -5, -4, 0}, 0.4, true},  // measured against the median's size
      {{-102, -101, -100, -99, -98}, 0.02, false}, {{0, 0, 0, 0, 0}, 0, false},
  };
  for (const Case& spread_case : cases) {
    EXPECT_DOUBLE_EQ(Spread(spread_case.summary), spread_case.spread)
        << "median " << spread_case.summary.median;
    EXPECT_EQ(IsWideSpread(spread_case.summary), spread_case.wide)
        << "median " << spread_case.summary.median;
  }
  EXPECT_TRUE(IsWideSpread({-1, -0.5, 0, 0.5, 1}));  // a spread about a median of 0
}

}  // namespace

// ---- Pairs --------------------------------------------------------------------

namespace {

// A pair of figures `ratio` apart: the routine's `ratio` times 10, the
// partner's 10.
PairRatio PairAt(double ratio, int64_t pass = 0, bool own_first = true) {
  return {static_cast<float>(10 * ratio), 10, pass, own_first};
}

// Forks of two pairs each, one of either order, at these ratios.
std::vector<std::vector<PairRatio>> ForksAt(const std::vector<double>& ratios) {
  std::vector<std::vector<PairRatio>> forks;
  for (const double ratio : ratios) {
    forks.push_back({PairAt(ratio, 0, true), PairAt(ratio, 1, false)});
  }
  return forks;
}

// The run's twin of two cells whose forks lie at these ratios.
std::optional<PooledTwin> TwinOf(const std::vector<double>& ratios) {
  const std::optional<PairedRatio> cell = JudgePairs(ForksAt(ratios));
  const std::optional<PairedRatio> cells[] = {cell, cell};
  return PoolTwin(cells);
}

TEST(SweepPairs, JudgeACellsRatioFromItsForksOrASingleProcesssPairs) {
  // A fork's centre: the median of each order's pairs' log ratios, the two
  // averaged. The run that comes second here is 2 % slower, whichever side
  // it is: it cancels, though one order was kept five times as often; one
  // wild pair moves nothing; a pair with a side of no cost is left out.
  std::vector<PairRatio> fork;
  for (int pass = 0; pass < 5; ++pass) fork.push_back(PairAt(1.05 * 1.02, pass, true));
  fork.push_back(PairAt(3.0, 5, true));
  fork.push_back(PairAt(1.05 / 1.02, 6, false));
  fork.push_back({0, 10, 7, false});
  EXPECT_NEAR(ForkCentre(fork).value_or(0), std::log(1.05), 1e-6);
  // A drift of the host common to both sides of every pair cancels in
  // each pair; one on the routine's side alone does not.
  std::vector<PairRatio> common;
  std::vector<PairRatio> one_side;
  for (int pass = 0; pass < 20; ++pass) {
    const auto drift = static_cast<float>(1 + 0.05 * pass);
    common.push_back({10 * drift * 1.03f, 10 * drift, pass, pass % 2 == 0});
    one_side.push_back({10 * drift * 1.03f, 10, pass, pass % 2 == 0});
  }
  EXPECT_NEAR(ForkCentre(common).value_or(0), std::log(1.03), 1e-6);
  EXPECT_GT(ForkCentre(one_side).value_or(0), std::log(1.03) + 0.3);
  EXPECT_FALSE(ForkCentre(std::vector<PairRatio>{{0, 10, 0, true}}).has_value());
  EXPECT_FALSE(ForkCentre({}).has_value());
  // Six forks: each a unit, the interval their least and greatest (it
  // holds their median 62 of 64 times).
  std::vector<std::vector<PairRatio>> six = ForksAt({1.01, 1.03, 1.02, 1.05, 1.00, 1.04});
  six[2].push_back(PairAt(1.02, 2));
  six.push_back({});  // a fork with no pair gives no unit
  const PairedRatio paired = JudgePairs(six).value();
  // The ratio is the centre of all 13 pairs: of one order 1.02, of the
  // other between 1.02 and 1.03.
  EXPECT_NEAR(paired.ratio, std::exp((std::log(1.02) * 3 + std::log(1.03)) / 4), 1e-6);
  EXPECT_NEAR(paired.low, 1.00, 1e-6);
  EXPECT_NEAR(paired.high, 1.05, 1e-6);
  EXPECT_EQ(paired.pairs, 13u);
  EXPECT_EQ(paired.forks_of_ratios, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  // One process: six runs of its pairs in turn are the units, each the
  // centre of its pairs.
  std::vector<PairRatio> one;
  for (int i = 1; i <= 24; ++i) one.push_back(PairAt(1 + 0.0005 * i, i, i % 2 == 0));
  const PairedRatio alone = JudgePairs(std::vector<std::vector<PairRatio>>{one}).value();
  ASSERT_EQ(alone.unit_log_ratios.size(), 6u);
  EXPECT_NEAR(alone.low, std::exp((std::log(1.0010) + std::log(1.0015)) / 2), 1e-6);   // 1-4
  EXPECT_NEAR(alone.high, std::exp((std::log(1.0110) + std::log(1.0115)) / 2), 1e-6);  // 21-24
  EXPECT_FALSE(JudgePairs(std::vector<std::vector<PairRatio>>{{}, {}}).has_value());
}

TEST(SweepPairs, TakeACellsRatioOverAllItsForksPairsNotTheMedianOfTheirCentres) {
  // Identical code whose visits meet either side in a state that holds
  // for the visit: a pair at 1.30 or 1 / 1.30 where one side met it, at 1
  // where neither did. Each fork has few visits, so its centre is one of
  // the states: five forks at 1.30, four at 1 / 1.30, and their median
  // says 30 % slower. Over all the pairs most lie at 1.
  const auto fork_of = [](std::vector<double> ratios) {
    std::vector<PairRatio> fork;
    for (const double ratio : ratios) {
      fork.push_back(PairAt(ratio, 0, true));
      fork.push_back(PairAt(ratio, 1, false));
    }
    return fork;
  };
  std::vector<std::vector<PairRatio>> forks;
  for (int i = 0; i < 5; ++i) forks.push_back(fork_of({1.0, 1.0, 1.30, 1.30, 1.30}));
  for (int i = 0; i < 4; ++i) forks.push_back(fork_of({1.0, 1.0, 1 / 1.30, 1 / 1.30, 1 / 1.30}));
  const PairedRatio states = JudgePairs(forks).value();
  EXPECT_NEAR(states.ratio, 1.0, 1e-6);
  EXPECT_NEAR(states.fork_ratios[0], 1.30, 1e-6);
  EXPECT_NEAR(states.low, 1 / 1.30, 1e-6);
  EXPECT_NEAR(states.high, 1.30, 1e-6);
  // A twin of such cells leans by nothing: its lean is taken as the
  // cells' ratios are (the median of its forks' centres is 1.30).
  const std::optional<PairedRatio> twin_cells[] = {states, states};
  const PooledTwin twin = PoolTwin(twin_cells).value();
  EXPECT_NEAR(std::exp(twin.lean), 1.0, 1e-6);
  // Its forks' centres scatter about that lean, and its noise says so.
  EXPECT_GT(twin.noise, 0.5);
  // The interval is the forks' and holds the ratio: one fork of many
  // pairs at 0.90, eight of one pair each at 1.10.
  std::vector<std::vector<PairRatio>> uneven{fork_of(std::vector<double>(50, 0.90))};
  for (int i = 0; i < 8; ++i) uneven.push_back(fork_of({1.10}));
  const PairedRatio held = JudgePairs(uneven).value();
  EXPECT_NEAR(held.ratio, 0.90, 1e-6);
  EXPECT_NEAR(held.low, 0.90, 1e-6);
  EXPECT_NEAR(held.high, 1.10, 1e-6);
}

TEST(SweepPairs, PoolTheTwinsUnitsOverItsCellsIntoOneNoiseThatAStrayForkDoesNotSet) {
  // Two cells of the twin: twelve units about a lean of 0.2 %, one stray.
  const std::optional<PairedRatio> cells[] = {
      JudgePairs(ForksAt({1.002, 1.004, 1.0, 1.002, 1.003, 1.001})),
      JudgePairs(ForksAt({1.002, 1.001, 1.003, 1.002, 1.30, 1.002})), std::nullopt};
  const PooledTwin twin = PoolTwin(cells).value();
  EXPECT_EQ(twin.units, 12u);
  EXPECT_EQ(twin.cells, 2u);
  EXPECT_NEAR(std::exp(twin.lean), 1.002, 1e-6);
  EXPECT_LT(twin.noise, 0.005);
  EXPECT_NEAR(TwinScales(), 2.807, 0.001);
  // Too few units, or one cell's alone, to say how far identical code
  // strays: no twin.
  const std::optional<PairedRatio> five[] = {
      JudgePairs(ForksAt({1.0, 1.001, 0.999, 1.0, 1.002})), std::nullopt};
  EXPECT_FALSE(PoolTwin(five).has_value());
  EXPECT_FALSE(PoolTwin(std::span(cells, 1)).has_value());
  EXPECT_FALSE(PoolTwin({}).has_value());
}

TEST(SweepPairs, CallAChangeOnlyWhereTheWholeIntervalLiesBeyondTheThresholdAndTheTwinsNoise) {
  // The twin's forks: quiet, or scattering by 1.4 % either way (a noise
  // of 6 %), or leaning 1 % in every fork.
  const std::vector<double> quiet{1.0, 1.001, 0.999, 1.0, 1.002, 1.0};
  const std::vector<double> noisy{1.0, 1.014, 0.986, 1.014, 0.986, 1.0};
  const std::vector<double> leaning{1.01, 1.01, 1.01, 1.01, 1.01, 1.01};
  struct Case {
    const char* what;
    std::vector<double> forks;
    double threshold;
    std::vector<double> twin;  // none: no twin
    Verdict verdict;
    Reason reason;
  };
  const Case cases[] = {
      {"within the threshold", {1.004, 0.997, 1.0, 1.002, 0.999, 1.003}, 0.05, quiet,
       Verdict::Same, Reason::None},
      // No twin vouches for no `same` (nor a thin one: PoolTwin gives
      // none); one stray fork of the twin's six does not set its noise.
      {"within the threshold, no twin", {1.004, 0.997, 1.0, 1.002, 0.999, 1.003}, 0.05, {},
       Verdict::Unsure, Reason::NoTwin},
      {"within the threshold, one stray twin fork", {1.004, 0.997, 1.0, 1.002, 0.999, 1.003},
       0.05, {1.0, 1.001, 0.999, 1.0, 1.002, 1.30}, Verdict::Same, Reason::None},
      {"every fork ten percent slower", {1.10, 1.11, 1.09, 1.10, 1.12, 1.10}, 0.05, {},
       Verdict::Slower, Reason::None},
      {"the mirror", {0.90, 0.91, 0.89, 0.90, 0.92, 0.90}, 0.05, {}, Verdict::Faster,
       Reason::None},
      {"forks on both sides of 1", {1.10, 1.11, 1.09, 0.95, 0.96, 0.97}, 0.05, {},
       Verdict::Unsure, Reason::ForksDisagree},
      {"a fork at 1", {1.2, 1.2, 1.0, 1.2, 1.2, 1.2}, 0.05, {}, Verdict::Unsure,
       Reason::ForksDisagree},
      // Every fork above 1, the ratio below the threshold, a fork beyond.
      {"near the threshold", {1.03, 1.04, 1.045, 1.035, 1.06, 1.07}, 0.05, {}, Verdict::Unsure,
       Reason::NearThreshold},
      {"the ratio beyond, a fork within", {1.03, 1.06, 1.07, 1.06, 1.08, 1.07}, 0.05, {},
       Verdict::Unsure, Reason::NearThreshold},
      {"five forks", {1.2, 1.2, 1.2, 1.2, 1.2}, 0.05, {}, Verdict::Unsure, Reason::TooFewForks},
      // 4 % in every fork is a change at 1 %, not where the twin's noise
      // is 6 %.
      {"beyond a threshold of 1 %", {1.04, 1.041, 1.039, 1.04, 1.042, 1.04}, 0.01, quiet,
       Verdict::Slower, Reason::None},
      {"within the twin's noise", {1.04, 1.041, 1.039, 1.04, 1.042, 1.04}, 0.01, noisy,
       Verdict::Unsure, Reason::NoisyTwin},
      // Nor the same at 5 %, where the twin strays by 6 %.
      {"the same, but the twin noisier", {1.0, 1.001, 0.999, 1.0, 1.002, 1.0}, 0.05, noisy,
       Verdict::Unsure, Reason::NoisyTwin},
      {"beyond the twin's noise", {1.10, 1.11, 1.09, 1.10, 1.12, 1.10}, 0.01, noisy,
       Verdict::Slower, Reason::None},
      // What the twin leans by is the measuring's, not the code's.
      {"the twin's lean", {1.012, 1.011, 1.009, 1.01, 1.008, 1.01}, 0.005, leaning,
       Verdict::Same, Reason::None},
      {"beyond the twin's lean", {1.032, 1.031, 1.029, 1.03, 1.028, 1.03}, 0.005, leaning,
       Verdict::Slower, Reason::None},
  };
  for (const Case& test : cases) {
    const std::optional<PooledTwin> twin =
        test.twin.empty() ? std::nullopt : TwinOf(test.twin);
    const PairedChange judged =
        JudgePairedChange(JudgePairs(ForksAt(test.forks)), test.threshold, twin);
    EXPECT_EQ(judged.change.verdict, test.verdict)
        << test.what << " (" << ReasonText(judged.change.reason) << ")";
    EXPECT_EQ(judged.change.reason, test.reason)
        << test.what << " (" << ReasonText(judged.change.reason) << ")";
  }
  const PairedChange raised =
      JudgePairedChange(JudgePairs(ForksAt({1.04, 1.04, 1.04, 1.04, 1.04, 1.04})), 0.01,
                        TwinOf(noisy));
  EXPECT_NEAR(raised.noise.value_or(0), 0.060, 0.001);
  EXPECT_NEAR(raised.threshold, raised.noise.value_or(0), 1e-12);
  EXPECT_TRUE(raised.judged_at_noise);
  const PairedChange leant = JudgePairedChange(JudgePairs(ForksAt({1.03, 1.03, 1.03, 1.03, 1.03,
                                                                   1.03})),
                                               0.05, TwinOf(leaning));
  EXPECT_NEAR(leant.change.ratio.value_or(0), 1.03 / 1.01, 1e-6);
  EXPECT_NEAR(leant.paired->low, 1.03 / 1.01, 1e-6);
  EXPECT_NEAR(leant.lean.value_or(0), 1.01, 1e-6);
  const PairedChange none = JudgePairedChange(std::nullopt, 0.05, std::nullopt);
  EXPECT_EQ(none.change.reason, Reason::NoPairs);
  EXPECT_FALSE(none.change.ratio.has_value());
}

TEST(SweepPairs, LeaveAStrayForkEitherSideOutOfADefaultSweepsInterval) {
  // A default sweep's forks, all but one or two at one ratio, the others in
  // a state of their own: the interval leaves a stray fork out on either
  // side, so identical code stays `same` with one stray below and one
  // above, and a change stands with one below. Were the forks so few that
  // the interval is their least and greatest, each stray alone would leave
  // the cell unsure.
  struct Case {
    double ratio;
    std::vector<double> strays;
    Verdict verdict;
  };
  const Case cases[] = {{1.00, {0.90, 1.10}, Verdict::Same}, {1.08, {0.90}, Verdict::Slower}};
  for (const Case& test : cases) {
    std::vector<double> forks(kDefaultForks, test.ratio);
    std::copy(test.strays.begin(), test.strays.end(), forks.begin());
    const PairedChange judged = JudgePairedChange(JudgePairs(ForksAt(forks)), 0.05,
                                                  TwinOf({1.0, 1.001, 0.999, 1.0, 1.002, 1.0}));
    EXPECT_EQ(judged.change.verdict, test.verdict)
        << test.ratio << " (" << ReasonText(judged.change.reason) << ")";
    ASSERT_TRUE(judged.paired.has_value());
    EXPECT_NEAR(judged.paired->low, test.ratio, 1e-6) << test.ratio;
    EXPECT_NEAR(judged.paired->high, test.ratio, 1e-6) << test.ratio;
  }
}

TEST(SweepPairs, LeaveNoChangeStandingThatTheFloorsDoNotShow) {
  struct Case {
    const char* what;
    Verdict verdict;
    double floor, baseline_floor;
    Verdict judged;
  };
  const Case cases[] = {
      {"faster, the floors 10 % lower", Verdict::Faster, 90, 100, Verdict::Faster},
      {"faster, the floors the same", Verdict::Faster, 99.9, 100, Verdict::Unsure},
      {"faster, the floors the other way", Verdict::Faster, 110, 100, Verdict::Unsure},
      {"slower, the floors 3 % higher", Verdict::Slower, 103, 100, Verdict::Slower},
      {"slower, the floors 2 % higher", Verdict::Slower, 102, 100, Verdict::Unsure},
      {"same stays", Verdict::Same, 120, 100, Verdict::Same},
      {"a floor of no cost decides nothing", Verdict::Slower, 0, 100, Verdict::Slower},
  };
  for (const Case& test : cases) {
    const Change judged =
        WithFloors({1.2, test.verdict, Reason::None}, 0.05, test.floor, test.baseline_floor);
    EXPECT_EQ(judged.verdict, test.judged) << test.what;
    EXPECT_EQ(judged.reason, test.judged == test.verdict ? Reason::None : Reason::FloorsAgainst)
        << test.what;
    EXPECT_EQ(judged.ratio, std::optional<double>(1.2)) << test.what;
  }
}

TEST(SweepPairs, CallTwinsApartAtMostAtTheStatedRateAndFindASmallChangeInMostCells) {
  // Stand-in cells of six forks, each fork's ratio its cell's true ratio
  // off by a noise: of 0.4 %, as twins' forks scatter in a quiet hour, or
  // of a loaded host, whose scatter has long tails (Student's t of three
  // degrees, scaled to 0.4 %) and a lean of its own in some cells.
  std::mt19937_64 generator(20261225);
  std::normal_distribution<double> quiet(0, 0.004);
  std::student_t_distribution<double> tails(3);
  std::uniform_real_distribution<double> uniform(0, 1);
  constexpr int kCells = 2000;
  for (const bool loaded : {false, true}) {
    const auto noise = [&] { return loaded ? 0.004 * tails(generator) : quiet(generator); };
    const auto draw = [&](double ratio) {
      const double lean = loaded && uniform(generator) < 0.1 ? 0.004 * tails(generator) : 0;
      std::vector<double> forks(6);
      for (double& fork : forks) fork = ratio * std::exp(lean + noise());
      return JudgePairs(ForksAt(forks));
    };
    std::vector<std::optional<PairedRatio>> twin_cells;
    for (int cell = 0; cell < kCells; ++cell) twin_cells.push_back(draw(1));
    const std::optional<PooledTwin> twin = PoolTwin(twin_cells);
    ASSERT_TRUE(twin.has_value());
    for (const double threshold : {0.01, 0.05}) {
      int twins_apart = 0;
      int found = 0;
      int wrong_way = 0;
      for (int cell = 0; cell < kCells; ++cell) {
        const Verdict identical = JudgePairedChange(draw(1), threshold, twin).change.verdict;
        twins_apart += identical == Verdict::Faster || identical == Verdict::Slower;
        const Verdict changed = JudgePairedChange(draw(1.03), threshold, twin).change.verdict;
        found += changed == Verdict::Slower;
        wrong_way += changed == Verdict::Faster;
      }
      EXPECT_LE(twins_apart, kCells * kTwinFalseClaimRate) << loaded << " " << threshold;
      EXPECT_EQ(wrong_way, 0) << loaded << " " << threshold;
      // 3 % is a change at 1 %, found in most cells; at 5 % it is none.
      if (threshold == 0.01) EXPECT_GE(found, kCells * (loaded ? 80 : 95) / 100) << loaded;
      // On a loaded host a cell's own lean may carry it beyond.
      if (threshold == 0.05 && !loaded) EXPECT_EQ(found, 0);
    }
  }
}

}  // namespace
