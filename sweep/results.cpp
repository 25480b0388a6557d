/*
 * Takes measured figures to printed text in two stages. CellResultOf and WorkloadCellResultOf
 * first reduce a cell's repetitions to a CellResult, and SummarizeNoise totals those results into
 * the SweepContext. The formatters then read both without changing them, so SummarizeNoise has to
 * run before any of them. Figures stay in ticks throughout and become core cycles or nanoseconds
 * only as they are written, through the context's calibration.
 */
#include "sweep/results.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// printf-style formatting into a std::string.
template <class... Values>
std::string Printed(const char* format, Values... values) {
  // The first call writes nothing and returns the length needed. The buffer has one byte more for
  // the terminator that snprintf writes, and pop_back drops it again: "%.1f" of 233.5 needs 5
  // characters, so the buffer holds 6 and the result 5. Values go through C varargs, so strings
  // must come as c_str().
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

// At 1.5 ticks per core cycle, 300 ticks are 200 core cycles. The calibration's ratios are
// divisors here and in Nanoseconds, so both must be set before anything is formatted.
double CoreCycles(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_core_cycle;
}
double Nanoseconds(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_ns;
}

// The texts' mean length over a cost per call of `ticks`, per core cycle.
double BytesPerCoreCycle(const SweepContext& context, const WorkloadKey& key, double ticks) {
  // A mean length of 64 over 16 cycles gives 4 bytes per cycle. A cost of zero gives 0 instead of
  // an infinity, which would not print as a number.
  const double cycles = CoreCycles(context, ticks);
  return cycles > 0 ? key.mean_length / cycles : 0;
}

// "16K", "4M", "1000": a footprint as a user writes it.
std::string FootprintText(std::size_t bytes) {
  // The larger unit is tried first, since every multiple of 1 MiB is also one of 1 KiB: 4194304
  // becomes "4M", not "4096K". Only exact multiples are shortened, so 1572864 becomes "1536K" and
  // 1000 stays as it is.
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + "M";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
  return std::to_string(bytes);
}

std::string ConditionsLine(const SweepContext& context) {
  std::string line = Printed("calibration: %.3f ticks per core cycle%s, %.4f ticks per ns; ",
                             context.calibration.ticks_per_core_cycle,
                             context.calibration.confirmed ? "" : " (unconfirmed)",
                             context.calibration.ticks_per_ns);
  line += context.pinned_processor >= 0
              ? Printed("pinned to processor %d", context.pinned_processor)
              : std::string("not pinned to a processor");
  line += context.priority_raised ? ", priority raised" : ", priority not raised";
  return line;
}

// noisy_measurements and kNoisyExcess are fractions, multiplied by 100 here for the percent signs
// in the text.
std::string NoiseLine(const SweepContext& context) {
  return Printed(
      "%d passes in %.1f s (at least %d repetitions a cell, at most %.0f s); %zu of %zu cells "
      "unconfirmed; %.1f %% of the measurements more than %.0f %% above their cell's floor",
      context.passes, context.seconds, context.repetitions, context.time_limit_seconds,
      context.unconfirmed_cells, context.cells, context.noisy_measurements * 100,
      kNoisyExcess * 100);
}

// "233.5 / 250.6" or "233.5;250.6": the levels with `separator` between.
std::string LevelsText(const std::vector<double>& levels, const char* format,
                       const char* separator) {
  std::string text;
  for (const double level : levels) {
    // The text is empty only before the first level, so the separator falls between levels and
    // never leads or trails. No levels give an empty string. `format` must take exactly one
    // double.
    if (!text.empty()) text += separator;
    text += Printed(format, level);
  }
  return text;
}

// The time and unit keys shared by iteration and aggregate entries in the JSON, which FormatJson
// merges into each entry. time_unit has to agree with the conversion made here.
Json FigureEntry(const SweepContext& context, double ticks) {
  const double nanoseconds = Nanoseconds(context, ticks);
  return Json{{"real_time", nanoseconds},
              {"cpu_time", nanoseconds},
              {"time_unit", "ns"},
              {"ticks", ticks},
              {"core_cycles", CoreCycles(context, ticks)}};
}

}  // namespace

