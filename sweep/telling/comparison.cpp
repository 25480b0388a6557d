/*
 * Turns saved sweeps into report text. FormatComparison tells an already judged Comparison of two
 * sweeps as a table, CSV or JSON, and needs the sweeps themselves only for their paths and
 * processors. FormatRepeatability starts from the sweeps alone: it gathers the floors of the cells
 * all of them hold, measures how far apart those lie, and has CompareSweeps judge each sweep
 * against the next. Both add up results by routine in a single pass that counts on a routine's
 * cells standing next to each other, and both return the text instead of printing it.
 */
#include "sweep/telling/comparison.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "sweep/judging/rules.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/tallies.h"

namespace {

using Json = nlohmann::ordered_json;

// Each routine's changes, added up, in the cells' order.
std::vector<std::pair<std::string, ChangeTally>> Tallies(std::span<const ComparedCell> cells) {
  // Only the last tally is looked at, so a routine's cells must be adjacent: cells of A, A, B give
  // two tallies, while A, B, A would give three, with A in two of them.
  std::vector<std::pair<std::string, ChangeTally>> tallies;
  for (const ComparedCell& cell : cells) {
    if (tallies.empty() || tallies.back().first != cell.routine) {
      tallies.emplace_back(cell.routine, ChangeTally{});
    }
    tallies.back().second.Add(cell.change);
  }
  return tallies;
}

std::string ProcessorOf(const SweepFile& sweep) {
  return ProcessorText(sweep.processor, sweep.machine.processor);
}

// "processors: AMD EPYC, family 26 model 2 stepping 1 (both)" or, where
// they differ, each file's.
std::string ProcessorsLine(const std::vector<const SweepFile*>& sweeps) {
  // The first sweep is the one the others are held against, so the list must not be empty.
  // Processors count as alike when their printed texts are equal.
  const std::string first = ProcessorOf(*sweeps.front());
  bool all_alike = true;
  for (const SweepFile* sweep : sweeps) all_alike = all_alike && ProcessorOf(*sweep) == first;
  if (all_alike) return "processors: " + first + (sweeps.size() == 2 ? " (both)\n" : " (all)\n");
  std::string line = "processors:";
  for (const SweepFile* sweep : sweeps) {
    // Comparing addresses, not contents, tells the first sweep from the rest, so that only the
    // later ones get a semicolon before them.
    line += (sweep == sweeps.front() ? " " : "; ") + sweep->path + " " + ProcessorOf(*sweep);
  }
  return line + "\n";
}

// "QorbStrLen1A/len:191/offset:1" as it is; a workload's
// "strlen/mix:spec2017/footprint:16384/chained" as "strlen spec2017 16K
// chained": a cell's name as the narrow table writes it.
std::string ShortCellName(const std::string& name) {
  // Only workload names have a mix part; a grid cell's name is returned untouched.
  if (name.find("/mix:") == std::string::npos) return name;
  std::string text;
  std::size_t start = 0;
  // The last part ends at name.size(), which puts `start` one past it and ends the loop. The `<=`
  // still lets `start` equal the size, where substr gives an empty part.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part.rfind("mix:", 0) == 0) {
      part.erase(0, 4);
    } else if (part.rfind("footprint:", 0) == 0) {
      std::size_t bytes = 0;
      // Skips the 10 characters of "footprint:".
      const char* digits = part.data() + 10;
      const auto [end_of_number, error] = std::from_chars(digits, part.data() + part.size(), bytes);
      // The number must take up the whole rest of the part. "footprint:16384" becomes "16K", but a
      // part with anything after its digits, or with none, stays as it was.
      if (error == std::errc() && end_of_number == part.data() + part.size()) {
        part = FootprintText(bytes);
      }
    }
    text += (text.empty() ? "" : " ") + part;
    start = end + 1;
  }
  return text;
}

