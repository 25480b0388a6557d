// What the table, the CSV and the JSON share: a cell's figures in every
// unit the sweep gives, and the small texts they are written with.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/results/cell_result.h"
#include "sweep/results/sweep_context.h"

// printf-style formatting into a std::string.
template <class... Values>
std::string Printed(const char* format, Values... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

// `value` in `format`, or `absent` where there is none: a ratio against a
// floor of no cost is no number to print.
std::string OptionalText(const std::optional<double>& value, const char* format,
                         const char* absent);

// "AMD EPYC, family 26 model 2 stepping 1": a processor by its brand
// string and its signature, where either is known; "an unknown processor"
// where neither is.
std::string ProcessorText(const std::string& name,
                          const std::optional<ProcessorSignature>& signature);

// A cost per call of `ticks`, in core cycles and nanoseconds.
double CoreCycles(const SweepContext& context, double ticks);
double Nanoseconds(const SweepContext& context, double ticks);

// The texts' mean length over a cost per call of `ticks`, per core cycle.
double BytesPerCoreCycle(const SweepContext& context, const WorkloadKey& key, double ticks);

// The names of the conventions, by CallConvention.
inline constexpr const char* kConventionNames[] = {"cdecl", "stdcall", "fastcall"};

// "16K", "4M", "1000": a footprint as a user writes it.
std::string FootprintText(std::size_t bytes);

// Whether the cells were judged against a baseline.
bool HasBaseline(std::span<const CellResult> cells);

// A cell's paired ratio to the baseline's cell and its interval, then its
// verdict: "1.023 [1.018-1.027] same", "2.101 [2.090-2.112] slower",
// "0.998 [0.991-1.012] unsure (forks disagree)", "- unsure (no pairs)"; the
// baseline's own cell its twin's ratio, "1.000 [0.998-1.003] baseline";
// "" where the baseline measured no such cell.
std::string BaselineText(const CellResult& cell);

// The ratio of `paired` and its interval, "1.023 [1.018-1.027]", or "-".
std::string PairedRatioText(const std::optional<PairedRatio>& paired);

// A reason a cell is unsure in a word or two, for a narrow table whose
// legend gives ReasonText: "near", "placement", "noisy twin"; "" for none.
const char* ReasonLabel(Reason reason);

// What a reason means, for a legend under a narrow table: ReasonText, or
// for a placement what it was.
const char* ReasonMeaning(Reason reason);

// "unsure (near): near the threshold\n" for each of `reasons`, in the
// order reasons are listed, each once: a narrow table's legend of the
// labels it wrote.
std::string ReasonsLegend(std::vector<Reason> reasons);

// "spec2017 16K chained": a workload as tables and summaries name it.
std::string WorkloadText(const WorkloadKey& key);

// A change's verdict with its reason's label: "same", "unsure (near)".
std::string VerdictLabel(const Change& change);

// `text` with every line longer than `width` broken at its last space
// within `width` (a word longer than that stands alone on its line).
std::string Wrapped(const std::string& text, std::size_t width);

// "3.8 (4 of 6) / 4.7 (2 of 6)" (`format` "%.1f", `separator` " / ") or
// "3.800:4;4.700:2" (`format` "%.3f", `separator` ";", `counts` ":%zu"):
// the states, each floor in `format` followed by its forks in
// `counts_format` (given the state's forks and all forks).
std::string StatesText(const std::vector<State>& states, std::size_t forks, const char* format,
                       const char* counts_format, const char* separator);

// "233.5 / 250.6" or "233.5;250.6": the levels, each in `format`, with
// `separator` between.
std::string LevelsText(const std::vector<double>& levels, const char* format,
                       const char* separator);
