#include "sweep/telling/formats.h"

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
