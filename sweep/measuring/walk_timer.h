// The timer's framed runs of one measurement, for the grid and workloads
// alike: a loop that walks a sequence of text addresses, two entries a
// pass, and calls the routine directly on the first, against the same loop
// that calls it on the second as well. The figure is the second call's
// cost: the timed run less the reference run.
//
// Why one loop, and why this one:
// - The grid is a walk too: over a short sequence whose entries all name
//   the cell's text. So a grid cell and a workload of one text are measured
//   by the same instructions and give the same figure.
// - The figure is the cost of a call added to a loop that already calls
//   the routine, not of the first call added to a loop that calls nothing.
//   An empty loop's own work (a few cycles a pass) runs partly under a call
//   when one is added, and how much of it depends on what the loop loads:
//   the first call's cost less the empty loop came out a quarter of a cycle
//   below each further call's on a grid cell, and a cycle below it on a
//   workload of the same text (docs/method.md). Each further call's cost is
//   the same in both, and the same for the second, the fourth and the
//   eighth call of a pass.
// - The passes are counted in a register. A counter in memory makes every
//   pass wait for the store of the pass before; that chain sets the loop's
//   pace, and a short call overlaps it.
// - The position moves on without a branch that depends on the sequence's
//   length: the branch back to the sequence's start is not taken but once
//   per sequence, in the grid's short one as in a workload's long one.
// - The reference loop does all that the timed one does but the second
//   call: both entries' addresses are loaded (and, chained, computed from
//   the result before, so that the chain of addresses is as long) in both;
//   passing the second one (the push, or ECX), the call, and removing the
//   argument where the caller does (cdecl) are the call's cost.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/cycle_timer.h"
#include "platform/placed_sections.h"
#include "sweep/measuring/clock.h"

// Which of a measurement's framed runs are made: both, or one alone, as
// the sides of a pair make them: the two reference runs, then the two
// timed runs back to back with nothing between them.
enum class Runs { ReferenceAndTimed, ReferenceOnly, TimedOnly };

// The ticks of the framed runs of one measurement.
struct RunTicks {
  int64_t reference;  // the loop with one call a pass; 0 when not made
  // (the timed run is 0 when not made too)
  int64_t timed;      // the same loop with a second call a pass
  // How far the stack pointer stood from the loop's stack top after the
  // timed loop, in bytes: 0 unless a call did not keep its convention
  // (removed too much or too little of the stack, or none of a cdecl
  // routine's argument was its to remove).
  int32_t stack_moved = 0;
};

// What a walk follows: its sequence of text addresses, from its first
// entry to one past its last (an even number of entries, at least two),
// where its next measurement begins (each measurement moves it on by two
// entries a pass, round the sequence), the mask a chained walk ANDs each result with before adding
// it to the next address (zero at run time, but a load from memory, so the processor cannot know
// the next address before the call before it has returned), and the address its stack stands
// against (StackDistance).
struct Walk {
  const char* const* start;
  const char* const* end;
  const char* const* position;
  uint32_t mask;
  const void* stack_anchor;
};

// The loops run on a stack of their own whose top stands this far past
// the walk's stack anchor (its text, for the grid) within a page, in every
// run of the program and whatever the frames of its callers. A load whose
// address matches that of a store still in flight (a measured call's push)
// in its low address bits waits for the store on some processors, and
// where the stack sits against the text decides whether a cell meets such
// a stall: it must decide it the same way in every run. docs/method.md
// gives the measurements that chose the distance.
inline constexpr std::size_t kStackDistance = 3072;
inline constexpr std::size_t kWalkStackPage = 4096;

// The walk's own stack: room below its top for any routine's frames.
inline constexpr std::size_t kWalkStackRoom = 60 * 1024;
struct alignas(kWalkStackPage) WalkStackBytes {
  char bytes[kWalkStackRoom + 2 * kWalkStackPage];
};
inline WalkStackBytes WalkStack;

// What the loops read and write while they run on their own stack: at
// fixed addresses, never relative to a stack pointer.
struct WalkLoopState {
  const char* const* start;
  const char* const* end;
  const char* const* position;
  uint32_t mask;
  uint32_t passes;
  uint32_t stack_top;
  uint32_t saved_stack;
  uint32_t stack_after;  // the stack pointer at the loop's end
  TscSpan run;
};
inline WalkLoopState WalkLoop;

