// What every text the sweep measures is made of, and the lengths and
// starts it knows.
#pragma once

#include <cstddef>

// The longest text a sweep measures, and the start offsets it knows: the
// text's address modulo 16.
inline constexpr std::size_t kLongestLength = std::size_t{1} << 20;
inline constexpr std::size_t kOffsetCount = 16;

// Writes a text of `length` characters at `text`: the report's phrase,
// repeated and cut at the length, with no terminator.
void WritePhraseText(char* text, std::size_t length);
