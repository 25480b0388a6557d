// A sweep's workloads of a user's own texts as it reads them, with its
// progress on standard error, and the mixes it derived written to files
// for --mix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/measured/mix.h"
#include "sweep/measured/texts_mix.h"

// Reads the texts of `path` as ReadTextsMix does; while standard error is
// a terminal and once the reading has taken more than a second, shows
// there the bytes and texts read so far, and clears the line at the end.
TextsMix ReadTextsShowingProgress(std::string_view flag, const std::string& path, TextEnd end,
                                  std::size_t footprint);

// Writes each derived mix to its file, `paths[i]` the file of the mix
// named `sources[i].mix` of `mixes`, in the mix file format with a comment
// first saying what it was derived from: only lengths and counts, never a
// text. Every file is opened before any is written, each replaced only by
// its whole mix, a device or FIFO written in place, a folder refused
// (ResultsDestination). Throws UsageError when one cannot be opened,
// WriteError when one could not be written whole.
void SaveDerivedMixes(const std::vector<Mix>& mixes, const std::vector<TextsSource>& sources,
                      const std::vector<std::string>& paths);
