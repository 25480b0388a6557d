// How the time-stamp counter relates to the core's clock and to real time,
// measured while a sweep runs: the add chain that times the core's clock,
// and the counter's span against the system's steady clock.
#pragma once

#include <chrono>
#include <cstdint>

// The add chain: rounds of kAddsPerRound adds to one register, each
// waiting for the one before, so that it runs one add per core cycle
// whatever else the core could do in parallel.
inline constexpr uint32_t kAddsPerRound = 100;

// The rounds of the chain timed beside every measurement: long enough that
// the counter's granularity and the readings' jitter are a small part of
// the band within which two chains must agree, and short enough that an
// interrupt seldom falls into it.
inline constexpr uint32_t kClockChainRounds = 400;

// A reading of the counter once every earlier instruction has completed
// (LFENCE waits for them; on AMD processors the operating systems make
// LFENCE dispatch-serialising), with the one after it held back too, into
// the operands `low` and `high`. Changes EAX and EDX.
// clang-format off
#define CLOCK_ORDERED_READING(low, high) \
  "lfence\n\t"                           \
  "rdtsc\n\t"                            \
  "lfence\n\t"                           \
  "mov " low ", eax\n\t"                 \
  "mov " high ", edx\n\t"
// clang-format on

// The ticks of `rounds` rounds of the add chain; for no rounds, the
// readings' own cost. Its readings are ordered by LFENCE, not serialised
// by CPUID: the chain does no memory access that could still be in flight,
// and CPUID's exit to the hypervisor in a virtual machine would cost as
// much as the chain itself.
int64_t AddChainTicks(uint32_t rounds);

struct Calibration {
  // Time-stamp-counter ticks per core clock cycle at the fastest clock the
  // sweep saw: 1 when the core runs at the counter's rate, below 1 when it
  // runs faster (turbo), above when slower.
  double ticks_per_core_cycle;
  // Whether that figure is a confirmed floor, as a cell's is.
  bool confirmed;
  // Ticks per nanosecond of the system's steady clock over the whole
  // sweep: the counter's rate in GHz.
  double ticks_per_ns;
  // Whether the core's clock moved during the sweep: the fastest chain of
  // some pass was slower than the fastest of the sweep by more than the
  // chains' jitter.
  bool clock_moved;
};

// The counter against the steady clock from construction to TicksPerNs().
class CounterSpan {
 public:
  CounterSpan();
  // Ticks per nanosecond since construction.
  double TicksPerNs() const;

 private:
  std::chrono::steady_clock::time_point clock_start_;
  uint64_t counter_start_;
};
