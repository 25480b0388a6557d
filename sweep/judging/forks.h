// A cell judged across forks: the same sweep run as several processes of
// the program, each of which measured every cell and judged its own floor.
// Which of a few steady costs a short cell settles at is drawn once per
// process, so the forks' floors, not one process's, say what the cell
// costs and how often each cost comes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// A cost at which forks' floors gather: the median of the floors it holds
// (of an even number, the lower of the middle two, so that it is a fork's
// floor itself) and how many forks' floors it holds.
struct State {
  double floor;
  std::size_t forks;
};

// A cell's floor is its lowest state that at least this many forks found:
// one fork's low floor alone may be a reading gone wrong (a lone low
// measurement), two forks' is a state the machine gives. Measured on three
// default sweeps of six forks each, the median of the lowest such state
// agreed within 1 % across the sweeps in 57 % of the cells of 30 ticks or
// more, its least floor in 42 %, the least of all the forks' floors in 29 %
// (docs/method.md).
inline constexpr std::size_t kForksToConfirm = 2;

struct AcrossForks {
  // The lowest state held by kForksToConfirm forks, confirmed; or, where
  // none is, the least of the forks' floors, unconfirmed.
  double floor;
  bool confirmed;
  double median;  // of all the forks' floors: what a typical process meets
  // Ascending: each floor, lowest first, joins the state below it when it
  // lies within kLevelSeparation of that state's lowest floor, and starts
  // one of its own otherwise; then neighbouring states whose medians lie
  // closer than kLevelSeparation are one. So every state lies at least
  // kLevelSeparation above the one below.
  std::vector<State> states;
};

// The judgement of a cell from its forks' floors (at least one).
AcrossForks JudgeAcrossForks(std::span<const double> fork_floors);
