/*
 * Turns the compare command line into a report and an exit code. The flags are parsed and checked
 * first, then the named files are read in the order given, and sweeps that share no cell are
 * refused before the output destination is made. From there the number of files decides the path:
 * three or more give the repeatability report and end with 0, while two go through CompareSweeps,
 * whose cells are first formatted and delivered, then tallied for the exit code.
 */
#include "sweep/compare_run.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "sweep/basics/number_text.h"
#include "sweep/basics/usage_error.h"
#include "sweep/command_line.h"
#include "sweep/files/results_file.h"
#include "sweep/files/sweep_file.h"
#include "sweep/judging/rules.h"
#include "sweep/judging/verdict.h"
#include "sweep/telling/comparison.h"
#include "sweep/telling/output_format.h"
#include "sweep/telling/tallies.h"

int RunCompare(int argc, const char* const* argv, std::ostream& help) {
  CLI::App app{
      "Compares two sweeps' JSON cell by cell: the ratio of the new floor to the old, in core "
      "cycles, and a verdict (faster, slower, same, unsure); every cell is unsure where the two "
      "ran on different processors, or a call that only returns cost them more than " +
          NumberText(kCallCostBand * 100) +
          " % apart. Exit code 1 when some cell is slower, 4 when no cell could be judged. A "
          "sweep that measures both routines in pairs (--baseline) is the sharper test.",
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
  AddFormatFlag(app, flags,
                "The comparison of two sweeps with its ratios to four digits and every reason in "
                "words, in rows wider than 100 columns; refused beside --format csv or json, and "
                "with three sweeps or more (default: the table within 100 columns)");
  AddOutputFlag(app, flags,
                "Write the comparison to FILE (default: standard output), as the sweep writes "
                "its results");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler has to stand first: after the other one,
    // --help would end as a UsageError instead of the help text and 0.
    help << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  CheckOutputFlags(app, flags);
  if (flags.details && files.size() >= 3) {
    throw UsageError("--details widens the comparison of two sweeps; of three or more, the table "
                     "is the one there is");
  }
  const OutputFormat output_format = OutputFormatNamed(flags.format);
  // A percentage on the command line, a fraction from here on: 5 becomes 0.05.
  const double threshold = flags.threshold_percent / 100;
  const std::string& output_path = flags.output_path;
  std::vector<SweepFile> sweeps;
  for (const std::string& file : files) sweeps.push_back(ReadSweepFile(file));
  if (CellsShared(sweeps).shared == 0) {
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Each piece closes the quote of the name before it and opens the next. Files a, b and c
      // give 'a', 'b' and 'c with the last quote still open; the message below closes it.
      names += (i == 0 ? "'" : i + 1 == files.size() ? "' and '" : "', '") + files[i];
    }
    throw UsageError(names + "' share no cell");
  }
  ResultsDestination destination(output_path);
  if (sweeps.size() >= 3) {
    destination.Deliver(FormatRepeatability(output_format, sweeps, threshold));
    return 0;
  }
  const Comparison comparison = CompareSweeps(sweeps[0], sweeps[1], threshold);
  destination.Deliver(FormatComparison(output_format, sweeps[0], sweeps[1], threshold, comparison,
                                       flags.details));
  // The table and the JSON say it; CSV has no room for it.
  if (output_format == OutputFormat::Csv && comparison.left_out != 0) {
    std::cerr << "strlen_sweep: " << comparison.left_out
              << " cells left out, which only one of the two sweeps holds\n";
  }
  // The report is delivered by now, so what the tally finds changes the exit code and standard
  // error, not the results. A WriteError from the delivery leaves before any tally is taken.
  ChangeTally changes;
  for (const ComparedCell& cell : comparison.cells) changes.Add(cell.change);
  const Outcome outcome = OutcomeOf(changes);
  if (outcome == Outcome::NoneJudged) std::cerr << "strlen_sweep: " << NoneJudgedLine(changes) << "\n";
  return ExitCodeOf(outcome);
}
