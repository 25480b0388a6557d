// What one fork of a sweep tells the process that started it: the
// conditions it measured under, its calibration and every cell's figures,
// or why it failed, as text on its standard output; and that text read
// back, every part of it checked.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/measuring/passes.h"
#include "sweep/measuring/processor.h"

// A fork's measurement, its figures in its own ticks.
struct ForkReport {
  ProcessConditions conditions;
  Measurement measurement;
};

// A fork's report as the parent reads it: either its measurement, or the
// exit code and the one-line message of the failure that ended it.
struct ReadFork {
  bool failed = false;
  int exit_code = 0;
  std::string message;
  ForkReport report;
};

// The report of a fork that measured.
std::string WriteForkReport(const ForkReport& report);

// The report of a fork that failed with `exit_code` and `message`.
std::string WriteForkFailure(int exit_code, std::string_view message);

// Reads a fork's report of `cells` cells. Throws std::runtime_error saying
// what is wrong when the text is not a whole report: cut short, a line out
// of place, a number that is not one.
ReadFork ReadForkReport(std::string_view text, std::size_t cells);

// The calls and framing of every cell, as the first fork found them, for
// the forks after it; and read back, every part checked (std::runtime_error
// saying what is wrong).
std::string WriteCellSizes(std::span<const CellSize> sizes);
std::vector<CellSize> ReadCellSizes(std::string_view text, std::size_t cells);
