/*
 * Hands the results to the writer for the asked format. The table comes after the switch, and only
 * JSON makes use of `all_repetitions`.
 */
#include "sweep/files/formats.h"

#include "sweep/telling/table.h"

std::string FormatResults(OutputFormat format, const SweepContext& context,
                          std::span<const CellResult> cells, bool all_repetitions) {
  switch (format) {
    case OutputFormat::Csv:
      return FormatCsv(context, cells);
    case OutputFormat::Json:
      return FormatJson(context, cells, all_repetitions);
    case OutputFormat::Table:
      break;
  }
  return FormatTable(context, cells);
}