std::string Table(const SweepFile& old_sweep, const SweepFile& new_sweep, double threshold,
                  const Comparison& comparison, bool details) {
  const std::span<const ComparedCell> cells = comparison.cells;
  std::string table = "strlen_sweep compare: " + new_sweep.path + " against " + old_sweep.path +
                      Printed("\n%zu cells in both, %zu left out, which only one of them holds\n",
                              cells.size(), comparison.left_out) +
                      ProcessorsLine({&old_sweep, &new_sweep}) +
                      Printed(
                          "floors in core cycles per call; ratio new / old; same within "
                          "%.1f %%; unsure where a floor is of no cost, unconfirmed or "
                          "unsettled, the cells' levels or forks overlap, the forks are too few to "
                          "decide, a call cost the "
                          "two sweeps' machines more than %.0f %% apart, or they ran on "
                          "different processors\n",
                          threshold * 100, kCallCostBand * 100) +
                      "two sweeps meet the machine minutes apart: the sharper test of a change "
                      "is one sweep of both versions, one the baseline (--baseline), whose "
                      "measurements are taken in pairs\n\n";
  // The two layouts differ in more than width: the narrow one shortens names, prints the ratio to
  // three decimals and explains its reason labels in a legend; the detailed one writes full names,
  // four decimals and the reason in words on the cell's own line, and leaves the header unwrapped.
  if (!details) {
    // Every line within 100 columns: the floors and the ratio, the verdict
    // with its reason's label, each reason in words under the table.
    table = Wrapped(table, 100);
    // Starts at the length of the heading "cell", so the column is never narrower than its title.
    // The width is measured on the shortened names because those are what the rows print.
    int name_width = 4;
    for (const ComparedCell& cell : cells) {
      name_width = std::max(name_width, static_cast<int>(ShortCellName(cell.name).size()));
    }
    table += Printed("%-*s %8s %8s %6s %s\n", name_width, "cell", "old", "new", "ratio", "verdict");
    std::vector<Reason> reasons;
    for (const ComparedCell& cell : cells) {
      table += Printed("%-*s %8.2f %8.2f %6s %s\n", name_width, ShortCellName(cell.name).c_str(),
                       cell.old_floor, cell.new_floor,
                       OptionalText(cell.change.ratio, "%.3f", "-").c_str(),
                       VerdictLabel(cell.change).c_str());
      // Collects each reason once, in the order the rows first show it, so the legend explains
      // only labels that appear above it.
      if (cell.change.reason != Reason::None &&
          std::find(reasons.begin(), reasons.end(), cell.change.reason) == reasons.end()) {
        reasons.push_back(cell.change.reason);
      }
    }
    const std::string legend = ReasonsLegend(reasons);
    if (!legend.empty()) table += "\n" + Wrapped(legend, 100);
  } else {
    // The names' column as wide as the longest name: a workload's are long.
    int name_width = 44;
    for (const ComparedCell& cell : cells) {
      name_width = std::max(name_width, static_cast<int>(cell.name.size()));
    }
    table +=
        Printed("%-*s %10s %10s %8s  %s\n", name_width, "cell", "old", "new", "ratio", "verdict");
    for (const ComparedCell& cell : cells) {
      const std::string reason = cell.change.reason != Reason::None
                                     ? std::string(" (") + ReasonText(cell.change.reason) + ")"
                                     : "";
      table +=
          Printed("%-*s %10.2f %10.2f %8s  %s%s\n", name_width, cell.name.c_str(), cell.old_floor,
                  cell.new_floor, OptionalText(cell.change.ratio, "%.4f", "-").c_str(),
                  VerdictName(cell.change.verdict), reason.c_str());
    }
  }
  // The routine column's 22 characters are given again to TallyRow below; change both together or
  // the rows no longer line up with this heading.
  table += Printed("\n%-22s %6s %9s %7s %7s %7s %7s\n", "routine", "cells", "geo mean", "faster",
                   "slower", "same", "unsure");
  for (const auto& [routine, tally] : Tallies(cells)) table += TallyRow(routine, 22, tally);
  return table;
}

std::string Csv(std::span<const ComparedCell> cells) {
  std::string csv = "name,routine,old_core_cycles,new_core_cycles,ratio,verdict,reason\n";
  for (const ComparedCell& cell : cells) {
    // A cell without a ratio leaves that field empty where the tables show "-", so the verdict and
    // reason keep their columns.
    csv +=
        Printed("%s,%s,%.4f,%.4f,%s,%s,%s\n", cell.name.c_str(), cell.routine.c_str(),
                cell.old_floor, cell.new_floor, OptionalText(cell.change.ratio, "%.6f", "").c_str(),
                VerdictName(cell.change.verdict), ReasonText(cell.change.reason));
  }
  return csv;
}

