/*
 * Reads texts through ReadTextsMix with a callback that reports progress, and words a source of
 * texts as one line. Both pass the file's name through OneLine, since a newline in it would break
 * the line shown.
 */
#include "sweep/telling/texts_input.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/machine.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/progress_line.h"

namespace {

// `text` with every control character shown as '?'.
std::string OneLine(std::string text) {
  // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast, fall below
  // 0x20 and become '?'.
  std::replace_if(
      text.begin(), text.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, '?');
  return text;
}

}  // namespace

TextsMix ReadTextsShowingProgress(std::string_view flag, const std::string& path, TextEnd end,
                                  std::size_t footprint) {
  using Clock = std::chrono::steady_clock;
  const bool shown = StandardErrorIsTerminal();
  const Clock::time_point start = Clock::now();
  // Stays empty until a callback comes a second or more after the start, so a quick read creates
  // no line. It outlives the single callback, so later ones update the same line.
  std::optional<ProgressLine> progress;
  return ReadTextsMix(flag, path, end, footprint, [&](uint64_t bytes, uint64_t texts) {
    if (!shown) return;
    if (!progress) {
      if (Clock::now() - start < std::chrono::seconds(1)) return;
      progress.emplace(true, "reading " + OneLine(path == "-" ? "standard input" : path) + ": ");
    }
    // Megabytes are decimal: 2500000 bytes show as 2.5 MB.
    progress->Status(Printed("%.1f MB, %llu texts so far", static_cast<double>(bytes) / 1e6,
                             static_cast<unsigned long long>(texts)));
  });
}

std::string TextsSourceLine(const TextsSource& source) {
  const std::string kind = source.end == TextEnd::Line ? "the lines" : "the NUL-separated texts";
  const std::string file = source.path == "-" ? "standard input" : "'" + source.path + "'";
  return OneLine(Printed("%s: %s of %s, %llu texts, %.2f bytes on average, the longest %llu bytes",
                         source.mix.c_str(), kind.c_str(), file.c_str(),
                         static_cast<unsigned long long>(source.texts), source.mean_length,
                         static_cast<unsigned long long>(source.longest)));
}
