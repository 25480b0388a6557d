#include "console/print_text.h"

#include "platform/platform.h"

namespace {

// A 32-bit load from any address: the scan reads whole words whatever the
// text's alignment, and may read up to 3 bytes past the terminator.
using UnalignedWord = uint32_t __attribute__((aligned(1), may_alias));

// Nonzero exactly when `word` holds a zero byte. Subtracting 1 from every
// byte sets a byte's top bit when the byte was 0 (or 0x81 and above); AND NOT
// word drops the bytes whose own top bit was set. A borrow out of a zero byte
// can raise a false flag in the byte above it, never below, so the lowest
// flag always marks the first zero byte.
inline uint32_t ZeroByteFlags(uint32_t word) { return (word - 0x01010101u) & ~word & 0x80808080u; }

}  // namespace

uint32_t TextLength(const char* text) {
  const char* p = text;
  const char* const base = text + 3;
  uint32_t flags;
  // One word test: load, move on, leave when the word holds a zero.
  auto word_has_zero = [&] {
    flags = ZeroByteFlags(*reinterpret_cast<const UnalignedWord*>(p));
    p += 4;
    return flags != 0;
  };
  // Four word tests per pass, each with its own exit.
  while (!(word_has_zero() || word_has_zero() || word_has_zero() || word_has_zero())) {
  }
  // p is 4 past the word's start. When no flag is in the lower two bytes,
  // the zero is in the upper pair: move to it. Then bit 7 tells which byte
  // of the remaining pair holds the zero: set for the lower, clear for the
  // upper (a false flag can only be the upper byte's).
  if ((flags & 0x8080u) == 0) {
    flags >>= 16;
    p += 2;
  }
  return static_cast<uint32_t>(p - base) - ((flags >> 7) & 1u);
}

uint32_t PrintText(const char* text) {
  // The handle is fetched afresh for every text.
  HANDLE const output = GetStdHandle(STD_OUTPUT_HANDLE);
  uint32_t written = 0;
  WriteFile(output, text, TextLength(text), &written, nullptr);
  return written;
}

const char* NumberText(uint32_t value, char (&buffer)[kNumberTextSize]) {
  return _ultoa(value, buffer, 10);
}
