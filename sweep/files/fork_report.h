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

#include "sweep/measured/mix.h"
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

// What a fork is given on its standard input: every input of the sweep
// that the parent read (its mixes, whatever file or pipe they came from),
// so that a fork opens no file of the user's and measures what the parent
// checked; and, for the forks after the first, the calls and framing of
// every cell as the first found them (none: the fork sizes its cells).
struct ForkInput {
  std::vector<Mix> mixes;
  std::vector<CellSize> sizes;
};

// The fork's input as text, and read back, every part checked
// (std::runtime_error saying what is wrong).
std::string WriteForkInput(const ForkInput& input);
ForkInput ReadForkInput(std::string_view text);
