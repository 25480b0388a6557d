/*
 * Binds each calling convention to a measurement of its own probe routine. CallProbeRunner picks
 * the ProbeTicks instance, which points every walk entry at one text and hands the walk to
 * MeasureWalkTicks. All instances share the one Probe and rewrite it on each run, so runs must not
 * overlap.
 */
#include "sweep/measuring/call_probes.h"

#include "sweep/measuring/walk_timer.h"

namespace {

// As the grid's walk: entries that all name the probe's text.
constexpr std::size_t kProbeWalkEntries = 256;

struct alignas(64) ProbeWalk {
  char text[64];  // the empty text, which no probe reads
  const char* entries[kProbeWalkEntries];
};
ProbeWalk Probe;

template <CallConvention Convention, auto Routine>
RunTicks ProbeTicks(uint32_t calls) {
  for (const char*& entry : Probe.entries) entry = Probe.text;
  Walk walk{Probe.entries, Probe.entries + kProbeWalkEntries, Probe.entries, 0, Probe.text};
  return MeasureWalkTicks<Convention, Routine, false>(walk, calls);
}

}  // namespace

CellRunner CallProbeRunner(CallConvention convention) {
  switch (convention) {
    case CallConvention::Cdecl:
      return {&ProbeTicks<CallConvention::Cdecl, &SweepProbeCdecl>, 1};
    case CallConvention::Fastcall:
      return {&ProbeTicks<CallConvention::Fastcall, &SweepProbeFastcall>, 1};
    // Stdcall leaves the switch for the final return, which also catches a value outside the
    // enumerators.
    case CallConvention::Stdcall:
      break;
  }
  return {&ProbeTicks<CallConvention::Stdcall, &SweepProbeStdcall>, 1};
}