CellResult CellResultOf(std::string_view routine, const Cell& cell, const CellFigures& figures) {
  // The initializers follow the order in which CellResult declares its fields, so a field added
  // there needs its place here. The two empty braces are the ticks and the summary, filled in
  // below. The routine's name is only viewed, so its characters must outlive the result.
  CellResult result{routine,
                    cell.length,
                    cell.offset,
                    std::nullopt,
                    figures.calls,
                    {},
                    {},
                    figures.confirmed,
                    Levels(figures.repetitions),
                    NoisyCount(figures.repetitions)};
  // The summary is of the repetitions that count, whose minimum is the
  // floor.
  std::vector<double> counting;
  // Every repetition is kept in `ticks`, but only those with a steady clock enter the summary.
  // With 100 (not steady), 120 and 130, the ticks list all three while the minimum is 120. If none
  // was steady, all of them are summarized, so that a measured cell still gets figures.
  for (const Repetition& repetition : figures.repetitions) {
    result.ticks.push_back(repetition.ticks);
    if (repetition.steady_clock) counting.push_back(repetition.ticks);
  }
  result.summary = Summarize(counting.empty() ? result.ticks : counting);
  return result;
}

CellResult WorkloadCellResultOf(std::string_view routine, WorkloadKey key,
                                const CellFigures& figures) {
  // The default Cell only fills the length and offset, which mean nothing for a workload. The
  // formatters and CellName look at `workload` first and then leave those two alone.
  CellResult result = CellResultOf(routine, Cell{}, figures);
  result.workload = std::move(key);
  return result;
}

void SummarizeNoise(std::span<const CellResult> cells, SweepContext& context) {
  std::size_t measurements = 0;
  std::size_t noisy = 0;
  // The counts are set afresh rather than added to, so calling this again with another list
  // replaces the earlier totals.
  context.cells = cells.size();
  context.unconfirmed_cells = 0;
  for (const CellResult& cell : cells) {
    measurements += cell.ticks.size();
    noisy += cell.noisy;
    if (!cell.confirmed) ++context.unconfirmed_cells;
  }
  // 3 noisy among 200 measurements give 0.015, which NoiseLine prints as 1.5 %. Without
  // measurements the share is 0 instead of a division by zero.
  context.noisy_measurements =
      measurements == 0 ? 0 : static_cast<double>(noisy) / static_cast<double>(measurements);
}

