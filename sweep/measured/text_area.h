// The grid's text area: one static area in which the grid lays out its
// texts, one at a time, as every routine of the catalogue needs them. Its
// sixteen start addresses are fixed when the program is linked, so that a
// cell's text lies at the same address in every run (and, on Linux, where
// the sweep turns address randomisation off, so does the walk's stack
// against it).
#pragma once

#include <cstddef>

#include "routines/catalogue.h"
#include "sweep/measured/texts.h"

// A text starts at its offset past a 64-byte boundary with zero bytes
// before it back over the largest aligned block a routine may read; after
// its terminator come the most zero bytes a routine may need, then
// readable memory as far as a routine may read.
inline constexpr std::size_t kTextLead = kMostBytesRead;
inline constexpr std::size_t kZerosAfterTerminator = kMostZerosAfterTerminator;
inline constexpr std::size_t kTextAreaTail = kMostBytesRead;
inline constexpr std::size_t kTextAreaSize =
    kTextLead + kOffsetCount + kLongestLength + 1 + kZerosAfterTerminator + kTextAreaTail;

struct TextAreaBytes {
  char bytes[kTextAreaSize];
};
alignas(64) extern TextAreaBytes TextArea;

// The address of the text at offset 0: the start of the grid's texts.
inline const char* FirstTextStart() { return TextArea.bytes + kTextLead; }

// Lays out the text of `length` characters (at most kLongestLength) at
// `offset` (below kOffsetCount) and returns its address, the text's start
// for that offset. The text placed before is gone.
const char* PlaceText(std::size_t length, std::size_t offset);

// The offset of a text that PlaceText returned.
std::size_t OffsetOfPlacedText(const char* text);
