#include "sweep/compare_run.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "sweep/basics/usage_error.h"
#include "sweep/command_line.h"
#include "sweep/judging/verdict.h"
#include "sweep/telling/comparison.h"
#include "sweep/telling/formats.h"
#include "sweep/telling/results_file.h"
#include "sweep/telling/sweep_file.h"

int RunCompare(int argc, const char* const* argv, std::ostream& help) {
  CLI::App app{
      "Compares two sweeps' JSON cell by cell: the ratio of the new floor to the old, in core "
      "cycles, and a verdict (faster, slower, same, unsure). Exit code 1 when some cell is "
      "slower.",
      "strlen_sweep compare"};
  app.get_formatter()->column_width(34);
  // Paths like /tmp/sweep.json are files, not Windows-style options.
  app.allow_windows_style_options(false);
  std::vector<std::string> files;
  SharedFlags flags;
  app.add_option("OLD.json NEW.json", files,
                 "The sweep before and the sweep after; with three or more, how well they "
                 "repeat")
      ->required()
      ->expected(2, 1000);
  AddThresholdFlag(app, flags, "The");
  AddFormatFlag(app, flags);
  AddOutputFlag(app, flags,
                "Write the comparison to FILE (default: standard output), as the sweep writes "
                "its results");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    help << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  CheckOutputFlags(app, flags);
  const OutputFormat output_format = OutputFormatNamed(flags.format);
  const double threshold = flags.threshold_percent / 100;
  const std::string& output_path = flags.output_path;
  if (files.size() >= 3) {
    std::vector<SweepFile> sweeps;
    for (const std::string& file : files) sweeps.push_back(ReadSweepFile(file));
    ResultsDestination destination(output_path);
    destination.Deliver(FormatRepeatability(output_format, sweeps, threshold));
    return 0;
  }
  const SweepFile old_sweep = ReadSweepFile(files[0]);
  const SweepFile new_sweep = ReadSweepFile(files[1]);
  const std::vector<ComparedCell> cells = CompareSweeps(old_sweep, new_sweep, threshold);
  if (cells.empty()) {
    throw UsageError("'" + files[0] + "' and '" + files[1] + "' share no cell");
  }
  ResultsDestination destination(output_path);
  destination.Deliver(FormatComparison(output_format, old_sweep, new_sweep, threshold, cells));
  return std::any_of(
             cells.begin(), cells.end(),
             [](const ComparedCell& cell) { return cell.change.verdict == Verdict::Slower; })
             ? 1
             : 0;
}