std::string CellName(const CellResult& cell) {
  if (cell.workload) {
    // The footprint is written in plain bytes here, unlike the shortened form in the table.
    return std::string(cell.routine) + "/mix:" + cell.workload->mix +
           "/footprint:" + std::to_string(cell.workload->footprint) + "/" +
           DependenceName(cell.workload->dependence);
  }
  return std::string(cell.routine) + "/len:" + std::to_string(cell.length) +
         "/offset:" + std::to_string(cell.offset);
}

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells) {
  // The first cell decides the headings and the legend, while each row picks its layout from its
  // own cell. A list must therefore hold grid cells only or workload cells only, or rows and
  // headings would disagree. An empty list gets the grid's headings.
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  std::string table = "strlen_sweep on " + context.host_name + " (" + context.system + ", " +
                      context.processor + "), " + context.date + "\n";
  table += ConditionsLine(context) + "\n" + NoiseLine(context) + "\n";
  table += Printed(
      "per call: the floor in ticks, core cycles and ns%s; the median and quartiles in ticks;\n"
      "spread: (Q3 - Q1) / median, marked wide above %.0f %%; a floor not found by %zu "
      "measurements within %.1f %% is marked unconfirmed%s\n\n",
      workloads ? ", and the texts' mean length per core cycle" : "", kWideSpread * 100,
      kConfirmingRepetitions, kConfirmingBand * 100,
      workloads ? ";\naligned: the routine takes aligned texts only, all measured at offset 0"
                : "");
  if (workloads) {
    table += Printed("%-20s %-14s %9s %-11s %9s %9s %9s %6s %9s %9s %9s %7s\n", "routine", "mix",
                     "footprint", "dependence", "ticks", "cycles", "ns", "B/cyc", "median", "Q1",
                     "Q3", "spread");
  } else {
    table += Printed("%-20s %7s %6s %10s %10s %10s %10s %10s %10s %7s\n", "routine", "length",
                     "offset", "ticks", "cycles", "ns", "median", "Q1", "Q3", "spread");
  }
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    // The marks stand after the last column without padding, so their varying length cannot shift
    // the figures. Levels are listed only when there are several, because a single one is the
    // floor already shown under "ticks".
    std::string marks = IsWideSpread(summary) ? " wide" : "";
    if (cell.workload && cell.workload->aligned_starts) marks += " aligned";
    if (!cell.confirmed) marks += " unconfirmed";
    if (cell.levels.size() > 1) marks += " levels " + LevelsText(cell.levels, "%.1f", " / ");
    // A string_view need not end in a null character, so its size is passed as the precision of
    // "%.*s", which takes an int.
    const int name_size = static_cast<int>(cell.routine.size());
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      // Widths match the headings: the spread's 6 characters and its percent sign fill the 7 of
      // "spread". A mix name longer than 14 characters is cut here, but CSV and JSON carry it
      // whole. The temporary FootprintText string lives until the call returns, so its c_str()
      // stays valid.
      table += Printed(
          "%-20.*s %-14.14s %9s %-11s %9.1f %9.1f %9.2f %6.2f %9.1f %9.1f %9.1f %6.1f%%%s\n",
          name_size, cell.routine.data(), key.mix.c_str(), FootprintText(key.footprint).c_str(),
          DependenceName(key.dependence), summary.min, CoreCycles(context, summary.min),
          Nanoseconds(context, summary.min), BytesPerCoreCycle(context, key, summary.min),
          summary.median, summary.q1, summary.q3, Spread(summary) * 100, marks.c_str());
    } else {
      table +=
          Printed("%-20.*s %7zu %6zu %10.1f %10.1f %10.2f %10.1f %10.1f %10.1f %6.1f%%%s\n",
                  name_size, cell.routine.data(), cell.length, cell.offset, summary.min,
                  CoreCycles(context, summary.min), Nanoseconds(context, summary.min),
                  summary.median, summary.q1, summary.q3, Spread(summary) * 100, marks.c_str());
    }
  }
  return table;
}

std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells) {
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  // The heading is put together in the same pieces as each row below: what names the cell, the
  // common figures, then the tail with bytes_per_core_cycle for workloads only. A column added to
  // one must be added to the other at the same place.
  std::string csv = workloads ? "routine,mix,footprint,dependence,aligned_starts,mean_length,"
                              : "routine,length,offset,";
  csv +=
      "calls,repetitions,min_ticks,q1_ticks,median_ticks,q3_ticks,max_ticks,min_core_cycles,"
      "median_core_cycles,min_ns,median_ns,";
  csv += workloads ? "bytes_per_core_cycle,spread,wide_spread,confirmed,levels\n"
                   : "spread,wide_spread,confirmed,levels\n";
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    csv.append(cell.routine);
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      csv += Printed(",%s,%zu,%s,%d,%.3f", key.mix.c_str(), key.footprint,
                     DependenceName(key.dependence), key.aligned_starts ? 1 : 0, key.mean_length);
    } else {
      csv += Printed(",%zu,%zu", cell.length, cell.offset);
    }
    // The repetitions column counts all measurements taken, including any that the summary leaves
    // out.
    csv += Printed(",%u,%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,",
                   static_cast<unsigned>(cell.calls), cell.ticks.size(), summary.min, summary.q1,
                   summary.median, summary.q3, summary.max, CoreCycles(context, summary.min),
                   CoreCycles(context, summary.median), Nanoseconds(context, summary.min),
                   Nanoseconds(context, summary.median));
    if (cell.workload) {
      csv += Printed("%.4f,", BytesPerCoreCycle(context, *cell.workload, summary.min));
    }
    // Levels are joined with semicolons so that they stay within one comma-separated field,
    // however many there are.
    csv += Printed("%.4f,%d,%d,%s\n", Spread(summary), IsWideSpread(summary) ? 1 : 0,
                   cell.confirmed ? 1 : 0, LevelsText(cell.levels, "%.3f", ";").c_str());
  }
  return csv;
}