// The top of the walk's stack for `anchor`: kStackDistance past it within
// a page, 16-byte aligned, with kWalkStackRoom below.
inline uint32_t WalkStackTop(const void* anchor) {
  const auto base = reinterpret_cast<std::uintptr_t>(WalkStack.bytes) + kWalkStackRoom;
  const std::uintptr_t within =
      (reinterpret_cast<std::uintptr_t>(anchor) + kStackDistance) % kWalkStackPage;
  return static_cast<uint32_t>((base + kWalkStackPage + within) & ~std::uintptr_t{15});
}

// One pass of a walk: the first entry's address is loaded into EDX (ECX
// for fastcall), after ANDing the previous result (EAX) with the mask and
// adding it when chained, and `first_call` made; then the second entry's
// the same way, and `second_call` made, or nothing in the reference loop;
// ESI moves on by the two entries, back to the start after the last (EBX
// holds the end: the routines keep it). EDI counts the passes down.
// clang-format off
#define WALK_PASS(address, first_call, second_address, second_call) \
  address                               \
  first_call                            \
  second_address                        \
  second_call                           \
  "add esi, 8\n\t"                      \
  "cmp esi, ebx\n\t"                    \
  "jae 3f\n"                            \
  "2:\n\t"                              \
  "sub edi, 1\n\t"                      \
  "jnz 1b\n\t"                          \
  "jmp 4f\n"                            \
  "3:\n\t"                              \
  "mov esi, %[start]\n\t"               \
  "jmp 2b\n"                            \
  "4:\n\t"

// A framed run of WalkLoop's passes on the walk's own stack: an ordered
// reading, the loop (on a 64-byte boundary), an ordered reading, and where
// the stack pointer stands then (back at the stack's top unless a call
// moved it). The readings are ordered by LFENCE (CLOCK_ORDERED_READING):
// the end's waits for every instruction of the loop to complete, and holds
// back what follows. CPUID, which serialises too, is an exit to the
// hypervisor in a virtual machine that costs thousands of ticks and
// jitters by thousands: more than the differences a measurement must see.
// Every operand is at a fixed address (WalkLoop), none relative to the
// stack.
#define WALK_FRAMED_RUN(address, call, second_address, second_call) \
  "mov %[saved_stack], esp\n\t"                          \
  "mov esp, %[stack_top]\n\t"                            \
  CLOCK_ORDERED_READING("%[start_low]", "%[start_high]") \
  "mov ebx, %[end]\n\t"                                  \
  "mov esi, %[position]\n\t"                             \
  "mov edi, %[passes]\n\t"                               \
  ".p2align 6\n"                                         \
  "1:\n\t"                                               \
  WALK_PASS(address, call, second_address, second_call)  \
  CLOCK_ORDERED_READING("%[end_low]", "%[end_high]")     \
  "mov %[stack_after], esp\n\t"                          \
  "mov esp, %[saved_stack]\n\t"

// The same framed run in the section that follows the routine's own
// (platform/placed_sections.h), reached by a jump there and back outside
// the readings: a placement's loops lie beside it wherever the compiler
// put the function around them, at the same place against the routine in
// every build and for any two routines of the same size.
#define WALK_BESIDE_ROUTINE(framed_run)              \
  "jmp 5f\n\t"                                        \
  STRLEN_ENTER_PLACED_TIMING(%c[routine])            \
  "5:\n\t"                                            \
  framed_run                                         \
  "jmp 6f\n\t"                                        \
  STRLEN_LEAVE_PLACED_TIMING                         \
  "6:\n\t"
#define WALK_IN_PLACE(framed_run) framed_run

#define WALK_ADDRESS_INDEPENDENT(reg, entry) "mov " reg ", dword ptr [esi + " entry "]\n\t"
#define WALK_ADDRESS_CHAINED(reg, entry)      \
  "and eax, %[mask]\n\t"                    \
  "add eax, dword ptr [esi + " entry "]\n\t" \
  "mov " reg ", eax\n\t"
#define WALK_CALL_STACK "push edx\n\tcall %c[routine]\n\t"
#define WALK_CALL_CDECL "push edx\n\tcall %c[routine]\n\tadd esp, 4\n\t"
#define WALK_CALL_FASTCALL "call %c[routine]\n\t"
#define WALK_OPERANDS                                                                    \
  [start_low] "=m"(WalkLoop.run.start_low), [start_high] "=m"(WalkLoop.run.start_high),  \
      [end_low] "=m"(WalkLoop.run.end_low), [end_high] "=m"(WalkLoop.run.end_high),      \
      [saved_stack] "=m"(WalkLoop.saved_stack), [stack_after] "=m"(WalkLoop.stack_after)  \
    : [passes] "m"(WalkLoop.passes), [start] "m"(WalkLoop.start), [end] "m"(WalkLoop.end), \
      [position] "m"(WalkLoop.position), [mask] "m"(WalkLoop.mask),                      \
      [stack_top] "m"(WalkLoop.stack_top)
