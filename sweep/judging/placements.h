// How far where a routine's code lay moved a cell's figure, and what that
// leaves a verdict between two cells. Each fork measures a routine at one
// of its placements (the same code at other addresses), so a cell's forks'
// floors are floors at several placements.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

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
// spread is `unsure (placement)`, since the placements' floors say
// identical code at two addresses may differ by as much, and a bias of
// the layout common to every fork would lie in no interval.
Change ChangeBeyondPlacement(const Change& change, double threshold,
                             std::span<const std::optional<double>> spreads);
