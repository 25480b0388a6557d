#include "sweep/measuring/pair_runs.h"

#include <algorithm>

uint32_t PairRunCalls(uint32_t calls, uint32_t step) {
  const uint32_t whole = std::max<uint32_t>(step, 1);
  return std::max(whole, calls / kPairRunDivisor / whole * whole);
}

namespace {

// How many placements a cell's visits step through: the own side's, or
// the partner's where the own side has none.
std::size_t VisitedPlacements(std::size_t own_count, std::size_t partner_count) {
  return own_count > 0 ? own_count : partner_count;
}

}  // namespace

VisitPlacements PlacementsOfVisit(uint64_t visit, std::size_t own_first, std::size_t own_count,
                                  std::size_t partner_first, std::size_t partner_count) {
  const std::size_t count = VisitedPlacements(own_count, partner_count);
  // Over an even number of placements, a placement meets every other
  // visit's opener at visits of one parity: the round's parity turns it.
  const uint64_t round = count > 0 && count % 2 == 0 ? visit / count : 0;
  const bool own_opens = (visit + round) % 2 == 0;
  if (count == 0) return {0, 0, own_opens};
  const std::size_t first = own_count > 0 ? own_first : partner_first;
  const auto index = static_cast<std::size_t>((first + visit) % count);
  return {own_count > 0 ? index : 0, partner_count > 0 ? index % partner_count : 0, own_opens};
}

std::size_t PairSampleBlock(std::size_t own_count, std::size_t partner_count) {
  // Each placement's opener turns from round to round (PlacementsOfVisit).
  return 2 * kPairsPerVisit * std::max<std::size_t>(VisitedPlacements(own_count, partner_count), 1);
}

std::vector<TakenPair> TakePairs(const PairSide& own, const PairSide& partner, std::size_t count,
                                 bool own_opens) {
  std::vector<TakenPair> pairs(count);
  // A side's figure: its timed run less its reference run, per call (the
  // framing is in both).
  const auto per_call = [](const PairSide& side, int64_t reference, int64_t timed) {
    return static_cast<double>(timed - reference) / side.calls;
  };
  for (std::size_t i = 0; i < count; ++i) {
    TakenPair& pair = pairs[i];
    pair.own_first = (i % 2 == 0) == own_opens;
    const PairSide& first = pair.own_first ? own : partner;
    const PairSide& second = pair.own_first ? partner : own;
    const auto reference = [](const PairSide& side) {
      return side.runner->RunsAt(side.placement, side.calls, Runs::ReferenceOnly).reference;
    };
    const auto timed = [](const PairSide& side) {
      return side.runner->RunsAt(side.placement, side.calls, Runs::TimedOnly).timed;
    };
    const int64_t first_reference = reference(first);
    const int64_t second_reference = reference(second);
    const int64_t first_timed = timed(first);
    const int64_t second_timed = timed(second);
    const double first_figure = per_call(first, first_reference, first_timed);
    const double second_figure = per_call(second, second_reference, second_timed);
    pair.own = pair.own_first ? first_figure : second_figure;
    pair.partner = pair.own_first ? second_figure : first_figure;
  }
  return pairs;
}

std::vector<PairRatio> NetPairs(std::span<const PairRuns> runs, double chain_ticks,
                                double own_possible, double partner_possible) {
  std::vector<PairRatio> pairs;
  pairs.reserve(runs.size());
  const auto net = [&](const PairRuns& run) {
    return PairRatio{static_cast<float>(run.own * chain_ticks),
                     static_cast<float>(run.partner * chain_ticks),
                     run.pass,
                     run.own_first,
                     run.own_placement,
                     run.partner_placement};
  };
  const auto is_possible = [&](const PairRatio& pair) {
    return pair.own >= own_possible * chain_ticks &&
           pair.partner >= partner_possible * chain_ticks && pair.own > 0 && pair.partner > 0;
  };
  // Two by two, as they were taken (a visit's orders alternate), one of
  // each order: a block is kept whole or not at all, so that the orders
  // stay as many.
  for (std::size_t block = 0; block + 1 < runs.size(); block += 2) {
    const PairRatio first = net(runs[block]);
    const PairRatio second = net(runs[block + 1]);
    if (!is_possible(first) || !is_possible(second)) continue;
    pairs.push_back(first);
    pairs.push_back(second);
  }
  return pairs;
}
