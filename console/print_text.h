// Writing the report: texts and numbers to standard output, one write per
// text, at the moment they are produced.
#pragma once

#include <cstdint>

// Size of a buffer for NumberText: ten digits of a 32-bit value and the
// terminator fit with room to spare.
inline constexpr int kNumberTextSize = 20;

// Writes the zero-terminated `text` (without its terminator) to standard
// output with exactly one write, even when it is empty, and returns the
// number of bytes the system reports as written. Nothing is checked.
uint32_t PrintText(const char* text);

// Length of the zero-terminated `text`, found four bytes at a time from its
// first byte whatever its alignment. Reads whole 32-bit words, never more
// than 3 bytes past the terminator.
uint32_t TextLength(const char* text);

// Fills `buffer` with the unsigned decimal form of `value` ("0" for zero,
// no sign, no padding), zero-terminated, and returns it.
const char* NumberText(uint32_t value, char (&buffer)[kNumberTextSize]);
