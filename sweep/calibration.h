// How the time-stamp counter relates to the core's clock and to real time
// on this machine, measured while a sweep runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The add chain: rounds of kAddsPerRound adds to one register, each
// waiting for the one before, so that it runs one add per core cycle
// whatever else the core could do in parallel.
inline constexpr uint32_t kAddsPerRound = 100;

// The rounds of the chain timed beside every measurement: 40,000 adds,
// about 30,000 ticks here, which the counter's granularity (25 ticks in
// this virtual machine) reads to 0.1 %, and short enough that an
// interrupt seldom falls into it.
inline constexpr uint32_t kClockChainRounds = 400;

// The ticks of `rounds` rounds of the add chain; for no rounds, the
// readings' own cost. Its readings are ordered by LFENCE, not serialised by CPUID: the chain does
// no memory access that could still be in flight, and CPUID's exit to the
// hypervisor in a virtual machine would cost as much as the chain itself.
int64_t AddChainTicks(uint32_t rounds);

// Ticks of 1,000 rounds of independent adds to five registers: as many
// adds a cycle as the core's arithmetic units take, and fewer when another
// thread shares the core (simultaneous multithreading).
int64_t WideAddTicks();

// Pins the calling thread to the processor it may run on whose core gives
// it the most: the one on which independent adds run fastest (probed for a
// few milliseconds each), since a core whose other hardware thread is busy
// runs a throughput-bound routine markedly slower. Returns its index, or
// -1 when the thread could not be pinned.
int PinThreadToFreestProcessor();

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

// The processor's brand string (CPUID 0x80000002-4), or "" without one.
std::string ProcessorName();
