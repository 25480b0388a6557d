#include "sweep/measuring/pair_runs.h"

#include <algorithm>

uint32_t PairRunCalls(uint32_t calls, uint32_t step) {
  const uint32_t whole = std::max<uint32_t>(step, 1);
  return std::max(whole, calls / kPairRunDivisor / whole * whole);
}

std::vector<TakenPair> TakePairs(const PairSide& own, const PairSide& partner, std::size_t count) {
  std::vector<TakenPair> pairs(count);
  const auto per_call = [](const PairSide& side, int64_t ticks) {
    return static_cast<double>(ticks - side.framing) / side.calls;
  };
  for (std::size_t i = 0; i < count; ++i) {
    TakenPair& pair = pairs[i];
    pair.own_first = i % 2 == 0;
    if (pair.own_first) {
      const int64_t first = own.runner->TimedTicks(own.calls);
      const int64_t second = partner.runner->TimedTicks(partner.calls);
      pair.own = per_call(own, first);
      pair.partner = per_call(partner, second);
    } else {
      const int64_t first = partner.runner->TimedTicks(partner.calls);
      const int64_t second = own.runner->TimedTicks(own.calls);
      pair.partner = per_call(partner, first);
      pair.own = per_call(own, second);
    }
  }
  return pairs;
}

std::vector<PairRatio> NetPairs(std::span<const PairRuns> runs, double own_reference,
                                double partner_reference, double chain_ticks, double possible) {
  std::vector<PairRatio> pairs;
  pairs.reserve(runs.size());
  const auto net = [&](const PairRuns& run) {
    return PairRatio{static_cast<float>((run.own - own_reference) * chain_ticks),
                     static_cast<float>((run.partner - partner_reference) * chain_ticks), run.pass,
                     run.own_first};
  };
  const double possible_ticks = possible * chain_ticks;
  const auto is_possible = [&](const PairRatio& pair) {
    return pair.own >= possible_ticks && pair.partner >= possible_ticks && pair.own > 0 &&
           pair.partner > 0;
  };
  // Two by two, as they were taken and sampled, one of each order: a block
  // is kept whole or not at all, so that the orders stay as many.
  for (std::size_t block = 0; block + 1 < runs.size(); block += 2) {
    const PairRatio first = net(runs[block]);
    const PairRatio second = net(runs[block + 1]);
    if (!is_possible(first) || !is_possible(second)) continue;
    pairs.push_back(first);
    pairs.push_back(second);
  }
  return pairs;
}
