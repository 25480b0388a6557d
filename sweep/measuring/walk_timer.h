// The timer's framed runs over a workload: a loop that walks a sequence of
// text addresses and calls the routine on each, directly, against an
// identical loop that walks the same sequence without calling.
#pragma once

#include <cstdint>

#include "harness/cycle_timer.h"

// What a walk follows: its sequence of text addresses, from its first
// entry to one past its last (at least one entry), and the mask a chained
// walk ANDs each result with before adding it to the next address: zero at
// run time, but a load from memory, so the processor cannot know the next
// address before the call before it has returned.
struct Walk {
  const char* const* start;
  const char* const* end;
  uint32_t mask;
};

// One step of a walk: the entry's address is passed, the routine called
// directly, and the position moves on, back to the start after the last
// entry (a branch taken once per sequence, which the predictor gets right).
// A chained step first ANDs the previous result (EAX) with the mask and
// adds it to the address. ESI is the position. The empty loop's step is the
// same but for the call; where the routine would remove the argument the
// empty step does.
// clang-format off
#define WALK_ADVANCE                     \
  "add esi, 4\n\t"                       \
  "cmp esi, %[end]\n\t"                  \
  "jb 2f\n\t"                            \
  "mov esi, %[start]\n"                  \
  "2:\n\t"
#define WALK_ADDRESS_INDEPENDENT(reg)    \
  "mov " reg ", dword ptr [esi]\n\t"
#define WALK_ADDRESS_CHAINED(reg)        \
  "and eax, %[mask]\n\t"                 \
  "add eax, dword ptr [esi]\n\t"         \
  "mov " reg ", eax\n\t"
// clang-format on

// The two framed runs of a walk of `calls` calls of `Routine` in
// `Convention` along `walk` from its first entry, chained or not: first the
// empty loop, then the one that calls. Ends with EMMS, so floating-point
// work may follow at once even after an MMX routine.
template <CallConvention Convention, auto Routine, bool Chained>
RunTicks MeasureWalkTicks(const Walk& walk, uint32_t calls) {
  // The loops read the walk from memory: a copy in this frame, addressed
  // from the stack only where every push of a pass has been balanced.
  const Walk here = walk;
  TscSpan empty_run;
  TscSpan timed_run;
  // EDX carries the address for the stack conventions, ECX for fastcall.
  // clang-format off
#define WALK_RUNS(address, empty_call, call)                                                  \
  asm volatile("mov esi, %[start]\n\t"                                                        \
               CYCLE_TIMER_FRAMED_RUN(address empty_call WALK_ADVANCE)                        \
               : CYCLE_TIMER_OUTPUTS(empty_run)                                               \
               : [passes] "r"(calls), [start] "m"(here.start), [end] "m"(here.end),           \
                 [mask] "m"(here.mask)                                                        \
               : CYCLE_TIMER_CLOBBERS, "esi");                                                \
  asm volatile("mov esi, %[start]\n\t"                                                        \
               CYCLE_TIMER_FRAMED_RUN(address call WALK_ADVANCE)                              \
               : CYCLE_TIMER_OUTPUTS(timed_run)                                               \
               : [passes] "r"(calls), [start] "m"(here.start), [end] "m"(here.end),           \
                 [mask] "m"(here.mask), [routine] "i"(Routine)                                \
               : CYCLE_TIMER_CLOBBERS, "esi")
  if constexpr (Convention == CallConvention::Fastcall) {
    if constexpr (Chained) {
      WALK_RUNS(WALK_ADDRESS_CHAINED("ecx"), "", "call %c[routine]\n\t");
    } else {
      WALK_RUNS(WALK_ADDRESS_INDEPENDENT("ecx"), "", "call %c[routine]\n\t");
    }
  } else if constexpr (Convention == CallConvention::Stdcall) {
    if constexpr (Chained) {
      WALK_RUNS(WALK_ADDRESS_CHAINED("edx"), "push edx\n\tadd esp, 4\n\t",
                "push edx\n\tcall %c[routine]\n\t");
    } else {
      WALK_RUNS(WALK_ADDRESS_INDEPENDENT("edx"), "push edx\n\tadd esp, 4\n\t",
                "push edx\n\tcall %c[routine]\n\t");
    }
  } else {
    if constexpr (Chained) {
      WALK_RUNS(WALK_ADDRESS_CHAINED("edx"), "push edx\n\tadd esp, 4\n\t",
                "push edx\n\tcall %c[routine]\n\tadd esp, 4\n\t");
    } else {
      WALK_RUNS(WALK_ADDRESS_INDEPENDENT("edx"), "push edx\n\tadd esp, 4\n\t",
                "push edx\n\tcall %c[routine]\n\tadd esp, 4\n\t");
    }
  }
  // clang-format on
#undef WALK_RUNS
  asm volatile("emms");
  return {TicksOf(empty_run), TicksOf(timed_run)};
}
