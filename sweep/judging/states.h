// The steady costs forks' floors gather at. Which of a few costs a short
// cell settles at is drawn once per process, and floors of one cost lie a
// few tenths of a percent apart: they are one state, not a ranking.
#pragma once

#include <span>
#include <utility>
#include <vector>

// The lower of the middle two of an even number of ascending figures (at
// least one), the middle one of an odd number: one of the figures itself.
double LowerMedian(const std::vector<double>& sorted);

// `floors` (finite) gathered into states, lowest first, each ascending:
// each floor joins the state below it when it lies within `separation`
// (kLevelSeparation for a cell's own states) of that state's lowest
// floor, and starts one of its own otherwise; then neighbouring states
// whose lower medians lie closer than `separation` are one. So every state
// lies at least `separation` above the one below.
std::vector<std::vector<double>> GatherStates(std::span<const double> floors, double separation);

// Each floor of `first` and of `second` as the state of both together it
// lies in (GatherStates at `separation`; the state's lower median), in
// their orders: floors of one cost then tie, whichever sweep's forks met
// it, so that a rank test weighs how often each side met each cost, not
// the hairs between floors of one cost.
std::pair<std::vector<double>, std::vector<double>> AtPooledStates(std::span<const double> first,
                                                                   std::span<const double> second,
                                                                   double separation);
