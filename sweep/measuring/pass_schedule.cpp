/*
 * Plans which cells each pass visits and decides when a sweep ends. The constructor shuffles all
 * cells for the first pass; after each pass EndPass either returns an ending or builds and
 * shuffles the next order, drawing from the same generator.
 */
#include "sweep/measuring/pass_schedule.h"

#include <algorithm>
#include <numeric>


PassSchedule::PassSchedule(std::size_t cells, int fewest_repetitions, double time_limit_seconds,
                           double shortest_seconds, unsigned seed)
    : fewest_repetitions_(fewest_repetitions),
      time_limit_seconds_(time_limit_seconds),
      shortest_seconds_(shortest_seconds),
      shuffler_(seed),
      order_(cells) {
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  Shuffle();
}

void PassSchedule::Shuffle() { std::shuffle(order_.begin(), order_.end(), shuffler_); }

bool PassSchedule::StopsBeforeNextCell(double seconds) const {
  return pass_ >= fewest_repetitions_ && seconds >= time_limit_seconds_;
}

Ending PassSchedule::EndPass(std::span<const CellStanding> standings, double seconds) {
  // The pass just finished is not yet counted in pass_: with fewest_repetitions 3, the sweep can
  // first end when pass_ is 2.
  if (pass_ + 1 >= fewest_repetitions_) {
    const bool all_settled = std::all_of(standings.begin(), standings.end(),
                                         [](const CellStanding& cell) { return cell.settled; });
    // Tested before the time limit, so a sweep that settles just as time runs out ends as Settled.
    if (all_settled && seconds >= std::min(shortest_seconds_, time_limit_seconds_)) {
      return Ending::Settled;
    }
    if (seconds >= time_limit_seconds_) return Ending::TimeLimit;
  }
  order_.clear();
  for (std::size_t i = 0; i < standings.size(); ++i) {
    // The generator is drawn from only for settled cells measured often enough, so later orders
    // depend on the standings as well as the seed.
    const bool enough = standings[i].measured >= static_cast<uint64_t>(fewest_repetitions_);
    if (!enough || !standings[i].settled || shuffler_() % kRevisitEvery == 0) order_.push_back(i);
  }
  ++pass_;
  Shuffle();
  return Ending::Running;
}
