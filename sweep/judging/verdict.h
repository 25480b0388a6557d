// The verdict between two floors of one cell: a routine's in two sweeps, or
// two routines' in one.
#pragma once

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

const char* VerdictName(Verdict verdict);

// The threshold of a meaningful difference between two floors: two sweeps
// of identical code taken back to back here called at most about 0.5 % of
// their cells faster or slower at 5 %, and 1-3 % at 2-3 %.
inline constexpr double kDefaultThreshold = 0.05;

struct Change {
  double ratio;  // the new floor over the old
  Verdict verdict;
  const char* reason;  // why unsure, or ""
};

// The change from `old_floor` to `new_floor`: `same` within `threshold`
// (relative) of each other; `faster` or `slower` beyond it when both floors
// are confirmed and settled and neither cell also sat at the other's
// floor (a level of one within `threshold` of the other's floor: the
// difference may be a state the processor chose, not the code); otherwise
// `unsure`, with the reason.
Change JudgeChange(const FloorEvidence& old_floor, const FloorEvidence& new_floor,
                   double threshold);
