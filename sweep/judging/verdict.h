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
};

enum class Verdict { Faster, Slower, Same, Unsure };

// Every verdict, in the order results list them.
inline constexpr Verdict kVerdicts[] = {Verdict::Faster, Verdict::Slower, Verdict::Same,
                                        Verdict::Unsure};

const char* VerdictName(Verdict verdict);

// The threshold of a meaningful difference between two floors: two sweeps
// of identical code taken back to back here called at most about 0.5 % of
// their cells faster or slower at 5 %, and 1-3 % at 2-3 %.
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
Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                   double threshold);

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
