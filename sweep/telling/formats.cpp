/*
 * Picks the output format by name and hands the cells to the function that writes it.
 */
#include "sweep/telling/formats.h"

OutputFormat OutputFormatNamed(std::string_view name) {
  // Any name but "csv" and "json" gives the table, so a misspelt one has to be caught before.
  return name == "csv"    ? OutputFormat::Csv
         : name == "json" ? OutputFormat::Json
                          : OutputFormat::Table;
}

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
