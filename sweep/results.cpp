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
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

double CoreCycles(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_core_cycle;
}
double Nanoseconds(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_ns;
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
    if (!text.empty()) text += separator;
    text += Printed(format, level);
  }
  return text;
}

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
  CellResult result{routine,
                    cell.length,
                    cell.offset,
                    figures.calls,
                    {},
                    {},
                    figures.confirmed,
                    Levels(figures.repetitions),
                    NoisyCount(figures.repetitions)};
  // The summary is of the repetitions that count, whose minimum is the
  // floor.
  std::vector<double> counting;
  for (const Repetition& repetition : figures.repetitions) {
    result.ticks.push_back(repetition.ticks);
    if (repetition.steady_clock) counting.push_back(repetition.ticks);
  }
  result.summary = Summarize(counting.empty() ? result.ticks : counting);
  return result;
}

void SummarizeNoise(std::span<const CellResult> cells, SweepContext& context) {
  std::size_t measurements = 0;
  std::size_t noisy = 0;
  context.cells = cells.size();
  context.unconfirmed_cells = 0;
  for (const CellResult& cell : cells) {
    measurements += cell.ticks.size();
    noisy += cell.noisy;
    if (!cell.confirmed) ++context.unconfirmed_cells;
  }
  context.noisy_measurements =
      measurements == 0 ? 0 : static_cast<double>(noisy) / static_cast<double>(measurements);
}

std::string CellName(const CellResult& cell) {
  return std::string(cell.routine) + "/len:" + std::to_string(cell.length) +
         "/offset:" + std::to_string(cell.offset);
}

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells) {
  std::string table = "strlen_sweep on " + context.host_name + " (" + context.system + ", " +
                      context.processor + "), " + context.date + "\n";
  table += ConditionsLine(context) + "\n" + NoiseLine(context) + "\n";
  table += Printed(
      "per call: the floor in ticks, core cycles and ns; the median and quartiles in ticks;\n"
      "spread: (Q3 - Q1) / median, marked wide above %.0f %%; a floor not found by %zu "
      "measurements within %.1f %% is marked unconfirmed\n\n",
      kWideSpread * 100, kConfirmingRepetitions, kConfirmingBand * 100);
  table += Printed("%-20s %7s %6s %10s %10s %10s %10s %10s %10s %7s\n", "routine", "length",
                   "offset", "ticks", "cycles", "ns", "median", "Q1", "Q3", "spread");
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    std::string marks = IsWideSpread(summary) ? " wide" : "";
    if (!cell.confirmed) marks += " unconfirmed";
    if (cell.levels.size() > 1) marks += " levels " + LevelsText(cell.levels, "%.1f", " / ");
    table += Printed("%-20.*s %7zu %6zu %10.1f %10.1f %10.2f %10.1f %10.1f %10.1f %6.1f%%%s\n",
                     static_cast<int>(cell.routine.size()), cell.routine.data(), cell.length,
                     cell.offset, summary.min, CoreCycles(context, summary.min),
                     Nanoseconds(context, summary.min), summary.median, summary.q1, summary.q3,
                     Spread(summary) * 100, marks.c_str());
  }
  return table;
}

std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells) {
  std::string csv =
      "routine,length,offset,calls,repetitions,min_ticks,q1_ticks,median_ticks,q3_ticks,"
      "max_ticks,min_core_cycles,median_core_cycles,min_ns,median_ns,spread,wide_spread,"
      "confirmed,levels\n";
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    csv += Printed(
        "%.*s,%zu,%zu,%u,%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.4f,%d,%d,%s\n",
        static_cast<int>(cell.routine.size()), cell.routine.data(), cell.length, cell.offset,
        static_cast<unsigned>(cell.calls), cell.ticks.size(), summary.min, summary.q1,
        summary.median, summary.q3, summary.max, CoreCycles(context, summary.min),
        CoreCycles(context, summary.median), Nanoseconds(context, summary.min),
        Nanoseconds(context, summary.median), Spread(summary), IsWideSpread(summary) ? 1 : 0,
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
    if (i > 0 && cells[i - 1].routine != cell.routine) {
      ++family;
      instance = 0;
    }
    const std::string name = CellName(cell);
    const Json common{{"family_index", family},
                      {"per_family_instance_index", instance++},
                      {"run_name", name},
                      {"repetitions", cell.ticks.size()},
                      {"threads", 1}};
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
      entry["iterations"] = cell.ticks.size();
      entry.update(FigureEntry(context, ticks));
      entry["spread"] = Spread(summary);
      entry["wide_spread"] = IsWideSpread(summary);
      if (aggregate == std::string_view("min")) {
        entry["confirmed"] = cell.confirmed;
        entry["levels"] = cell.levels;
      }
      benchmarks.push_back(std::move(entry));
    }
  }
  json["benchmarks"] = std::move(benchmarks);
  return json.dump(2) + "\n";
}

std::string FormatResults(OutputFormat format, const SweepContext& context,
                          std::span<const CellResult> cells) {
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
