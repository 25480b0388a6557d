// The verdict between two floors of one cell: a routine's in two sweeps, or
// two routines' in one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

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
  // Which fork of the sweep each of fork_floors is, where a fork that gave
  // no floor of the cell is left out; empty when they are forks 0, 1, ...
  std::vector<std::size_t> forks_of_floors{};
};

// How two cells' forks stand to each other: each fork of a sweep measures
// every cell, so within one sweep a routine's fork k and the baseline's
// fork k are one process (`Paired`); two sweeps' forks are not.
enum class Forks { Paired, Unpaired };

// Between cells of several forks each, a difference is called faster or
// slower only when a rank test over the forks' floors finds it at this
// level: then forks of identical code are called apart in at most this
// share of cells by chance, before the threshold on top. Within a sweep,
// the signed ranks of the paired forks' ratios at 5 %: six forks are the
// fewest that can reach it, all six of one sign (2 of 64 ways). Between
// two sweeps, the rank sum of their forks at 1 %: at 5 % two default
// sweeps of the same build taken back to back here called 1.0-1.6 % of
// their cells faster or slower, at 1 % 0.2-0.4 % (docs/method.md). Sweeps
// taken minutes apart meet the machine in other states, which their forks
// share and the other sweep's do not.
inline constexpr double kPairedForkSignificance = 0.05;
inline constexpr double kUnpairedForkSignificance = 0.01;
// The fewest pairs whose signed ranks can reach kPairedForkSignificance
// (five all of one sign: 2 of 32 ways, 6.25 %).
inline constexpr std::size_t kFewestPairsToDecide = 6;

enum class Verdict { Faster, Slower, Same, Unsure };

// Every verdict, in the order results list them.
inline constexpr Verdict kVerdicts[] = {Verdict::Faster, Verdict::Slower, Verdict::Same,
                                        Verdict::Unsure};

const char* VerdictName(Verdict verdict);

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
  const char* reason;  // why unsure, or ""
};

// The change from `old_floor` to `new_floor`, decided in this order:
// `unsure` when a floor is of no cost or below (with no ratio), then when
// a floor is unconfirmed, however close the two are; `same` when they lie
// within `threshold` of each other (the higher over the lower, less 1, so
// that a change and its mirror get mirror verdicts); `unsure` when a floor
// is unsettled, then when a level of the lower cell above its floor lies
// within `threshold` of the higher floor (the difference may be a state
// the processor chose, not the code); otherwise `faster` or `slower`.
//
// With at least two forks on each side, the forks' floors decide instead:
// `unsure` when a floor is of no cost or below; `same` when the cells'
// floors (each its lowest state two forks found) lie within `threshold`
// of each other; `faster` or `slower` when they lie beyond it, the medians
// of the forks' floors lie beyond it the same way, and the rank test
// (`forks` says which; paired, fork by fork of those that gave both cells
// a floor) finds the difference at its level; otherwise `unsure`, "forks
// overlap".
Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor, double threshold,
                   Forks forks = Forks::Unpaired);

// Changes added up: how many, the geometric mean of the ratios of those
// that have one (none when none has), and how many got each verdict.
class ChangeTally {
 public:
  void Add(const Change& change);
  std::size_t Cells() const { return cells_; }
  std::optional<double> GeometricMeanRatio() const;
  std::size_t Count(Verdict verdict) const { return counts_[static_cast<std::size_t>(verdict)]; }

 private:
  std::size_t cells_ = 0;
  std::size_t ratios_ = 0;
  double log_ratios_ = 0;
  std::array<std::size_t, 4> counts_{};
};
