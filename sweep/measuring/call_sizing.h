// How many calls one measurement of a cell makes, and what the framing of
// its runs costs.
#pragma once

#include <cstdint>

#include "sweep/measuring/cell_runner.h"

// The net ticks a measurement aims at (some 25 microseconds at 2.6 GHz):
// short enough that most measurements meet no interrupt and no time the
// hypervisor takes, so that the floor rule finds clean ones, and that the
// two measurements of a pair meet the machine in the same moments (the
// host's load moves its speed within milliseconds); long enough that the
// readings' jitter (some tens of ticks between ordered readings) is a
// small part of it, and that a branchy routine has made the few hundred
// calls it takes to settle into its steady state. docs/method.md gives the
// figures behind it.
inline constexpr int64_t kTargetNetTicks = 1 << 16;

// Bounds on the calls per measurement.
inline constexpr uint32_t kFewestCalls = 1;
inline constexpr uint32_t kMostCalls = 1 << 18;

// The calls per measurement of a cell: probes with growing call counts
// (from one step), each tried a few times, until a probe is long enough to
// size from, then scales
// to kTargetNetTicks, the net ticks (timed run less reference run) a
// measurement aims at, in whole steps, within kFewestCalls and kMostCalls
// but never below one step.
uint32_t ChooseCalls(const CellRunner& runner);

// How a cell's measurements are made: their calls, and what their runs'
// framing costs.
struct CellSize {
  uint32_t calls;
  int64_t framing;
};

// What a cell's framing costs (its runs' two readings and the serialise
// between, the same in its reference and its timed run), whatever the loop's
// cost per pass: twice the fewest ticks of its reference runs of one call,
// less the fewest of two calls, whatever the cell's step.
int64_t FramingTicks(const CellRunner& runner);
