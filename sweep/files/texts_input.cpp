/*
 * Reads a user's texts through ReadTextsMix with a callback that draws progress, and saves the
 * derived mixes in two passes: the first renders each mix in memory and opens its destination, the
 * second delivers.
 */
#include "sweep/files/texts_input.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/machine.h"
#include "sweep/files/results_file.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/progress_line.h"
#include "sweep/telling/texts_source.h"

TextsMix ReadTextsShowingProgress(std::string_view flag, const std::string& path, TextEnd end,
                                  std::size_t footprint) {
  using Clock = std::chrono::steady_clock;
  const bool shown = StandardErrorIsTerminal();
  const Clock::time_point start = Clock::now();
  // Kept outside the callback so that one line lasts from report to report; a quick read never
  // makes it.
  std::optional<ProgressLine> progress;
  return ReadTextsMix(flag, path, end, footprint, [&](uint64_t bytes, uint64_t texts) {
    if (!shown) return;
    if (!progress) {
      // The time is checked only when a report arrives, so a read still waiting for its first
      // input shows nothing.
      if (Clock::now() - start < std::chrono::seconds(1)) return;
      progress.emplace(true, "reading " + OneLine(path == "-" ? "standard input" : path) + ": ");
    }
    progress->Status(Printed("%.1f MB, %llu texts so far", static_cast<double>(bytes) / 1e6,
                             static_cast<unsigned long long>(texts)));
  });
}

void SaveDerivedMixes(const std::vector<Mix>& mixes, const std::vector<TextsSource>& sources,
                      const std::vector<std::string>& paths) {
  // Filled in step with `texts`, so an index pairs these two, not `paths`: if sources[0] has no
  // mix, files[0] is for paths[1]. Held by pointer because a ResultsDestination cannot be copied
  // or moved.
  std::vector<std::unique_ptr<ResultsDestination>> files;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < paths.size() && i < sources.size(); ++i) {
    const auto mix = std::find_if(mixes.begin(), mixes.end(),
                                  [&](const Mix& candidate) { return candidate.name == sources[i].mix; });
    if (mix == mixes.end()) continue;
    const std::vector<std::string> comments = {
        TextsSourceLine(sources[i]) + "; a mix of their lengths alone, no text kept",
        "LENGTH WEIGHT (how many texts had that length); no offset: each text starts at any "
        "of 0-15 alike"};
    texts.push_back(MixFileText(*mix, comments));
    files.push_back(std::make_unique<ResultsDestination>(paths[i], "the mix"));
  }
  // Starts only once every destination has opened, so a refused path leaves the regular files
  // before it unreplaced.
  for (std::size_t i = 0; i < files.size(); ++i) files[i]->Deliver(texts[i]);
}
