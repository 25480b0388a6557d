// Read-bound checks on guarded memory: each text is placed so that the last
// byte its routine may read is the last readable byte, so one byte more
// faults. Run them inside a death test's child, where a fault fails the test
// instead of ending the test run. Each check ends its process if it runs for
// more than 20 seconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "routines/catalogue.h"

using LengthCall = uint32_t (*)(const char* text);

struct BoundCase {
  LengthCall call;
  ReadBound reads;              // how far it may read around the text
  std::size_t start_alignment;  // 1 for any address, 16 for aligned texts only
  std::size_t trailing_zeros;   // zero bytes the routine needs after the terminator
};

// Texts of lengths 0..80, 191 and 1024 at every allowed start alignment
// placed against the end guard (as close as the alignment allows). Returns
// whether every result was right and every length could be placed so that
// the last byte the bound allows is the last readable one (a bound that no
// placement near the guard satisfies is a wrong bound, and fails); a read
// past the bound faults. Each failure is described on standard error.
bool CheckEndBound(const BoundCase& bound_case);

// The same lengths with the text's aligned block (16 bytes, or the bound's
// own aligned block when larger) starting right after the begin guard,
// zero bytes before the text inside that block.
bool CheckStartBound(const BoundCase& bound_case);

// Ends the process with exit code 0 when `passed`, 1 otherwise: the end of
// a death test's child that ran a check.
[[noreturn]] void ExitWithCheckOutcome(bool passed);
