// Paired measurements: a routine's cell and its baseline's cell of the
// same texts measured back to back, so that whatever the host does to the
// machine in those moments falls on both sides of the pair and cancels in
// its ratio; the ratio of a cell judged from its pairs, and the change it
// shows against the baseline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sweep/judging/verdict.h"

// One pair: the routine's timed run and its partner's, taken back to back
// on the same texts, each less its own reference run taken just before,
// per call in ticks; the pass that took it, whether the routine's run
// came first, and the placement each side ran at (of its placements; 0
// for a side that has none).
struct PairRatio {
  float own;
  float partner;
  int64_t pass;
  bool own_first;
  uint16_t own_placement = 0;
  uint16_t partner_placement = 0;
};

// The level of the paired verdict's interval (the order statistics of its
// units' log ratios, the dual of their sign test): it fails to hold a
// cell's median in at most this share of cells.
inline constexpr double kPairedSignificance = 0.05;

// The fewest units (forks; a single process's runs of pairs) whose
// interval, the order statistics that cover the median at
// 1 - kPairedSignificance at least, lies within their range: as many as
// their sign test needs to reach the level, all of one sign, 2 of 2^n.
inline constexpr std::size_t kFewestUnitsToDecide = FewestPairsToDecide(kPairedSignificance);

// Whether a sweep of `forks` forks can judge a routine against its
// baseline by its pairs: one process, by its runs of pairs, or enough
// forks for the interval.
constexpr bool ForksCanPair(std::size_t forks) {
  return forks == 1 || (forks >= kFewestUnitsToDecide && forks <= kMostForks);
}

// A fork's centre of its pairs: the log of the routine's figure over its
// partner's, the median of each order's pairs, the two orders' medians
// averaged, so that whatever the first run of a pair does to the second
// falls on both sides alike however many of each order were kept; none
// without a pair of positive figures.
std::optional<double> ForkCentre(std::span<const PairRatio> pairs);

// A cell's ratio to its baseline from its pairs in each fork.
struct PairedRatio {
  // The centre (ForkCentre) of all the forks' pairs taken together.
  double ratio;
  // The interval that holds the median of the units' ratios with
  // probability 1 - kPairedSignificance at least (order statistics of the
  // units), widened to hold `ratio` where it lies outside; with fewer
  // units than kFewestUnitsToDecide, their least and greatest, which
  // cover it less often.
  double low;
  double high;
  std::size_t pairs;  // kept, in all forks
  // The units judged: each fork's centre (ForkCentre) as a ratio, in the
  // forks' order, and which fork each is; of a single process, the centre
  // of each of kFewestUnitsToDecide runs of its pairs in turn.
  std::vector<double> fork_ratios;
  std::vector<std::size_t> forks_of_ratios;
  std::vector<double> unit_log_ratios;  // what the test takes
};

// The ratio of a cell from each fork's pairs (forks[k]: fork k's). With
// several forks each fork is a unit, the pairs of one fork sharing its
// process's draw; a single process's units are runs of its pairs. None
// when no fork gives a ratio.
std::optional<PairedRatio> JudgePairs(std::span<const std::vector<PairRatio>> forks);

// The two-sided p-value of the exact sign test of `log_ratios` against a
// median of 0: zeros are left out; 1 when none is left.
double SignTestPValue(std::span<const double> log_ratios);

// How far identical code strays in a run: the baseline's twin (the
// baseline measured beside itself) over all its cells of the run, each of
// its units (a fork's centre; a single process's runs of pairs) pooled.
struct PooledTwin {
  // The log ratio the twin lies at, the median of its cells' ratios
  // (each over all of the cell's pairs, as every cell's ratio is): what
  // the measuring itself leans by, taken out of every cell's ratio.
  double lean;
  // How far a unit of identical code may stray from the lean: TwinScales()
  // robust scales of the units about it (1.4826 times the median of
  // their absolute deviations from the lean, not from their own median,
  // so that where the units lie off the lean that counts too), as a ratio
  // less 1. A stray unit or cell moves it little.
  double noise;
  std::size_t units;  // pooled
  std::size_t cells;  // the twin's cells they came from
};

// The rate at which a unit of identical code may stray beyond the twin's
// noise, were its scatter normal, and the standard deviations either way
// that hold all but that rate of it (2.81). A cell is called apart only
// where its whole interval lies beyond, which identical code's units (all
// but one of a default sweep's nine) do far more seldom still.
inline constexpr double kTwinFalseClaimRate = 0.005;
double TwinScales();

// The fewest of the twin's cells its noise is pooled from: one cell's
// units share its text, and may all lie at one figure.
inline constexpr std::size_t kFewestTwinCells = 2;

// The twin's pooled noise from the twin's paired ratio in each of its
// cells (none where a cell made no pairs); none where its units are fewer
// than kFewestUnitsToDecide or its cells than kFewestTwinCells, too few to
// say how far identical code scatters (a thin twin).
std::optional<PooledTwin> PoolTwin(std::span<const std::optional<PairedRatio>> twin_cells);

// A cell's change against its baseline by its pairs.
struct PairedChange {
  // The paired ratio with the twin's lean taken out, the verdict and why
  // it is unsure.
  Change change;
  // The pairs as judged: their ratio, interval and units with the twin's
  // lean taken out; none without pairs.
  std::optional<PairedRatio> paired;
  // The threshold a change had to exceed: the one asked for, or the twin's
  // noise where that is higher.
  double threshold;
  std::optional<double> noise;  // the twin's (PooledTwin), where there was one
  std::optional<double> lean;   // the twin's, as a ratio
  // The twin's noise lay above the threshold asked for and decided the
  // verdict: the cell is unsure for it.
  bool judged_at_noise = false;
  // How far placement moved either side, the wider, as the verdict took
  // it (PairedChangeBeyondPlacement); none where neither side had one.
  std::optional<double> placement_spread;
};

// The change `paired` shows with `threshold`, against the run's twin
// (PoolTwin, where there was one), its lean taken out of the cell's ratio
// and interval first, decided in this order: `unsure` without pairs;
// `unsure` when the units are too few for the interval; `same` when the
// whole interval lies within the threshold of 1 (the higher over the
// lower, less 1, as with floors) and so does the twin's noise, but `unsure`
// (no twin) where there is no twin to vouch for it; `faster` or `slower`
// when the whole interval lies beyond the threshold and the twin's noise;
// otherwise `unsure`: the twin's noise lay above the threshold and decided
// it, the units lie on both sides of 1, or the change lies near the
// threshold.
PairedChange JudgePairedChange(const std::optional<PairedRatio>& paired, double threshold,
                               const std::optional<PooledTwin>& twin);

// `change` (a paired verdict) where the two cells' floors (`floor` the
// cell's, `baseline_floor` the baseline's cell's) say otherwise: a
// `faster` or `slower` whose floors do not lie the same way by half the
// threshold at least is `unsure` (the floors do not lie that way). Pairs
// measure each side in the state its visits meet, floors in its lowest; a
// change in the one that the other does not show is no change of the
// code a user can rely on. Floors of no cost decide nothing.
Change WithFloors(const Change& change, double threshold, double floor, double baseline_floor);
