/*
 * Turns a sweep's raw ticks into core cycles, nanoseconds and bytes per cycle, and its verdicts,
 * states and workloads into short strings. No state is kept between calls: the results follow from
 * the arguments. Formats are handed on to Printed, so each must match the types given with it.
 * Reasons come in two lengths: BaselineText writes the full ReasonText, while VerdictLabel writes
 * the short ReasonLabel, which ReasonsLegend spells out under the table.
 */
#include "sweep/telling/figures.h"

#include "sweep/telling/table_marks.h"

#include <algorithm>

std::string OptionalText(const std::optional<double>& value, const char* format,
                         const char* absent) {
  return value ? Printed(format, *value) : std::string(absent);
}

std::string ProcessorText(const std::string& name,
                          const std::optional<ProcessorSignature>& signature) {
  std::string text = name;
  if (signature) {
    text +=
        (text.empty() ? "" : ", ") + Printed("family %u model %u stepping %u", signature->family,
                                             signature->model, signature->stepping);
  }
  return text.empty() ? "an unknown processor" : text;
}

// Ticks are divided by the sweep's own calibration, so 400 ticks at 2 ticks per core cycle are 200
// cycles. The calibration must not be zero.
double CoreCycles(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_core_cycle;
}
double Nanoseconds(const SweepContext& context, double ticks) {
  return ticks / context.calibration.ticks_per_ns;
}

double BytesPerCoreCycle(const SweepContext& context, const WorkloadKey& key, double ticks) {
  const double cycles = CoreCycles(context, ticks);
  // A cost of zero or below has no meaningful rate, so 0 stands for it instead of an infinite or
  // negative one.
  return cycles > 0 ? key.mean_length / cycles : 0;
}

// A unit is used only when it divides the bytes exactly, so nothing is rounded: 1572864 is "1536K"
// and not "1.5M", and 1536 stays "1536".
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

std::string PairedRatioText(const std::optional<PairedRatio>& paired) {
  if (!paired) return "-";
  return Printed("%.3f [%.3f-%.3f]", paired->ratio, paired->low, paired->high);
}

std::string BaselineText(const CellResult& cell) {
  if (cell.is_baseline) return PairedRatioText(cell.paired) + " " + std::string(kBaselineMark);
  if (!cell.versus_baseline) return "";
  const Change& change = cell.versus_baseline->change;
  // Without a paired ratio this starts with "-", so the verdict still has something before it.
  std::string text = PairedRatioText(cell.paired) + " " + VerdictName(change.verdict);
  if (change.reason != Reason::None) text += std::string(" (") + ReasonText(change.reason) + ")";
  return text;
}

std::string StatesText(const std::vector<State>& states, std::size_t forks, const char* format,
                       const char* counts_format, const char* separator) {
  std::string text;
  for (const State& state : states) {
    if (!text.empty()) text += separator;
    text += Printed(format, state.floor);
    // The counts format may use just the first number, as ":%zu" does: printf ignores arguments
    // left over.
    text += Printed(counts_format, state.forks, forks);
  }
  return text;
}

const char* ReasonLabel(Reason reason) {
  // There is no default case, so a compiler that checks switches over enums can point out a reason
  // added without a label.
  switch (reason) {
    case Reason::None:
      return "";
    case Reason::NoCost:
      return "no cost";
    case Reason::Unconfirmed:
      return "unconfirmed";
    case Reason::Unsettled:
      return "unsettled";
    case Reason::LevelsOverlap:
      return "levels";
    case Reason::TooFewForks:
      return "few forks";
    case Reason::ForksOverlap:
      return "overlap";
    case Reason::MachinesApart:
      return "machines";
    case Reason::ProcessorsApart:
      return "processors";
    case Reason::NoPairs:
      return "no pairs";
    case Reason::ForksDisagree:
      return "disagree";
    case Reason::NearThreshold:
      return "near";
    case Reason::NoisyTwin:
      return "noisy twin";
    case Reason::NoTwin:
      return "no twin";
    case Reason::FloorsAgainst:
      return "floors";
    case Reason::Placement:
      break;
  }
  return "placement";
}

const char* ReasonMeaning(Reason reason) {
  return reason == Reason::Placement
             ? "its placements differed beyond the threshold, by as much as the change"
             : ReasonText(reason);
}

std::string ReasonsLegend(std::vector<Reason> reasons) {
  // std::unique drops only neighbours that are equal, so the sort must come first; it also puts
  // the legend in the enum's order. The vector is the function's own copy, so the caller's order
  // is untouched.
  std::sort(reasons.begin(), reasons.end());
  reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
  std::string legend;
  for (const Reason reason : reasons) {
    if (reason == Reason::None) continue;
    legend += Printed("unsure (%s): %s\n", ReasonLabel(reason), ReasonMeaning(reason));
  }
  return legend;
}

std::string WorkloadText(const WorkloadKey& key) {
  return key.mix + " " + FootprintText(key.footprint) + " " + DependenceName(key.dependence);
}

std::string VerdictLabel(const Change& change) {
  std::string text = VerdictName(change.verdict);
  if (change.reason != Reason::None) text += std::string(" (") + ReasonLabel(change.reason) + ")";
  return text;
}

std::string Wrapped(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    while (line.size() > width) {
      // A space at index `width` itself counts, since the piece before it is then exactly `width`
      // long: "ab cd ef" at width 5 is cut at index 5 into "ab cd" and "ef".
      std::size_t cut = line.rfind(' ', width);
      // With no usable space the first word is too long, so the cut moves to the next space after
      // it. A space at index 0 is no use either: cutting there would write an empty line.
      if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', width);
      if (cut == std::string_view::npos) break;
      wrapped.append(line.substr(0, cut));
      wrapped += '\n';
      line.remove_prefix(cut + 1);
    }
    wrapped.append(line);
    // A newline is written only where the text had one, so a last line without one gains none.
    if (end < text.size()) wrapped += '\n';
    start = end + 1;
  }
  return wrapped;
}
