// The verdict between two floors of one cell, a routine's in two sweeps,
// and the verdicts' reasons, tallies and exit codes, which a routine judged
// against its baseline by pairs shares.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "sweep/judging/rank_tests.h"

// What a sweep knows of one cell's floor, in core cycles per call (ticks
// depend on the fastest clock each sweep saw, cycles do not).
struct FloorEvidence {
  double floor;
  bool confirmed;
  bool settled;
  std::vector<double> levels;  // ascending, the first the floor
  // Each fork's floor, in the forks' order; one, or none, for a sweep of
  // one process.
  std::vector<double> fork_floors{};
};

// Between two sweeps of several forks each, a difference is called faster
// or slower only when the rank-sum test over the two sets of forks' floors
// (those of one state tied: AtPooledStates) finds it at this level: then
// forks of identical code are called apart in at most this share of cells
// by chance, before the threshold on top. Ranking the floors one by one,
// at 5 % two default sweeps of the same build taken back to back here
// called 1.0-1.6 % of their cells faster or slower, at 1 % 0.2-0.4 %
// (docs/method.md): sweeps taken minutes apart meet the machine in other
// states, which their forks share and the other sweep's do not. (Within a
// sweep, a routine is judged against its baseline by pairs:
// sweep/judging/pairs.h.)
inline constexpr double kUnpairedForkSignificance = 0.01;

// The fewest forks a side whose rank sums can reach
// kUnpairedForkSignificance: with fewer, no outcome decides.
inline constexpr std::size_t kFewestForksToDecide =
    FewestPerSideToDecide(kUnpairedForkSignificance);

// The most forks a sweep runs as: the rank test between two sweeps ranks
// both sweeps' forks together.
inline constexpr std::size_t kMostForks = kMostRankedFigures / 2;

// Whether a sweep of `forks` forks can have its cells judged: one process
// by the single process's rule, several by the rank test, which needs
// kFewestForksToDecide of them.
constexpr bool ForksCanDecide(std::size_t forks) {
  return forks == 1 || (forks >= kFewestForksToDecide && forks <= kMostForks);
}

enum class Verdict { Faster, Slower, Same, Unsure };

// Every verdict, in the order results list them.
inline constexpr Verdict kVerdicts[] = {Verdict::Faster, Verdict::Slower, Verdict::Same,
                                        Verdict::Unsure};

const char* VerdictName(Verdict verdict);

// Why a cell is unsure.
enum class Reason {
  None,             // not unsure
  NoCost,           // a floor of no cost or below: no ratio
  Unconfirmed,      // a floor no second measurement (or fork) met
  Unsettled,        // a floor still falling when its process ended
  LevelsOverlap,    // a level of the lower cell lies within the threshold of the higher floor
  TooFewForks,      // too few forks for the rank test to reach its level, however they lie
  ForksOverlap,     // the forks' floors do not lie apart by the rank test, or their medians do not
  MachinesApart,    // a call that only returns cost the two sweeps' machines apart
  ProcessorsApart,  // the two sweeps ran on different processors
  // Against a baseline, by pairs (sweep/judging/pairs.h):
  NoPairs,        // no pair of possible measurements
  ForksDisagree,  // the units' interval holds 1
  NearThreshold,  // the interval beyond 1, but not wholly beyond the threshold nor within it
  NoisyTwin,      // within the threshold, but the baseline's twin strays beyond it
  NoTwin,         // within the threshold, but no twin (or one too thin) to vouch for it
  FloorsAgainst,  // beyond it, but the two cells' floors do not lie that way
  // Identical code at two of its placements differed by more than the
  // threshold, and the change lies within that (sweep/judging/placements.h).
  Placement,
};

// Every reason a cell may be unsure for, in the order results list them.
inline constexpr Reason kUnsureReasons[] = {
    Reason::NoCost,      Reason::Unconfirmed,   Reason::Unsettled,     Reason::LevelsOverlap,
    Reason::TooFewForks, Reason::ForksOverlap,  Reason::MachinesApart, Reason::ProcessorsApart,
    Reason::NoPairs,     Reason::ForksDisagree, Reason::NearThreshold, Reason::NoisyTwin,
    Reason::NoTwin,      Reason::FloorsAgainst, Reason::Placement};

// "a floor of no cost or below", ..., "" for Reason::None.
const char* ReasonText(Reason reason);

// The threshold of a meaningful difference between two floors: two sweeps
// of identical code of one process each, taken back to back here, called
// at most about 0.5 % of their cells faster or slower at 5 %, and 1-3 % at
// 2-3 %; across forks the rank test decides as well.
inline constexpr double kDefaultThreshold = 0.05;

struct Change {
  // The new floor over the old; none when a floor is of no cost or below,
  // where a quotient would say nothing.
  std::optional<double> ratio;
  Verdict verdict;
  Reason reason;  // why unsure, or None
};

// The change from `old_floor` to `new_floor` (a cell of two sweeps),
// decided in this order, by cells of one process and of several alike:
// `unsure` when a floor is of no cost or below (with no ratio), then when
// a floor is unconfirmed, however close the two are; `same` when they lie
// within `threshold` of each other (the higher over the lower, less 1, so
// that a change and its mirror get mirror verdicts). Then, beyond the
// threshold:
// - with at least two forks on each side, the forks' floors decide:
//   `unsure` when the forks are too few for the rank-sum test to reach
//   its level; `faster` or `slower` when the medians of the forks' floors
//   lie beyond the threshold the same way as the floors and the test
//   (forks at one state of both sides together tied, the states no
//   further apart than the threshold) finds the difference at its level;
//   otherwise `unsure`, the forks overlap;
// - otherwise, the single process's rule: `unsure` when a floor is
//   unsettled, then when a level of the lower cell above its floor lies
//   within `threshold` of the higher floor (the difference may be a state
//   the processor chose, not the code); otherwise `faster` or `slower`.
Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                   double threshold);

// Changes added up: how many, the geometric mean of the ratios of those
// that have one (none when none has), how many got each verdict, and how
// many of the unsure ones for each reason.
class ChangeTally {
 public:
  void Add(const Change& change);
  std::size_t Cells() const { return cells_; }
  std::optional<double> GeometricMeanRatio() const;
  std::size_t Count(Verdict verdict) const { return counts_[static_cast<std::size_t>(verdict)]; }
  std::size_t Count(Reason reason) const { return reasons_[static_cast<std::size_t>(reason)]; }

 private:
  std::size_t cells_ = 0;
  std::size_t ratios_ = 0;
  double log_ratios_ = 0;
  std::array<std::size_t, 4> counts_{};
  std::array<std::size_t, std::size(kUnsureReasons) + 1> reasons_{};
};

// What a run that judges cells says by its exit: that some cell is
// slower (so that a build can stop on a regression), that none is, or that
// none could be judged at all: every cell unsure, or no cell to judge, which
// a build must not take for "no regression".
enum class Outcome { NoneSlower, SomeSlower, NoneJudged };
Outcome OutcomeOf(const ChangeTally& changes);

// The exit code of a run whose judged cells came out as `outcome`.
int ExitCodeOf(Outcome outcome);
