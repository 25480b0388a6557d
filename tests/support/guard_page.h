// Readable memory fenced by inaccessible pages, to prove that a routine
// reads no byte outside what its contract allows: a read past `end` (or
// before `begin`) faults.
#pragma once

#include <cstddef>

struct GuardedRegion {
  char* begin;  // first readable byte; the page before it is inaccessible
  char* end;    // one past the last readable byte; the page at it is inaccessible
};

// Maps `pages` readable and writable pages between two inaccessible ones.
// Aborts the test program if the memory cannot be had.
GuardedRegion MapGuardedRegion(std::size_t pages);

void UnmapGuardedRegion(GuardedRegion region);

// Ends the process abnormally if it is still running `seconds` from now. A
// death test's child arms it before running code that may hang: under Wine
// a child outlives its parent, so the parent's time limit alone would leave
// it spinning.
void EndProcessAfter(unsigned seconds);
