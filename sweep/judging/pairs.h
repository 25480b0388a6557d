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

// One pair: the routine's measurement and its partner's, taken back to
// back on the same texts, each its timed run and its reference run per
// call (in one unit, the add chain timed beside each); and the pass that
// took it.
struct PairRatio {
  float own_timed;
  float own_reference;
  float partner_timed;
  float partner_reference;
  int64_t pass;
};

// Of each side's figures in a run of pairs (each its timed run less the
// cleanest reference run of its side in the run, as a floor is taken),
// the one of this rank from the lowest, from 0, is the side's floor there:
// the second-lowest, since one low figure may be luck (a reading gone
// wrong by less than a call). Measured beside each other, the two sides'
// floors met the same moments of the machine.
inline constexpr std::size_t kPairFloorRank = 1;

// The level of the paired verdict's exact test (the sign test of its
// units' log ratios): identical code is called apart by it in at most this
// share of cells, before the threshold on top.
inline constexpr double kPairedSignificance = 0.05;

// The fewest units (forks; a single process's pairs) whose sign test can
// reach kPairedSignificance: all of one sign, 2 of 2^n. Its interval, the
// order statistics that cover the median at 1 - kPairedSignificance at
// least, needs as many.
inline constexpr std::size_t kFewestUnitsToDecide = FewestPairsToDecide(kPairedSignificance);

// Whether a sweep of `forks` forks can judge a routine against its
// baseline by its pairs: one process, by its pairs, or enough forks for
// the sign test.
constexpr bool ForksCanPair(std::size_t forks) {
  return forks == 1 || (forks >= kFewestUnitsToDecide && forks <= kMostForks);
}

// The log of the ratio of the two sides' floors (kPairFloorRank) in a run
// of pairs: the routine's over its partner's; none with fewer pairs than
// the rank needs, or a floor of no cost.
std::optional<double> FloorsLogRatio(std::span<const PairRatio> pairs);

// A fork's centre of its pairs: FloorsLogRatio of all of them.
std::optional<double> ForkCentre(std::span<const PairRatio> pairs);

// A cell's ratio to its baseline from its pairs in each fork.
struct PairedRatio {
  double ratio;  // the median of the units' ratios
  // The interval that holds the median of the units' ratios with
  // probability 1 - kPairedSignificance at least (order statistics of the
  // units); with fewer units than kFewestUnitsToDecide, their least and
  // greatest, which cover it less often.
  double low;
  double high;
  std::size_t pairs;  // kept, in all forks
  // The units judged: each fork's centre (ForkCentre) as a ratio, in the
  // forks' order, and which fork each is; of a single process, the floors'
  // ratio of each of kFewestUnitsToDecide runs of its pairs in turn.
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

// A cell's change against its baseline by its pairs.
struct PairedChange {
  Change change;  // the paired ratio, the verdict and why it is unsure
  // The threshold a change had to exceed: the one asked for, or the twin's
  // noise where that is higher.
  double threshold;
  std::optional<double> noise;  // the twin's, where the baseline was measured against itself
  // The twin's noise lay above the threshold asked for, and so set the
  // threshold the change was judged at.
  bool judged_at_noise = false;
};

// The noise the baseline's twin shows in a cell (the baseline's own cell,
// whose pairs are the baseline measured beside itself): how far the
// farther end of its interval lies from 1 (the larger of high - 1 and
// 1 / low - 1); none where the twin made no pairs, or gave fewer units
// than kFewestUnitsToDecide, too few for an interval that says how far
// identical code scatters.
std::optional<double> TwinNoise(const std::optional<PairedRatio>& twin);

// The change `paired` shows with `threshold`, against `twin_noise` (the
// twin's in the same cell, TwinNoise, where it was measured), decided in
// this order: `unsure` without pairs; `unsure` when the units
// are too few for the interval; `same` when the whole interval lies within
// the threshold of 1 (the higher over the lower, less 1, as with floors)
// and so does the twin's noise, but `unsure` (no twin) where there is no
// twin's noise to vouch for it; beyond the threshold and the twin's noise,
// `unsure` when the units other than 1 are too few for the sign test,
// `faster` or `slower` when the sign test of the units finds it at
// kPairedSignificance; otherwise `unsure`: the twin's noise lay above the
// threshold, the units lie on both sides of 1, or the change lies near the
// threshold.
PairedChange JudgePairedChange(const std::optional<PairedRatio>& paired, double threshold,
                               std::optional<double> twin_noise);
