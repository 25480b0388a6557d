// A cell judged across forks: the same sweep run as several processes of
// the program, each of which measured every cell and judged its own floor.
// Which of a few steady costs a short cell settles at is drawn once per
// process, so the forks' floors, not one process's, say what the cell
// costs and how often each cost comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sweep/judging/judgement.h"
#include "sweep/judging/pairs.h"
#include "sweep/judging/placements.h"
#include "sweep/judging/rules.h"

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
  // Ascending, as GatherStates gathers the floors: every state lies at
  // least kLevelSeparation above the one below.
  std::vector<State> states;
};

// The judgement of a cell from its forks' floors (at least one).
AcrossForks JudgeAcrossForks(std::span<const double> fork_floors);

// One fork's figures of a cell: its repetitions in ticks at its own clock,
// how many measurements it made and how many of them were impossible,
// whether its floor settled there, and what its ticks are worth at the
// sweep's clock (the sweep's ticks per core cycle over the fork's).
struct ForkCell {
  std::span<const Repetition> repetitions;
  uint64_t measurements;
  uint64_t impossible;
  bool settled;
  double scale;
  std::span<const PairRatio> pairs{};  // with its partner, if it had one
};

// A cell judged from its forks, its figures at the sweep's clock.
struct ForkedCell {
  std::vector<double> ticks;  // the repetitions that count, in order
  uint64_t measurements = 0;  // all the forks made
  uint64_t impossible = 0;    // of them, below what a call can cost
  // One process: its revisits found no lower floor. Several forks: a
  // second fork met its floor (it is confirmed).
  bool settled = true;
  // Of several forks: the floor is the lowest state (JudgeAcrossForks),
  // confirmed, else the least of the forks' floors, unconfirmed; the levels
  // are the states from the floor's up.
  CellJudgement judgement{};
  // Each fork's floor, in the forks' order, and which fork each is: a fork
  // most of whose measurements were impossible gives none; their median
  // and the states they gather at.
  std::vector<double> fork_floors;
  std::vector<std::size_t> forks_of_floors;
  double fork_median = 0;
  std::vector<State> states;
  // Of a cell measured in pairs: its ratio to its partner (JudgePairs),
  // and how far placement moved each side's figures in them
  // (JudgePairedPlacements).
  std::optional<PairedRatio> paired;
  PairedPlacements paired_placements;
};

// How far a cell's floor may move from one sweep to the next, as a share
// of the floor: half the range of its forks' floors (which hold the
// placements the forks measured at, and the states each process met), or
// of one process's levels. None where only one floor or level tells, or
// there is no floor of any cost.
std::optional<double> FloorReach(const ForkedCell& cell);

// Whether a ranking's `margin` (the next routine's cost over the
// fastest's) lies within how far the two routines' floors may move
// (`reaches`, each a routine's FloorReach over the texts ranked, where it
// has one): the one may pass the other in the next sweep.
bool MarginWithinReach(double margin, std::span<const std::optional<double>> reaches);

// Whether most of a fork's measurements of a cell were impossible: then
// the few that were not came from the same faulty reading, only less far
// below a call, and the fork gives no floor of the cell. (Over 16 MiB,
// `strlen64Tavex` on independent calls was refused in 11 to 15 of 18
// measurements in each of three runs, and the rest made floors of 2.9 and
// 3.7 cycles a call where a loaded host's runs gave 35 to 85.)
bool MostlyImpossible(uint64_t measurements, uint64_t impossible);

// The judgement of a cell from its figures in each of `forks` (at least
// one): a single process's by its own rules (JudgeCell); several forks'
// by their floors (JudgeAcrossForks), a repetition below the cell's floor
// not counting; a single fork's floor of several, unconfirmed; and no
// possible measurement at all, a floor of no cost, unconfirmed. Its pairs,
// if any, give its ratio to its partner.
ForkedCell JudgeCellAcrossForks(std::span<const ForkCell> forks);
