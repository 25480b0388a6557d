// The sweep's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/routine_table.h"

enum class OutputFormat { Table, Csv, Json };

struct SweepOptions {
  std::vector<std::size_t> routines;  // indices into the routine table, in its order
  std::vector<std::size_t> lengths;   // ascending, each at most kLongestLength
  std::vector<std::size_t> offsets;   // ascending, each below kOffsetCount
  int repetitions = 9;                // the fewest measurements of each cell
  double time_limit_seconds = 25;     // the most the whole sweep takes, once each cell is measured
  OutputFormat format = OutputFormat::Table;
  std::string output_path;  // empty: standard output
};

// Input the sweep cannot run with; what() says what is wrong in one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the command line. With --help, writes the help text to `help` and
// returns nothing. Throws UsageError for an unknown flag, routine or
// format, a malformed list, a number out of range, zero repetitions or a
// time limit that is not a positive number of seconds.
std::optional<SweepOptions> ParseCommandLine(int argc, const char* const* argv,
                                             std::span<const SweepRoutine> routines,
                                             std::ostream& help);

// A list of comma-separated numbers and ranges "A-B" (A at most B), e.g.
// "0-64,191,1024", as the numbers ascending without repeats. Throws
// UsageError naming `what` when the list is malformed or a number exceeds
// `largest`.
std::vector<std::size_t> ParseNumberList(std::string_view list, std::size_t largest,
                                         std::string_view what);
