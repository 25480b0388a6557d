// MeasureCycles: the average cost of one call of a routine on one text, in
// time-stamp-counter ticks (the report calls them cycles).
//
// What the figure is, and is not:
// - TSC ticks, not core clock cycles. On processors with an invariant TSC the
//   counter runs at a fixed rate whatever the core's clock does, so a figure
//   is core cycles only while the core runs at the TSC's rate.
// - CPUID serialises each reading, so no earlier instruction is still in
//   flight when the counter is read; CPUID costs time of its own, and the
//   empty run, framed exactly like the timed one, takes that cost out again
//   together with the counting loop.
// - Back-to-back calls overlap in an out-of-order core: a figure is the
//   throughput cost per call in a tight loop, not the latency of one call.
// - Under Wine or in a virtual machine the figures are noisier, and the
//   process priority may not be honoured.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Calls per measurement, and the passes of each counted loop.
inline constexpr int32_t kCallsPerMeasurement = 1000000;

// Shared by all measurements and set afresh by each.
extern int32_t LoopCount;     // calls per measurement: the divisor
extern uint32_t LoopCounter;  // the memory counter both loops count down
extern int64_t CycleTotal;    // the net tick total, then the rounded average

// Divides `net_total` ticks by LoopCount on the x87 unit after resetting it
// (FINIT), rounding to nearest with ties to even, and returns the low 32 bits
// of the average, which is also left in CycleTotal. A negative total gives
// 0. Noise can cause one, and so can the loops themselves: each pass's
// read-modify-write of the counter in memory waits for the previous pass's
// store, a store-to-load chain that sets the empty loop's pace, and a short
// call overlaps that chain, so the timed loop can take fewer ticks than the
// empty one. Safe to call with the processor in MMX state: the reset ends it.
uint32_t RoundedAverage(int64_t net_total);

// One framed run: a reading, LoopCounter := 1000000, a serialise, the
// counted loop (starting on a 64-byte boundary, so a short loop never
// straddles a cache line), a reading. `body` is what each pass does before
// the counter's read-modify-write in memory and the branch back.
//
// A reading is CPUID leaf 0 (a serialising barrier, its outputs ignored)
// followed at once by RDTSC; it is stored as two 32-bit halves.
// clang-format off
#define CYCLE_TIMER_READING(low, high)                  \
  "xor eax, eax\n\t"                                    \
  "cpuid\n\t"                                           \
  "rdtsc\n\t"                                           \
  "mov " low ", eax\n\t"                                \
  "mov " high ", edx\n\t"

#define CYCLE_TIMER_FRAMED_RUN(body)                    \
  CYCLE_TIMER_READING("%[start_low]", "%[start_high]")  \
  "mov %[counter], %[passes]\n\t"                       \
  "xor eax, eax\n\t"                                    \
  "cpuid\n\t"                                           \
  ".p2align 6\n"                                        \
  "1:\n\t"                                              \
  body                                                  \
  "sub %[counter], 1\n\t"                               \
  "jnz 1b\n\t"                                          \
  CYCLE_TIMER_READING("%[end_low]", "%[end_high]")
// clang-format on

// One call of the routine on the text, in each argument convention. The
// routine and the text's address are link-time constants: a direct call.
#define CYCLE_TIMER_CALL_STDCALL \
  "push %[text]\n\t"             \
  "call %c[routine]\n\t"
#define CYCLE_TIMER_CALL_CDECL \
  "push %[text]\n\t"           \
  "call %c[routine]\n\t"       \
  "add esp, 4\n\t"
#define CYCLE_TIMER_CALL_FASTCALL \
  "mov ecx, %[text]\n\t"          \
  "call %c[routine]\n\t"

// The operands every framed run shares. The readings go to memory only
// after the loop's pushes are balanced again, so a stack-relative address
// for them stays right. LoopCounter is a memory operand, so the loop keeps
// its counter in memory; "memory" stops the compiler from moving loads or
// stores across the run; EAX, EBX, ECX and EDX are clobbered by CPUID and
// RDTSC and by every routine measured, which leaves ESI, EDI (and EBP) for
// the passes when they come in a register. The vector routines
// also change the MMX and SSE registers: they are declared clobbered
// whenever the compiler itself may keep values there. The MMX registers
// are the x87 stack's, so the x87 stack is declared clobbered too: nothing
// of the compiler's stays there across a run.
#define CYCLE_TIMER_OUTPUTS(span)                                       \
  [start_low] "=m"(span.start_low), [start_high] "=m"(span.start_high), \
      [end_low] "=m"(span.end_low), [end_high] "=m"(span.end_high), [counter] "+m"(LoopCounter)
