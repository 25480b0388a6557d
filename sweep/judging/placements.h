// How far where a routine's code lay moved a cell's figure, and what that
// leaves a verdict between two cells. Each fork measures a routine at one
// of its placements (the same code at other addresses), so a cell's forks'
// floors are floors at several placements.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "sweep/judging/pairs.h"
#include "sweep/judging/verdict.h"

// One placement's floor of a cell: the lowest floor of the forks that
// measured the routine there.
struct PlacementFloor {
  std::size_t placement;
  double floor;
};

struct PlacementSpread {
  std::vector<PlacementFloor> floors;  // by placement, ascending
  double lowest;
  double highest;
  // How far the highest lies above the lowest, as a share of the lowest.
  double Spread() const { return highest / lowest - 1; }
};

// The placements' floors of a cell from its forks' floors and the
// placement each of those forks measured at (as many as floors); none for
// no floor above zero.
std::optional<PlacementSpread> JudgePlacements(std::span<const double> fork_floors,
                                               std::span<const std::size_t> placements);

// How far placement moved each side of a cell's pairs. A fork's pairs
// meet both sides at all their placements in turn, so all the forks'
// pairs hold each placement in every fork's state, where a default
// sweep's placements' floors are one fork's floor each, with the state
// its process met (one fork's made the fixture's block loop 13 % dearer
// at 191-192 characters at its placement, docs/method.md). A side's
// figure of a placement is the low tenth (kPairedPlacementQuantile) of
// its figures in all the forks' pairs there, at the sweep's clock
// (`scales`, each fork's ForkCell::scale): a pair's figure is its timed
// run less its reference run, and where the two met different states of
// the loop it lies far either side, while the low tail holds the visits
// that met its cleaner states (each fork's median, or the least, spread
// several times as wide at 191-320 characters). The spread is the
// highest placement's figure over the lowest, less 1; none for a side
// whose pairs met fewer than two placements (a routine without any), or
// any of them in fewer than kFewestPairsAtAPlacement pairs.
inline constexpr double kPairedPlacementQuantile = 0.1;
inline constexpr std::size_t kFewestPairsAtAPlacement = 10;
struct PairedPlacements {
  std::optional<double> own;
  std::optional<double> partner;
};
PairedPlacements JudgePairedPlacements(std::span<const std::vector<PairRatio>> forks,
                                       std::span<const double> scales);

// How far placement moved one side of a cell judged by its pairs, as the
// verdict takes it: the lesser of its pairs' spread (JudgePairedPlacements)
// and its placements' floors' (`floors`, PlacementSpread::Spread), or the
// one of them there is; none for neither. What placement does to identical
// code lies in both, and each adds a scatter of its own (the forks' states
// to the floors, one fork a placement; the visits' to the pairs), which
// tends to widen a spread of the highest of the placements over the
// lowest; so the lesser. The pairs' alone, where the floors are of one
// placement (a sweep of one process), errs towards wide.
std::optional<double> PairedSideSpread(std::optional<double> pairs, std::optional<double> floors);

// The spread of `floors` (PlacementSpread::Spread) where they are of two
// placements or more; none for one, which says nothing of the others.
std::optional<double> SpreadOverPlacements(const std::optional<PlacementSpread>& floors);

// How far placement moved a routine over several cells: the geometric
// mean of 1 + each cell's spread (PlacementSpread::Spread), less 1, over
// the cells that have one; none where none has.
std::optional<double> MeanSpread(std::span<const std::optional<double>> spreads);

// The largest of `spreads`; none where none is given.
std::optional<double> WidestSpread(std::span<const std::optional<double>> spreads);

// Whether a ranking's `margin` (the next routine's cost over the fastest's)
// lies within what placement did to either routine (`spreads`, each a
// MeanSpread over the texts ranked): then the fastest is not clearly the
// faster, whichever lay where. Never where neither has placements.
bool PlacementCoversMargin(double margin, std::span<const std::optional<double>> spreads);

// `change` between two cells whose placements' floors lay `spreads` apart
// (one for each cell that has placements): where the larger spread lies
// beyond `threshold`, identical code at two of its placements differed by
// more than a change must, so a `same` says nothing and a `faster` or
// `slower` within that spread may be the addresses', not the code's: both
// are `unsure (placement)`. Any other change is left as it is.
Change WithPlacement(const Change& change, double threshold,
                     std::span<const std::optional<double>> spreads);

// As WithPlacement, for a change judged by pairs that met both routines
// at all their placements, matched: a `same` over the placements stands
// (each fork's centre is over them); a `faster` or `slower` within the
// spread is `unsure (placement)`, since identical code at two addresses
// may differ by as much, and a bias of the layout common to every fork
// would lie in no interval.
Change ChangeBeyondPlacement(const Change& change, double threshold,
                             std::span<const std::optional<double>> spreads);

// A paired change judged against what placement did to its two sides
// (ChangeBeyondPlacement), each side's spread as PairedSideSpread takes it
// from its pairs (`pairs`) and its placements' floors (`own_floors`, the
// cell's, and `partner_floors`, the baseline's cell's; each of two
// placements or more: SpreadOverPlacements); and the wider of the two
// spreads taken, none where neither side had one.
struct PlacedChange {
  Change change;
  std::optional<double> spread;
};
PlacedChange PairedChangeBeyondPlacement(const Change& change, double threshold,
                                         const PairedPlacements& pairs,
                                         const std::optional<PlacementSpread>& own_floors,
                                         const std::optional<PlacementSpread>& partner_floors);
