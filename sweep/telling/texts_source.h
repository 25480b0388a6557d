// Where a workload's texts came from, in one line: the table's, and the
// first comment of a mix derived from them.
#pragma once

#include <string>

#include "sweep/measured/texts_mix.h"

// `text` with every control character shown as '?', so that it stays one
// line.
std::string OneLine(std::string text);

// "texts:words: the lines of '/usr/share/dict/words', 104334 texts, 9.57
// bytes on average, the longest 23 bytes": where a workload's texts came from,
// the file's name with any control character in it shown as '?', so that
// the line stays one line.
std::string TextsSourceLine(const TextsSource& source);
