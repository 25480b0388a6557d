#include "sweep/telling/figures.h"

std::string OptionalText(const std::optional<double>& value, const char* format,
                         const char* absent) {
  return value ? Printed(format, *value) : std::string(absent);
}

double CoreCycles(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_core_cycle;
}
double Nanoseconds(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_ns;
}

double BytesPerCoreCycle(const SweepContext& context, const WorkloadKey& key, double ticks) {
  const double cycles = CoreCycles(context, ticks);
  return cycles > 0 ? key.mean_length / cycles : 0;
}

std::string FootprintText(std::size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + "M";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
  return std::to_string(bytes);
}

std::string LevelsText(const std::vector<double>& levels, const char* format,
                       const char* separator) {
  std::string text;
  for (const double level : levels) {
    if (!text.empty()) text += separator;
    text += Printed(format, level);
  }
  return text;
}

bool HasBaseline(std::span<const CellResult> cells) {
  for (const CellResult& cell : cells) {
    if (cell.is_baseline) return true;
  }
  return false;
}

std::string BaselineText(const CellResult& cell, const char* ratio_format, const char* separator) {
  if (cell.is_baseline) return std::string(separator) + "baseline";
  if (!cell.versus_baseline) return separator;
  return OptionalText(cell.versus_baseline->ratio, ratio_format, "-") + separator +
         VerdictName(cell.versus_baseline->verdict);
}

std::string StatesText(const std::vector<State>& states, std::size_t forks, const char* format,
                       const char* counts_format, const char* separator) {
  std::string text;
  for (const State& state : states) {
    if (!text.empty()) text += separator;
    text += Printed(format, state.floor);
    text += Printed(counts_format, state.forks, forks);
  }
  return text;
}
