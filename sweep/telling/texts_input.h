// A sweep's workloads of a user's own texts as it reads and tells them: the
// reading, with its progress on standard error, and each source described
// in one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sweep/measured/mix.h"
#include "sweep/measured/texts_mix.h"

// Reads the texts of `path` as ReadTextsMix does; while standard error is
// a terminal and once the reading has taken more than a second, shows
// there the bytes and texts read so far, and clears the line at the end.
TextsMix ReadTextsShowingProgress(std::string_view flag, const std::string& path, TextEnd end,
                                  std::size_t footprint);

// "texts:words: the lines of '/usr/share/dict/words', 104334 texts, 9.57
// bytes on average, the longest 23 bytes": where a workload's texts came from,
// the file's name with any control character in it shown as '?', so that
// the line stays one line.
std::string TextsSourceLine(const TextsSource& source);
