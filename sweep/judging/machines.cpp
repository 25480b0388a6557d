/*
 * Looks for a reason why two sweeps' floors cannot be compared, first in their processor
 * signatures and then in their call costs, and puts that reason on a change as an unsure verdict.
 */
#include "sweep/judging/machines.h"

#include <algorithm>

#include "sweep/judging/rules.h"

Reason WhyMachinesApart(const MachineEvidence& old_machine, const MachineEvidence& new_machine) {
  if (old_machine.processor && new_machine.processor &&
      !(*old_machine.processor == *new_machine.processor)) {
    return Reason::ProcessorsApart;
  }
  for (const auto& [convention, old_cost] : old_machine.call_probe_cycles) {
    const auto new_cost = new_machine.call_probe_cycles.find(convention);
    // A convention that only one sweep probed is passed over, so sweeps with none in common are
    // not held apart.
    if (new_cost == new_machine.call_probe_cycles.end()) continue;
    const double higher = std::max(old_cost, new_cost->second);
    const double lower = std::min(old_cost, new_cost->second);
    if (higher > lower * (1 + kCallCostBand)) return Reason::MachinesApart;
  }
  return Reason::None;
}

Change ForMachinesApart(Change change, Reason why) {
  if (why == Reason::None) return change;
  return {change.ratio, Verdict::Unsure, why};
}
