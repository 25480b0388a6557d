#include "sweep/results.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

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
  std::string line =
      Printed("calibration: %.3f ticks per core cycle, %.4f ticks per ns; ",
              context.calibration.ticks_per_core_cycle, context.calibration.ticks_per_ns);
  line += context.pinned_processor >= 0
              ? Printed("pinned to processor %d", context.pinned_processor)
              : std::string("not pinned to a processor");
  line += context.priority_raised ? ", priority raised" : ", priority not raised";
  return line;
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

std::string CellName(const CellResult& cell) {
  return std::string(cell.routine) + "/len:" + std::to_string(cell.length) +
         "/offset:" + std::to_string(cell.offset);
}

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells) {
  std::string table = "strlen_sweep on " + context.host_name + " (" + context.system + ", " +
                      context.processor + "), " + context.date + "\n";
  table += ConditionsLine(context) + "\n";
  table += Printed(
      "per call, over %d repetitions: the minimum in ticks, core cycles and ns; the median "
      "and quartiles in ticks;\nspread: (Q3 - Q1) / median, marked wide above %.0f %%\n\n",
      context.repetitions, kWideSpread * 100);
  table += Printed("%-20s %7s %6s %10s %10s %10s %10s %10s %10s %7s\n", "routine", "length",
                   "offset", "ticks", "cycles", "ns", "median", "Q1", "Q3", "spread");
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    table += Printed("%-20.*s %7zu %6zu %10.1f %10.1f %10.2f %10.1f %10.1f %10.1f %6.1f%%%s\n",
                     static_cast<int>(cell.routine.size()), cell.routine.data(), cell.length,
                     cell.offset, summary.min, CoreCycles(context, summary.min),
                     Nanoseconds(context, summary.min), summary.median, summary.q1, summary.q3,
                     Spread(summary) * 100, IsWideSpread(summary) ? " wide" : "");
  }
  return table;
}

std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells) {
  std::string csv =
      "routine,length,offset,calls,repetitions,min_ticks,q1_ticks,median_ticks,q3_ticks,"
      "max_ticks,min_core_cycles,median_core_cycles,min_ns,median_ns,spread,wide_spread\n";
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.summary;
    csv += Printed("%.*s,%zu,%zu,%u,%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.4f,%d\n",
                   static_cast<int>(cell.routine.size()), cell.routine.data(), cell.length,
                   cell.offset, static_cast<unsigned>(cell.calls), cell.ticks.size(), summary.min,
                   summary.q1, summary.median, summary.q3, summary.max,
                   CoreCycles(context, summary.min), CoreCycles(context, summary.median),
                   Nanoseconds(context, summary.min), Nanoseconds(context, summary.median),
                   Spread(summary), IsWideSpread(summary) ? 1 : 0);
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
      {"ticks_per_ns", context.calibration.ticks_per_ns},
      {"repetitions", context.repetitions},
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
