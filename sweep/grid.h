// The sweep's grid: which routine is measured on which text, and the memory
// each text is laid out in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sweep/routine_table.h"

// The longest text a sweep measures, and the start offsets it knows: the
// text's address modulo 16.
inline constexpr std::size_t kLongestLength = std::size_t{1} << 20;
inline constexpr std::size_t kOffsetCount = 16;

// Every length from 0 to 64, then four steps per doubling up to 4096, with
// the report's 191 and 1024 among them.
std::vector<std::size_t> DefaultLengths();

// The report's start offsets: 0, 1, 4 and 7.
std::vector<std::size_t> DefaultOffsets();

// One measured combination: routines[routine] on a text of `length`
// characters that starts `offset` bytes past a 16-byte boundary.
struct Cell {
  std::size_t routine;
  std::size_t length;
  std::size_t offset;
};

// The cells for the routines with the given indices (in that order), each
// at every offset it accepts (the aligned-only routines at offset 0 alone)
// and every length: routine by routine, offsets ascending, lengths
// ascending.
std::vector<Cell> BuildGrid(std::span<const SweepRoutine> routines,
                            std::span<const std::size_t> routine_indices,
                            std::span<const std::size_t> lengths,
                            std::span<const std::size_t> offsets);

// The one place the sweep lays its texts out, one text at a time, as every
// routine of the catalogue needs it: the text, made of the report's
// phrase, starts at its offset past a 64-byte boundary with zero bytes
// before it back over the largest aligned block a routine may read; after
// its terminator come the most zero bytes a routine may need, then
// readable memory as far as a routine may read. Its sixteen start
// addresses are link-time constants, so that a measured call pushes its
// text's address as a constant, as the report's calls do.
inline constexpr std::size_t kTextLead = kMostBytesRead;
inline constexpr std::size_t kZerosAfterTerminator = kMostZerosAfterTerminator;
inline constexpr std::size_t kTextAreaTail = kMostBytesRead;
inline constexpr std::size_t kTextAreaSize =
    kTextLead + kOffsetCount + kLongestLength + 1 + kZerosAfterTerminator + kTextAreaTail;

struct TextAreaBytes {
  char bytes[kTextAreaSize];
};
alignas(64) extern TextAreaBytes TextArea;

// Lays out the text of `length` characters (at most kLongestLength) at
// `offset` (below kOffsetCount) and returns its address, the text's start
// for that offset. The text placed before is gone.
const char* PlaceText(std::size_t length, std::size_t offset);

// The offset of a text that PlaceText returned.
std::size_t OffsetOfPlacedText(const char* text);

// A routine's result that is not the length of the cell's text.
struct WrongResult {
  Cell cell;
  uint32_t result;
};

// Calls every cell's routine once on its text; the first wrong result, if
// any.
std::optional<WrongResult> FindWrongResult(std::span<const SweepRoutine> routines,
                                           std::span<const Cell> cells);
