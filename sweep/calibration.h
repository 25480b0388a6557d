// How the time-stamp counter relates to the core's clock and to real time
// on this machine, measured at the start of a sweep.
#pragma once

#include <string>

struct Calibration {
  // Time-stamp-counter ticks per core clock cycle: 1 when the core runs at
  // the counter's rate, below 1 when it runs faster (turbo), above when
  // slower.
  double ticks_per_core_cycle;
  // Ticks per nanosecond of the system's steady clock: the counter's rate
  // in GHz.
  double ticks_per_ns;
};

// Times a chain of dependent single-cycle adds (one add per core cycle)
// against the counter, and the counter against the steady clock over 50
// ms. Takes about a tenth of a second.
Calibration Calibrate();

// The processor's brand string (CPUID 0x80000002-4), or "" without one.
std::string ProcessorName();
