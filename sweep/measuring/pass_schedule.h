// Which cells each pass of a sweep measures, in which order, and when the
// sweep ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sweep/basics/seeded_draws.h"

// A settled cell is measured again in one pass in this many, chosen at
// random. A branchy routine's cell can sit in one state of the branch
// predictors (a loop exit predicted or not: a mispredicted branch a call)
// for seconds, long enough for its floor to be confirmed in the higher one;
// met again later, it may show its lower floor.
inline constexpr unsigned kRevisitEvery = 4;

// No sweep that settles ends sooner than this (or its time limit), in all
// its forks together: a fork whose cells settled in a few passes had not
// met the machine's states that a longer one meets. Each of a default
// sweep's nine forks measures for at least some 0.13 s; with their starts
// (the freest processor's probe, the clock's readings, the call probes) a
// settled sweep of a few cells ends within some 1.3 s (docs/method.md).
inline constexpr double kShortestSettledSweepSeconds = 1.2;

// Where a cell stands after a pass.
struct CellStanding {
  uint64_t measured;  // its measurements so far that were possible
  bool settled;
};

// How a sweep ended.
enum class Ending {
  Running,    // not yet
  Settled,    // every cell settled before the time limit
  TimeLimit,  // at the time limit
};

// The seed of the passes' orders in fork `index` of a sweep (from 1; 0
// for a sweep of one process): each fork's own, so that the effect of the
// cell measured before falls another way in every fork, and the same in
// every sweep's fork of that index.
inline unsigned PassOrderSeed(int index) { return kSweepSeed + static_cast<unsigned>(index); }

// Passes over `cells` cells: the first `fewest_repetitions` measure every
// cell, whatever the time; later ones the cells not yet measured that often
// or not settled, and at random one in kRevisitEvery of the others. Each
// pass takes its cells in an order of its own, shuffled from `seed`, so
// that a slow phase of the machine, or the state that the cells measured
// before leave in the branch predictors, falls on all cells alike.
class PassSchedule {
 public:
  // A sweep whose cells all settle ends no sooner than `shortest_seconds`
  // (or its time limit).
  PassSchedule(std::size_t cells, int fewest_repetitions, double time_limit_seconds,
               double shortest_seconds = kShortestSettledSweepSeconds,
               unsigned seed = PassOrderSeed(0));

  int64_t Pass() const { return pass_; }
  // The cells of the present pass, in its order.
  const std::vector<std::size_t>& Order() const { return order_; }
  // Whether the present pass stops before its next cell, `seconds` into
  // the sweep: only passes beyond the fewest stop at the time limit.
  bool StopsBeforeNextCell(double seconds) const;
  // After the present pass, with every cell's standing: how the sweep
  // ended, or Running with the next pass planned.
  Ending EndPass(std::span<const CellStanding> standings, double seconds);

 private:
  void Shuffle();

  int fewest_repetitions_;
  double time_limit_seconds_;
  double shortest_seconds_;
  std::mt19937 shuffler_;
  int64_t pass_ = 0;
  std::vector<std::size_t> order_;
};
