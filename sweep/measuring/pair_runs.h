// A cell's pairs as the pass engine takes them: the two sides' reference
// runs, then their timed runs back to back with nothing between them (no
// clock chain), so that both timed runs meet the machine in the same few
// tens of microseconds and each side's reference run the state its timed
// run meets; and what they are worth once the measuring has found the
// sweep's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sweep/judging/pairs.h"
#include "sweep/measuring/cell_runner.h"

// The pairs a visit of a cell takes, one after another, the order
// alternating from pair to pair: an even number, so that every visit holds
// as many of each order. The visit, not the pair, is what the predictors'
// state is drawn anew for (the cells measured between leave them
// otherwise), so a fork's centre needs many visits more than many pairs a
// visit: four pairs of a quarter of a measurement's calls repeated better
// than eight of an eighth (docs/method.md).
inline constexpr std::size_t kPairsPerVisit = 4;
static_assert(kPairsPerVisit % 2 == 0, "as many pairs of each order in a visit");

// A partnered cell is done with, as far as its pairs go, once a fork has
// taken this many of them, some sixty visits: a default paired sweep
// stops at its time limit before its cells reach it (64-75 pairs a cell
// in a fork, docs/method.md); a sweep of a few cells spends its shortest
// time on them.
inline constexpr uint64_t kEnoughPairs = 256;

// A pair's runs make this share of a measurement's calls: some 2^14 net
// ticks, a timed run of a short routine some 12 microseconds at 2.6 GHz,
// short enough that the host's speed moves little between the two sides,
// long enough that the readings' jitter is a few tenths of a percent of a
// side (the centre of the pairs takes it out) and a branchy routine has
// made some thousands of calls. A cell measured in a single step (a
// workload of one round a measurement) takes its whole step a run, and its
// visit costs some three measurements, not one and a half.
inline constexpr uint32_t kPairRunDivisor = 4;

// The calls of a pair's run of a cell measured `calls` at a time in steps
// of `step`: a kPairRunDivisor-th, in whole steps, at least one.
uint32_t PairRunCalls(uint32_t calls, uint32_t step);

// The placements a visit's pairs measure their two sides at, as indices
// of each side's placements (0 for a side without any): both at the same
// index, which steps on by one from visit to visit from the placement the
// own side's fork measures its floors at (from the partner's, where the
// own side has none). Every routine's placement of one index lies at the
// same offset into a page of its own, so each pair meets the two routines
// at matched placements, the twin (the baseline beside itself) at one
// address, and a fork's pairs meet both at all their placements in turn:
// its centre is the two routines' over their placements. Measured against
// each side stepping on by itself (the partner's one more each time its
// placements came round): as good for twins, and for byte-identical
// branchy copies in a default grid no cell called apart (8 of 360 were)
// and their ratio nearer 1 (docs/method.md). Every routine of a build has
// as many placements; with fewer on one side its index wraps round.
// Which side opens the visit's first pair alternates from visit to visit
// and, where the placements are even in number, from round to round as
// well, so that in every two rounds each placement is opened by either
// side once.
struct VisitPlacements {
  std::size_t own;
  std::size_t partner;
  bool own_opens;
};
VisitPlacements PlacementsOfVisit(uint64_t visit, std::size_t own_first, std::size_t own_count,
                                  std::size_t partner_first, std::size_t partner_count);

// The block a cell's pairs are sampled in (EvenSample), kept or left
// whole: two whole rounds of visits over the placements (two visits
// where neither side has any), in which each placement is opened by
// either side once, so that a long sweep's sample keeps every placement,
// each order and each opener alike.
std::size_t PairSampleBlock(std::size_t own_count, std::size_t partner_count);

// One side of a pair: its runner, the placement it runs at and its calls.
struct PairSide {
  const CellRunner* runner;
  std::size_t placement;  // of the runner's placements (CellRunner::RunsAt)
  uint32_t calls;
};

// One pair as taken: each side's timed run less its reference run, per
// call, in ticks of the moment (not yet set against any clock); and which
// side ran first.
struct TakenPair {
  double own;
  double partner;
  bool own_first;
};

// `count` pairs of `own` and `partner`, each the first side's reference
// run, the second's, the first's timed run and the second's, the cell's
// own first in the first pair if `own_opens` (else second) and then
// alternately. A branchy routine's
// loop runs at another pace from one visit to the next, as the cells
// between leave the predictors, in its reference run as in its timed one:
// a reference run of another moment would leave that in the figure.
std::vector<TakenPair> TakePairs(const PairSide& own, const PairSide& partner, std::size_t count,
                                 bool own_opens);

// A pair kept until the measuring ends: its two sides' figures (TakenPair)
// per call in lengths of the add chain timed around its visit (at the
// faster of the two clocks, as a floor measurement's); its order, its
// pass and the placements its sides ran at (VisitPlacements).
struct PairRuns {
  float own;
  float partner;
  bool own_first;
  int64_t pass;
  uint16_t own_placement = 0;
  uint16_t partner_placement = 0;
};

// The pairs of a cell as the judging takes them, in ticks at
// `chain_ticks` a chain. A pair either of whose figures lies below what no
// call of its side undercuts (`own_possible`, `partner_possible`, in the
// runs' unit: each side's convention's) was a measurement gone wrong and
// is left out, as an impossible measurement is, and with it the pair of
// the other order taken beside it (`runs` come two by two, one of each
// order), so that the orders kept stay as many.
std::vector<PairRatio> NetPairs(std::span<const PairRuns> runs, double chain_ticks,
                                double own_possible, double partner_possible);
