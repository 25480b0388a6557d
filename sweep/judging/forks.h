// A cell judged across forks: the same sweep run as several processes of
// the program, each of which measured every cell and judged its own floor.
// Which of a few steady costs a short cell settles at is drawn once per
// process, so the forks' floors, not one process's, say what the cell
// costs and how often each cost comes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// A cost at which forks' floors gather: the lowest floor of the gathering
// and how many forks' floors it holds.
struct State {
  double floor;
  std::size_t forks;
};

struct AcrossForks {
  double floor;    // the least of the forks' floors
  bool confirmed;  // a second fork's floor lies within kConfirmingBand of it
  double median;   // of the forks' floors: what a typical process meets
  // Ascending, the first at the floor: each floor joins the state below it
  // when it lies within kLevelSeparation of that state's floor, and starts
  // one of its own otherwise.
  std::vector<State> states;
};

// The judgement of a cell from its forks' floors (at least one).
AcrossForks JudgeAcrossForks(std::span<const double> fork_floors);