// clang-format on

// The framed runs of a walk of `calls` passes of `Routine` in
// `Convention` along `walk` from its position, chained or not: first the
// reference loop (unless `runs` is TimedOnly), then the timed one, over the
// same entries; then moves the position on by the 2 * `calls` entries.
// Ends with EMMS, so floating-point work may follow at once even after an
// MMX routine. `BesideRoutine`: the loops lie in the section after the
// routine's, which must be a placement's. Of internal linkage, a copy for
// each unit that uses it, as the section's directives need: a shared copy
// the linker dropped would leave its loops behind, and on Windows the
// directives return to .text, where such functions lie.
template <CallConvention Convention, auto Routine, bool Chained, bool BesideRoutine = false>
static RunTicks MeasureWalkTicks(Walk& walk, uint32_t calls, Runs runs = Runs::ReferenceAndTimed) {
  WalkLoop.start = walk.start;
  WalkLoop.end = walk.end;
  WalkLoop.position = walk.position;
  WalkLoop.mask = walk.mask;
  WalkLoop.passes = calls;
  WalkLoop.stack_top = WalkStackTop(walk.stack_anchor);
  RunTicks ticks{0, 0};
  // clang-format off
#define WALK_RUNS_WHERE(where, address, call)                                             \
  if (runs != Runs::TimedOnly) {                                                          \
    asm volatile(where(WALK_FRAMED_RUN(address("0"), call, address("4"), ""))             \
                 : WALK_OPERANDS, [routine] "i"(Routine)                                  \
                 : CYCLE_TIMER_CLOBBERS, "esi", "edi");                                   \
    ticks.reference = TicksOf(WalkLoop.run);                                              \
  }                                                                                       \
  if (runs != Runs::ReferenceOnly) {                                                      \
    asm volatile(where(WALK_FRAMED_RUN(address("0"), call, address("4"), call))           \
                 : WALK_OPERANDS, [routine] "i"(Routine)                                  \
                 : CYCLE_TIMER_CLOBBERS, "esi", "edi");                                   \
    ticks.timed = TicksOf(WalkLoop.run);                                                  \
    ticks.stack_moved = static_cast<int32_t>(WalkLoop.stack_after - WalkLoop.stack_top);  \
  }
#define WALK_RUNS(address, call)                      \
  if constexpr (BesideRoutine) {                      \
    WALK_RUNS_WHERE(WALK_BESIDE_ROUTINE, address, call) \
  } else {                                            \
    WALK_RUNS_WHERE(WALK_IN_PLACE, address, call)     \
  }
#define WALK_INDEPENDENT_ECX(entry) WALK_ADDRESS_INDEPENDENT("ecx", entry)
#define WALK_CHAINED_ECX(entry) WALK_ADDRESS_CHAINED("ecx", entry)
#define WALK_INDEPENDENT_EDX(entry) WALK_ADDRESS_INDEPENDENT("edx", entry)
#define WALK_CHAINED_EDX(entry) WALK_ADDRESS_CHAINED("edx", entry)
  if constexpr (Convention == CallConvention::Fastcall) {
    if constexpr (Chained) {
      WALK_RUNS(WALK_CHAINED_ECX, WALK_CALL_FASTCALL);
    } else {
      WALK_RUNS(WALK_INDEPENDENT_ECX, WALK_CALL_FASTCALL);
    }
  } else if constexpr (Convention == CallConvention::Stdcall) {
    if constexpr (Chained) {
      WALK_RUNS(WALK_CHAINED_EDX, WALK_CALL_STACK);
    } else {
      WALK_RUNS(WALK_INDEPENDENT_EDX, WALK_CALL_STACK);
    }
  } else {
    if constexpr (Chained) {
      WALK_RUNS(WALK_CHAINED_EDX, WALK_CALL_CDECL);
    } else {
      WALK_RUNS(WALK_INDEPENDENT_EDX, WALK_CALL_CDECL);
    }
  }
  // clang-format on
#undef WALK_RUNS
#undef WALK_RUNS_WHERE
#undef WALK_INDEPENDENT_ECX
#undef WALK_CHAINED_ECX
#undef WALK_INDEPENDENT_EDX
#undef WALK_CHAINED_EDX
  asm volatile("emms");
  const auto size = static_cast<std::size_t>(walk.end - walk.start);
  const auto at = static_cast<std::size_t>(walk.position - walk.start);
  walk.position = walk.start + (at + 2 * std::size_t{calls}) % size;
  return ticks;
}