std::string JsonOf(const SweepFile& old_sweep, const SweepFile& new_sweep, double threshold,
                   const Comparison& comparison) {
  const std::span<const ComparedCell> cells = comparison.cells;
  // An ordered_json keeps keys in the order they are inserted, so the order of the assignments
  // here is the order in the output.
  Json json;
  json["context"] = {{"old", old_sweep.path},
                     {"new", new_sweep.path},
                     {"old_processor", ProcessorOf(old_sweep)},
                     {"new_processor", ProcessorOf(new_sweep)},
                     {"threshold", threshold},
                     {"left_out_cells", comparison.left_out}};
  Json entries = Json::array();
  for (const ComparedCell& cell : cells) {
    // Both arms of the ratio's conditional are made Json because a double and a nullptr have no
    // common type; a cell without a ratio gets null.
    entries.push_back({{"name", cell.name},
                       {"routine", cell.routine},
                       {"old_core_cycles", cell.old_floor},
                       {"new_core_cycles", cell.new_floor},
                       {"ratio", cell.change.ratio ? Json(*cell.change.ratio) : Json(nullptr)},
                       {"verdict", VerdictName(cell.change.verdict)},
                       {"reason", ReasonText(cell.change.reason)}});
  }
  json["cells"] = std::move(entries);
  Json summary = Json::array();
  for (const auto& [routine, tally] : Tallies(cells)) summary.push_back(TallyEntry(routine, tally));
  json["summary"] = std::move(summary);
  return json.dump(2) + "\n";
}

}  // namespace

