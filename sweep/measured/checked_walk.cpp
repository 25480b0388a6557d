/*
 * Runs a routine's timed walk and hands its ticks on only if the calls left the stack pointer
 * where they found it; otherwise it throws, so no figure of a routine that breaks its declared
 * convention gets out.
 */
#include <stdexcept>
#include <string>

#include "sweep/measured/routine_table.h"

namespace {

const char* ConventionName(CallConvention convention) {
  switch (convention) {
    case CallConvention::Cdecl:
      return "cdecl";
    case CallConvention::Fastcall:
      return "fastcall";
    // Leaves the switch for the return below it, so that a value outside the enumerators still
    // yields a string.
    case CallConvention::Stdcall:
      break;
  }
  return "stdcall";
}

}  // namespace

RunTicks CheckedWalkTicks(const SweepRoutine& routine, Walk& walk, uint32_t calls, bool chained,
                          Runs runs) {
  const RunTicks ticks = routine.walk_ticks(walk, calls, chained, runs);
  if (ticks.stack_moved != 0) {
    throw std::runtime_error(std::string(routine.facts.name) + " moved the stack pointer by " +
                             std::to_string(ticks.stack_moved) + " bytes in " +
                             std::to_string(calls) + " calls: it does not keep the " +
                             ConventionName(routine.facts.convention) +
                             " convention it declares; nothing was reported");
  }
  return ticks;
}
