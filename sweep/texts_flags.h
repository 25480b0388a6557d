// The files of texts a command line names (--texts, --texts0) and the
// files their mixes are saved to (--save-mix), checked before any text is
// read: what can be told wrong of them then is told at once.
#pragma once

#include <string>
#include <vector>

#include "sweep/measured/texts_mix.h"

// A file of texts as the command line names it.
struct TextsFlag {
  const char* flag;  // "--texts", "--texts0"
  std::string path;  // "-": standard input
  TextEnd end;
};

// Throws UsageError, in one line, for standard input named twice, two files
// whose mixes would have one name, or `save_mixes` (none, or one for each
// of `sources` in their order) that are not one for each, have no name, or
// name a file of texts, `output_path` or each other.
void CheckTextsFlags(const std::vector<TextsFlag>& sources,
                     const std::vector<std::string>& save_mixes, const std::string& output_path);
