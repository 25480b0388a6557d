/*
 * Lays texts one at a time into a single static buffer, with zeros around them, and turns a text's
 * address back into its offset. A pointer from PlaceText shows its text only until the next call.
 */
#include "sweep/measured/text_area.h"

#include <cstring>
#include <stdexcept>
#include <string>

alignas(64) TextAreaBytes TextArea;

const char* PlaceText(std::size_t length, std::size_t offset) {
  if (length > kLongestLength || offset >= kOffsetCount) {
    throw std::invalid_argument("no room for a text of length " + std::to_string(length) +
                                " at offset " + std::to_string(offset));
  }
  char* const text = TextArea.bytes + kTextLead + offset;
  // Clears what an earlier text at a lower offset left before this start.
  std::memset(TextArea.bytes, 0, kTextLead + offset);
  WritePhraseText(text, length);
  // The 1 is the terminator; past these zeros, characters of a longer earlier text may remain.
  std::memset(text + length, 0, 1 + kZerosAfterTerminator);
  return text;
}

std::size_t OffsetOfPlacedText(const char* text) {
  const char* const first = FirstTextStart();
  if (text < first || text >= first + kOffsetCount) {
    throw std::invalid_argument("a text outside the sweep's text area");
  }
  return static_cast<std::size_t>(text - first);
}
