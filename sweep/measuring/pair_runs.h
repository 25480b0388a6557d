// A cell's pairs as the pass engine takes them: the cell's timed run and
// its partner's, back to back with nothing between them (no reference run,
// no clock chain), so that both meet the machine in the same few tens of
// microseconds; and what they are worth once the measuring has found each
// side's cleanest reference run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sweep/judging/pairs.h"
#include "sweep/measuring/cell_runner.h"

// The pairs a visit of a cell takes, one after another, the order
// alternating from pair to pair: an even number, so that every visit holds
// as many of each order. With kPairRunDivisor, a visit's pairs cost some
// one and a third of its floor measurement, and a default paired sweep
// takes some 220 pairs of each cell in every fork and 28 passes; four
// pairs of runs twice as long gave half the pairs and fewer passes, three
// times the unconfirmed floors (docs/method.md).
inline constexpr std::size_t kPairsPerVisit = 8;

// A partnered cell is done with, as far as its pairs go, once a fork has
// taken this many of them: the centre of a few hundred pairs moves by
// hundredths of a percent (docs/method.md). A default paired sweep stops
// at its time limit before most cells reach it.
inline constexpr uint64_t kEnoughPairs = 256;

// A pair's run makes this share of a measurement's calls: some 2^13 net
// ticks, a timed run of a short routine some 10 microseconds at 2.6 GHz
// and a pair twice that, short enough that the host's speed moves little
// between the two sides, long enough that the readings' jitter is a few
// tenths of a percent of a side (the centre of a few hundred pairs takes
// it out) and a branchy routine has made some thousands of calls.
inline constexpr uint32_t kPairRunDivisor = 8;

// The calls of a pair's run of a cell measured `calls` at a time in steps
// of `step`: a kPairRunDivisor-th, in whole steps, at least one.
uint32_t PairRunCalls(uint32_t calls, uint32_t step);

// One side of a pair: its runner, its calls and its runs' framing.
struct PairSide {
  const CellRunner* runner;
  uint32_t calls;
  int64_t framing;
};

// One pair as taken: each side's timed run alone, less its framing, per
// call, in ticks of the moment (not yet set against any clock); and which
// side ran first.
struct TakenPair {
  double own;
  double partner;
  bool own_first;
};

// `count` pairs of `own` and `partner`, each two timed runs back to back,
// the cell's own first in the first pair and then alternately.
std::vector<TakenPair> TakePairs(const PairSide& own, const PairSide& partner, std::size_t count);

// A pair kept until the measuring ends: its two timed runs per call in
// lengths of the add chain timed around its visit (at the faster of the
// two clocks, as a floor measurement's), its order and its pass.
struct PairRuns {
  float own;
  float partner;
  bool own_first;
  int64_t pass;
};

// The pairs of a cell as the judging takes them: each side's timed run
// less the cleanest reference run of its side (`own_reference`,
// `partner_reference`, in the same unit), in ticks at `chain_ticks` a
// chain. A pair either of whose figures lies below `possible` (what no
// call undercuts, in the runs' unit) was a measurement gone wrong and is
// left out, as an impossible measurement is, and with it the pair of the
// other order taken beside it (`runs` come two by two, one of each
// order), so that the orders kept stay as many.
std::vector<PairRatio> NetPairs(std::span<const PairRuns> runs, double own_reference,
                                double partner_reference, double chain_ticks, double possible);
