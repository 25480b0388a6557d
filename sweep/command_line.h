// The sweep's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/basics/usage_error.h"
#include "sweep/judging/verdict.h"
#include "sweep/measured/mix.h"
#include "sweep/measured/routine_table.h"
#include "sweep/measured/texts_mix.h"
#include "sweep/measured/workload.h"
#include "sweep/telling/output_format.h"

// The default time limits: long enough for a default grid, and for a
// default workload run, to confirm its cells on a quiet machine.
inline constexpr double kGridTimeLimitSeconds = 25;
inline constexpr double kWorkloadTimeLimitSeconds = 15;

// The largest footprint a workload may spread its texts over.
inline constexpr std::size_t kLargestFootprint = std::size_t{1} << 30;

// The processes a sweep runs as by default, one after another: which of a
// few steady costs a short cell settles at is drawn once per process, so
// a sweep's figures are those of several; nine, so that a paired cell's
// interval (the order statistics of its forks' ratios) leaves out one
// stray fork on either side, where six forks' interval is their least and
// greatest, and one for each of a routine's placements (STRLEN_PLACEMENTS
// in cmake/routine_catalogue.cmake; docs/method.md gives the measurements
// that chose the number). A sweep may run as one process, or
// as any number from kFewestForksToDecide to kMostForks, whose cells a
// rank test can judge (ForksCanDecide).
inline constexpr int kDefaultForks = 9;

// The measurements of every cell in all forks together, at least, by
// default; and in each fork, at least as many as confirm a floor.
inline constexpr int kDefaultRepetitions = 9;

// What a fork is told: which of how many it is, the seconds it may take,
// the process that started it (with which it ends), and the processors it
// may pin itself to (all when none is named). Its inputs (ForkInput) come
// on its standard input.
struct ForkRole {
  int index;  // from 1
  int count;
  double seconds;
  long long parent;
  std::vector<int> processors{};
};

// The text of --fork for `role`, as ParseCommandLine reads it back.
std::string ForkRoleText(const ForkRole& role);

struct SweepOptions {
  std::vector<std::size_t> routines;  // indices into the routine table, in its order
  std::vector<std::size_t> lengths;   // ascending, each at most kLongestLength
  std::vector<std::size_t> offsets;   // ascending, each below kOffsetCount
  // Workloads instead of the grid, when `mixes` is not empty: every mix at
  // every footprint (in bytes) and dependence. A fork is given the mixes
  // its parent read (ForkInput): its command line only says how many.
  std::vector<Mix> mixes;
  std::size_t fork_mixes = 0;
  // Of the mixes, those of a user's texts (--texts, --texts0), after the
  // --mix ones: where each came from, and the files to save them to
  // (--save-mix), one for each or none.
  std::vector<TextsSource> texts;
  std::vector<std::string> save_mix_paths;
  std::vector<std::size_t> footprints;
  std::vector<Dependence> dependences;
  int repetitions = kDefaultRepetitions;  // the fewest measurements of each cell, in all forks
  int forks = kDefaultForks;              // the processes the sweep runs as
  int jobs = 1;                           // forks side by side, after the first
  // Set when this process is one of a sweep's forks: it measures and
  // reports to the process that started it, which judges and tells.
  std::optional<ForkRole> fork;
  // The most the whole sweep takes, once each cell is measured.
  double time_limit_seconds = kGridTimeLimitSeconds;
  OutputFormat format = OutputFormat::Table;
  bool details = false;          // the table: every figure of each cell
  bool all_repetitions = false;  // JSON: every repetition that counts, not the aggregates alone
  // Every other routine's cells against this routine's (an index into the
  // routine table, one of `routines`), with this threshold.
  std::optional<std::size_t> baseline;
  double threshold = kDefaultThreshold;
  std::string output_path;  // empty: standard output
};

namespace CLI {
class App;
}

// The flags the sweep and compare share, as given: the threshold of a
// change, the output's format and where it goes.
struct SharedFlags {
  double threshold_percent = kDefaultThreshold * 100;
  std::string format = "table";
  bool details = false;     // the table with every figure, not the narrow one
  std::string output_path;  // empty: standard output
};

// Adds --threshold to `app`, its help beginning with `lead` ("The", "With
// --baseline: the").
void AddThresholdFlag(CLI::App& app, SharedFlags& flags, const std::string& lead);

// Adds --format to `app`, and --details with `details_help` as its help.
void AddFormatFlag(CLI::App& app, SharedFlags& flags, const std::string& details_help);

// Adds --output to `app`, with `help` as its help.
void AddOutputFlag(CLI::App& app, SharedFlags& flags, const std::string& help);

// Once `app` has parsed: throws UsageError for an --output without a file
// name, or --details with a format other than the table.
void CheckOutputFlags(const CLI::App& app, const SharedFlags& flags);

// Reads the command line. With --help, writes the help text to `help` and
// returns nothing. Throws UsageError for an unknown flag, routine, format,
// mix or dependence, a malformed list, a number out of range or not finite,
// zero repetitions, a footprint too small for a mix, two mixes of one name,
// a file of texts that ReadTextsMix refuses, two of one name or standard
// input twice, a --save-mix for no texts or where it would replace an
// input or another output,
// a grid of more than kMostGridCells cells, --threshold without --baseline
// or --all-repetitions without JSON, or grid and workload flags together
// (found first, whatever the flags hold).
std::optional<SweepOptions> ParseCommandLine(int argc, const char* const* argv,
                                             std::span<const SweepRoutine> routines,
                                             std::ostream& help);

// "16K", "4M", "65536": a number of bytes with an optional K (1024) or M
// (1024 * 1024) suffix, at least 1 and at most kLargestFootprint. Throws
// UsageError naming it when it is not.
std::size_t ParseFootprint(std::string_view text);

// A list of comma-separated numbers and ranges "A-B" (A at most B), e.g.
// "0-64,191,1024", as the numbers ascending without repeats. Throws
// UsageError naming `what` when the list is malformed or a number exceeds
// `largest`.
std::vector<std::size_t> ParseNumberList(std::string_view list, std::size_t largest,
                                         std::string_view what);