// Needs at least one sweep: the first one's cells are walked, and the number of pairs is the
// number of sweeps less one. The agreement covers cells that all sweeps hold, while the verdicts
// cover cells that two neighbours hold, so a cell missing from the third of three sweeps still
// counts in the first pair's verdicts.
std::string FormatRepeatability(OutputFormat format, std::span<const SweepFile> sweeps,
                                double threshold) {
  // The floors of every cell all sweeps hold, in the first sweep's order.
  std::map<std::string, std::vector<double>> floors;
  for (const SweepFile& sweep : sweeps) {
    for (const SweepFileCell& cell : sweep.cells)
      floors[cell.pairing_name].push_back(cell.floor.floor);
  }
  struct Agreement {
    std::string routine;
    std::size_t cells = 0, within_1 = 0, within_3 = 0;
  };
  // The total over all routines sits at the front while the cells are counted, so that it can be
  // reached beside the current routine at the back.
  std::vector<Agreement> routines(1);
  routines[0].routine = "all";
  for (const SweepFileCell& cell : sweeps.front().cells) {
    const std::vector<double>& all = floors[cell.pairing_name];
    // One floor was gathered per sweep holding the cell, so fewer floors than sweeps means some
    // sweep lacks it.
    if (all.size() != sweeps.size()) continue;
    const auto [low, high] = std::minmax_element(all.begin(), all.end());
    // The highest floor's excess over the lowest, as a fraction: floors of 10.0, 10.1 and 10.2 lie
    // 0.02 apart, which counts within 3 % but not within 1 %. A lowest floor of zero or less
    // allows no ratio, and HUGE_VAL keeps the cell out of both counts while it still adds to the
    // number of cells.
    const double apart = *low > 0 ? *high / *low - 1 : HUGE_VAL;
    // With only the total present there is no current routine yet, so the first cell opens one
    // whatever its name. As in Tallies, a routine's cells must be adjacent to share an entry.
    if (routines.size() == 1 || routines.back().routine != cell.routine) {
      routines.emplace_back();
      routines.back().routine = cell.routine;
    }
    // The addresses are taken anew for each cell, after any emplace_back, since growing the vector
    // may move its elements.
    for (Agreement* agreement : {&routines.front(), &routines.back()}) {
      ++agreement->cells;
      agreement->within_1 += apart <= 0.01 ? 1 : 0;
      agreement->within_3 += apart <= 0.03 ? 1 : 0;
    }
  }
  std::rotate(routines.begin(), routines.begin() + 1, routines.end());  // "all" last
  const SharedCells shared = CellsShared(sweeps);
  // One tally for each pair of neighbours: three sweeps give two, the first against the second and
  // the second against the third. A single sweep gives none.
  std::vector<ChangeTally> pairs(sweeps.size() - 1);
  for (std::size_t i = 1; i < sweeps.size(); ++i) {
    // The loop binds to a member of the returned Comparison, which keeps the whole temporary alive
    // until the loop ends.
    for (const ComparedCell& cell : CompareSweeps(sweeps[i - 1], sweeps[i], threshold).cells) {
      pairs[i - 1].Add(cell.change);
    }
  }
  // A percentage, and 0 when there is nothing to share, which avoids dividing by zero where the
  // sweeps have no cell in common.
  const auto share = [](std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
  };
  // Only Json is told apart here; Csv and Table both get the text below.
  if (format == OutputFormat::Json) {
    Json json;
    Json files = Json::array();
    Json processors = Json::array();
    for (const SweepFile& sweep : sweeps) {
      files.push_back(sweep.path);
      processors.push_back(ProcessorOf(sweep));
    }
    json["context"] = {{"files", files},
                       {"processors", processors},
                       {"threshold", threshold},
                       {"left_out_cells", shared.left_out}};
    Json agreement = Json::array();
    for (const Agreement& routine : routines) {
      // The shares are fractions here and percentages in the text: 19 of 20 cells gives 0.95 here
      // and 95.0% there. The percent in the key is the band the floors lie within, not the unit of
      // the value.
      agreement.push_back({{"routine", routine.routine},
                           {"cells", routine.cells},
                           {"within_1_percent", share(routine.within_1, routine.cells) / 100},
                           {"within_3_percent", share(routine.within_3, routine.cells) / 100}});
    }
    json["repeatability"] = std::move(agreement);
    Json verdicts = Json::array();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      // The verdicts are given as counts of cells, one key per verdict, where the text gives them
      // as shares of the pair's cells.
      Json entry{{"old", sweeps[i].path}, {"new", sweeps[i + 1].path}};
      for (const Verdict verdict : kVerdicts) entry[VerdictName(verdict)] = pairs[i].Count(verdict);
      verdicts.push_back(std::move(entry));
    }
    json["verdicts"] = std::move(verdicts);
    return json.dump(2) + "\n";
  }
  std::vector<const SweepFile*> each;
  for (const SweepFile& sweep : sweeps) each.push_back(&sweep);
  std::string text = Printed(
      "strlen_sweep compare: how %zu sweeps repeat, their floors in core cycles across all of "
      "them\n%zu cells in all of them, %zu left out, which only some of them hold\n%s\n"
      "%-22s %6s %10s %10s\n",
      sweeps.size(), shared.shared, shared.left_out, ProcessorsLine(each).c_str(), "routine",
      "cells", "within 1%", "within 3%");
  for (const Agreement& routine : routines) {
    text += Printed("%-22s %6zu %9.1f%% %9.1f%%\n", routine.routine.c_str(), routine.cells,
                    share(routine.within_1, routine.cells), share(routine.within_3, routine.cells));
  }
  text += Printed("\nverdicts between each sweep and the next (same within %.1f %%):\n",
                  threshold * 100);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    text += Printed("%s -> %s:", sweeps[i].path.c_str(), sweeps[i + 1].path.c_str());
    for (const Verdict verdict : kVerdicts) {
      text += Printed(" %s %.1f %%", VerdictName(verdict),
                      share(pairs[i].Count(verdict), pairs[i].Cells()));
    }
    text += "\n";
    // Why, where nothing between the two could be judged (their machines
    // apart, say): 100 % unsure alone does not say.
    if (OutcomeOf(pairs[i]) == Outcome::NoneJudged) text += "  " + NoneJudgedLine(pairs[i]) + "\n";
  }
  // Paths may be long: every line within 100 columns.
  return Wrapped(text, 100);
}

std::string FormatComparison(OutputFormat format, const SweepFile& old_sweep,
                             const SweepFile& new_sweep, double threshold,
                             const Comparison& comparison, bool details) {
  // The threshold and the count of cells left out reach the table and the JSON but not the CSV,
  // which holds cells alone; `details` matters only to the table.
  switch (format) {
    case OutputFormat::Csv:
      return Csv(comparison.cells);
    case OutputFormat::Json:
      return JsonOf(old_sweep, new_sweep, threshold, comparison);
    // Leaves the switch for the return after it, so the table is also what a value outside these
    // cases would give.
    case OutputFormat::Table:
      break;
  }
  return Table(old_sweep, new_sweep, threshold, comparison, details);
}
