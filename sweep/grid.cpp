/*
 * Builds the list of cells to measure and lays out the text each one needs. All texts share one
 * static area, so placing a text destroys the one before, and a caller must finish with a text
 * before asking for the next. FindWrongResult follows that order, placing each cell's text just
 * before calling its routine.
 */
#include "sweep/grid.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "harness/roster.h"

namespace {

// The phrase's terminating zero is left out, since a zero repeated inside a text would end it
// early.
constexpr std::size_t kPhraseLength = sizeof kPhrase - 1;

}  // namespace

std::vector<std::size_t> DefaultLengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 64; ++length) lengths.push_back(length);
  for (std::size_t octave = 64; octave < 4096; octave *= 2) {
    // From 64 the steps give 80, 96, 112 and 128. Starting at step 1 avoids repeating the octave's
    // own start, which is already in the list.
    for (std::size_t step = 1; step <= 4; ++step) lengths.push_back(octave + octave * step / 4);
  }
  lengths.push_back(kShortTextLength);
  // The length appended last has to move to its place, as the lengths are kept ascending.
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

std::vector<std::size_t> DefaultOffsets() { return {0, 1, 4, 7}; }

std::vector<Cell> BuildGrid(std::span<const SweepRoutine> routines,
                            std::span<const std::size_t> routine_indices,
                            std::span<const std::size_t> lengths,
                            std::span<const std::size_t> offsets) {
  std::vector<Cell> cells;
  for (const std::size_t routine : routine_indices) {
    for (const std::size_t offset : offsets) {
      // With a start alignment of 4, offsets 0 and 4 stay while 1 and 7 are skipped. The alignment
      // must not be zero.
      if (offset % routines[routine].facts.start_alignment != 0) continue;
      for (const std::size_t length : lengths) cells.push_back({routine, length, offset});
    }
  }
  return cells;
}

alignas(64) TextAreaBytes TextArea;

const char* PlaceText(std::size_t length, std::size_t offset) {
  if (length > kLongestLength || offset >= kOffsetCount) {
    throw std::invalid_argument("no room for a text of length " + std::to_string(length) +
                                " at offset " + std::to_string(offset));
  }
  char* const text = TextArea.bytes + kTextLead + offset;
  // Clears whatever an earlier text at a lower offset left in front of this one.
  std::memset(TextArea.bytes, 0, kTextLead + offset);
  for (std::size_t i = 0; i < length; ++i) text[i] = kPhrase[i % kPhraseLength];
  // Writes the terminator and the zeros a routine may need after it; bytes further on may still
  // hold part of a longer earlier text.
  std::memset(text + length, 0, 1 + kZerosAfterTerminator);
  return text;
}

std::size_t OffsetOfPlacedText(const char* text) {
  const char* const first = TextArea.bytes + kTextLead;
  if (text < first || text >= first + kOffsetCount) {
    throw std::invalid_argument("a text outside the sweep's text area");
  }
  return static_cast<std::size_t>(text - first);
}

std::optional<WrongResult> FindWrongResult(std::span<const SweepRoutine> routines,
                                           std::span<const Cell> cells) {
  for (const Cell& cell : cells) {
    const char* const text = PlaceText(cell.length, cell.offset);
    const uint32_t result = routines[cell.routine].length(text);
    if (result != cell.length) return WrongResult{cell, result};
  }
  return std::nullopt;
}
