/*
 * Maps a format's name to its enum value; a name not recognised becomes Table.
 */
#include "sweep/telling/output_format.h"

OutputFormat OutputFormatNamed(std::string_view name) {
  return name == "csv"    ? OutputFormat::Csv
         : name == "json" ? OutputFormat::Json
                          : OutputFormat::Table;
}