std::string FormatJson(const SweepContext& context, std::span<const CellResult> cells) {
  Json json;
  json["context"] = {
      {"date", context.date},
      {"host_name", context.host_name},
      {"executable", context.executable},
      {"num_cpus", context.processors},
      {"mhz_per_cpu", std::lround(context.calibration.ticks_per_ns * 1000)},
      {"cpu_scaling_enabled", false},
      {"library_build_type", "release"},
      {"system", context.system},
      {"processor", context.processor},
      {"pinned_processor", context.pinned_processor},
      {"priority_raised", context.priority_raised},
      {"ticks_per_core_cycle", context.calibration.ticks_per_core_cycle},
      {"calibration_confirmed", context.calibration.confirmed},
      {"ticks_per_ns", context.calibration.ticks_per_ns},
      {"repetitions", context.repetitions},
      {"time_limit_seconds", context.time_limit_seconds},
      {"passes", context.passes},
      {"seconds", context.seconds},
      {"cells", context.cells},
      {"unconfirmed_cells", context.unconfirmed_cells},
      {"noisy_measurements", context.noisy_measurements},
  };
  Json benchmarks = Json::array();
  std::size_t family = 0;
  std::size_t instance = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellResult& cell = cells[i];
    // A family is a run of neighbouring cells with the same routine, so a routine's cells must be
    // adjacent in the list. Cells of routines A, A, B get family and instance 0/0, 0/1 and 1/0.
    if (i > 0 && cells[i - 1].routine != cell.routine) {
      ++family;
      instance = 0;
    }
    const std::string name = CellName(cell);
    // Built once per cell and merged into each of its entries, so the instance index advances per
    // cell and not per entry.
    Json common{{"family_index", family},
                {"per_family_instance_index", instance++},
                {"run_name", name},
                {"repetitions", cell.ticks.size()},
                {"threads", 1}};
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      common.update({{"mix", key.mix},
                     {"footprint", key.footprint},
                     {"dependence", DependenceName(key.dependence)},
                     {"aligned_starts", key.aligned_starts},
                     {"mean_length", key.mean_length}});
    }
    for (std::size_t repetition = 0; repetition < cell.ticks.size(); ++repetition) {
      Json entry{{"name", name}};
      entry.update(common);
      entry["run_type"] = "iteration";
      entry["repetition_index"] = repetition;
      entry["iterations"] = cell.calls;
      entry.update(FigureEntry(context, cell.ticks[repetition]));
      benchmarks.push_back(std::move(entry));
    }
    const Summary& summary = cell.summary;
    const std::pair<const char*, double> aggregates[] = {{"min", summary.min},
                                                         {"q1", summary.q1},
                                                         {"median", summary.median},
                                                         {"q3", summary.q3},
                                                         {"max", summary.max}};
    for (const auto& [aggregate, ticks] : aggregates) {
      Json entry{{"name", name + "_" + aggregate}};
      entry.update(common);
      entry["run_type"] = "aggregate";
      entry["aggregate_name"] = aggregate;
      entry["aggregate_unit"] = "time";
      // In an aggregate entry, "iterations" holds the number of repetitions behind it, whereas an
      // iteration entry holds the calls per measurement.
      entry["iterations"] = cell.ticks.size();
      entry.update(FigureEntry(context, ticks));
      entry["spread"] = Spread(summary);
      entry["wide_spread"] = IsWideSpread(summary);
      // Comparing through a string_view compares the characters; two const char* would compare
      // addresses. Confirmation, levels and bytes per cycle describe the floor, so only the
      // minimum's entry carries them.
      if (aggregate == std::string_view("min")) {
        entry["confirmed"] = cell.confirmed;
        entry["levels"] = cell.levels;
        if (cell.workload) {
          entry["bytes_per_core_cycle"] = BytesPerCoreCycle(context, *cell.workload, ticks);
        }
      }
      benchmarks.push_back(std::move(entry));
    }
  }
  json["benchmarks"] = std::move(benchmarks);
  return json.dump(2) + "\n";
}

std::string FormatResults(OutputFormat format, const SweepContext& context,
                          std::span<const CellResult> cells) {
  // Table leaves the switch for the return below it, so the function returns a value on every
  // path.
  switch (format) {
    case OutputFormat::Csv:
      return FormatCsv(context, cells);
    case OutputFormat::Json:
      return FormatJson(context, cells);
    case OutputFormat::Table:
      break;
  }
  return FormatTable(context, cells);
}
