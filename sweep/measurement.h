// Measuring a grid: how many calls each measurement makes, and repeated
// passes over all cells.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sweep/grid.h"
#include "sweep/routine_table.h"

// The net ticks a measurement aims at (about 0.2 ms at 2.4 GHz). Long
// enough that the framing's jitter (a serialised reading alone costs
// thousands of ticks in a virtual machine) is a small part of it; short
// enough that most measurements fit between two timer interrupts, and that
// many of them spread over the sweep's time catch the machine's quiet
// moments, so the minimum of a cell is a clean one.
inline constexpr int64_t kTargetNetTicks = 1 << 19;

// Bounds on the calls per measurement.
inline constexpr uint32_t kFewestCalls = 1;
inline constexpr uint32_t kMostCalls = 1 << 18;

// The calls per measurement for `routine` on `text`: probes with growing
// call counts until a probe is long enough to size from, then scales to
// kTargetNetTicks, the net ticks (timed run less empty run) a measurement
// aims at.
uint32_t ChooseCalls(const SweepRoutine& routine, const char* text);

struct CellFigures {
  uint32_t calls;             // per measurement
  std::vector<double> ticks;  // per call, one per repetition, in order
};

// Told how far a sweep has come: `done` of `total` units of work, where
// one unit is one cell's sizing or one measurement.
using ProgressReport = std::function<void(std::size_t done, std::size_t total)>;

// Chooses every cell's calls, then measures every cell `repetitions` times
// in passes over the whole grid, each pass in an order of its own (shuffled,
// the same way in every sweep). So a slow phase of the machine falls on all
// cells alike rather than on one, and so does the state that the cells
// measured before leave in the branch predictors, which can decide whether
// a branchy routine's loop exit is predicted for a whole measurement. Each
// cell's text is laid out (PlaceText) just before it is measured. A
// repetition's figure is its timed run less the cell's cleanest empty run,
// per call.
std::vector<CellFigures> MeasureGrid(std::span<const SweepRoutine> routines,
                                     std::span<const Cell> cells, int repetitions,
                                     const ProgressReport& progress);