#if defined(__SSE__)
#define CYCLE_TIMER_SSE_CLOBBERS , "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#else
#define CYCLE_TIMER_SSE_CLOBBERS
#endif
#if defined(__MMX__)
#define CYCLE_TIMER_MMX_CLOBBERS , "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"
#else
#define CYCLE_TIMER_MMX_CLOBBERS
#endif
#define CYCLE_TIMER_CLOBBERS                                                                     \
  "eax", "ebx", "ecx", "edx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", \
      "st(6)", "st(7)" CYCLE_TIMER_SSE_CLOBBERS CYCLE_TIMER_MMX_CLOBBERS

// Start and end readings of one framed run.
struct TscSpan {
  uint32_t start_low, start_high, end_low, end_high;
};

inline int64_t TicksOf(const TscSpan& span) {
  const uint64_t start = (uint64_t{span.start_high} << 32) | span.start_low;
  const uint64_t end = (uint64_t{span.end_high} << 32) | span.end_low;
  return static_cast<int64_t>(end - start);
}

// The two framed runs of one measurement, inside a function templated on
// `Convention` and `Routine`: first the empty loop into `empty_run`, then
// the loop with one direct call of Routine per pass, in its argument
// convention, into `timed_run`. `passes_input` and `text_input` are the asm
// operands [passes] and [text].
// clang-format off
#define CYCLE_TIMER_MEASURE(empty_run, timed_run, passes_input, text_input)       \
  asm volatile(CYCLE_TIMER_FRAMED_RUN("")                                          \
               : CYCLE_TIMER_OUTPUTS(empty_run)                                    \
               : passes_input                                                      \
               : CYCLE_TIMER_CLOBBERS);                                            \
  if constexpr (Convention == CallConvention::Stdcall) {                           \
    asm volatile(CYCLE_TIMER_FRAMED_RUN(CYCLE_TIMER_CALL_STDCALL)                  \
                 : CYCLE_TIMER_OUTPUTS(timed_run)                                  \
                 : passes_input, text_input, [routine] "i"(Routine)                \
                 : CYCLE_TIMER_CLOBBERS);                                          \
  } else if constexpr (Convention == CallConvention::Cdecl) {                      \
    asm volatile(CYCLE_TIMER_FRAMED_RUN(CYCLE_TIMER_CALL_CDECL)                    \
                 : CYCLE_TIMER_OUTPUTS(timed_run)                                  \
                 : passes_input, text_input, [routine] "i"(Routine)                \
                 : CYCLE_TIMER_CLOBBERS);                                          \
  } else {                                                                         \
    asm volatile(CYCLE_TIMER_FRAMED_RUN(CYCLE_TIMER_CALL_FASTCALL)                 \
                 : CYCLE_TIMER_OUTPUTS(timed_run)                                  \
                 : passes_input, text_input, [routine] "i"(Routine)                \
                 : CYCLE_TIMER_CLOBBERS);                                          \
  }
// clang-format on

// Average ticks per call of `Routine` on `Text`, taking its argument by
// `Convention`: an empty counted loop of 1,000,000 passes, then the same
// loop with one direct call per pass (the result discarded), the first
// cost subtracted from the second and divided by the call count. The
// process runs at HIGH_PRIORITY_CLASS for the two loops only and is set to
// NORMAL_PRIORITY_CLASS afterwards. Each instantiation lays out its own
// loops with its own direct call, the text's address a constant in it.
template <CallConvention Convention, auto Routine, const char* Text>
uint32_t MeasureCycles() {
  LoopCount = kCallsPerMeasurement;
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);

  TscSpan empty_run;
  TscSpan timed_run;
  CYCLE_TIMER_MEASURE(empty_run, timed_run, [passes] "i"(kCallsPerMeasurement), [text] "i"(Text));
  const int64_t overhead = TicksOf(empty_run);
  CycleTotal = TicksOf(timed_run) - overhead;

  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  return RoundedAverage(CycleTotal);
}
