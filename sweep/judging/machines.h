// What two sweeps' files say of the machines they ran on, and whether a
// difference between their floors can be the code's at all.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "sweep/judging/verdict.h"

// A processor as CPUID leaf 1 names it: the family and the model with
// their extended parts added in, and the stepping. Family 25 and family 26
// are different cores: a routine's cost on one says nothing of the other.
struct ProcessorSignature {
  unsigned family = 0;
  unsigned model = 0;
  unsigned stepping = 0;
  bool operator==(const ProcessorSignature&) const = default;
};

struct MachineEvidence {
  // None in a sweep from before the signature was kept.
  std::optional<ProcessorSignature> processor;
  // What a call that only returns cost, in core cycles, by convention;
  // empty in a sweep from before call probes.
  std::map<std::string, double> call_probe_cycles;
};

// Why no difference between two sweeps' floors can be told of the code:
// Reason::ProcessorsApart when both name their processor and the two
// differ; else Reason::MachinesApart when a call that only returns cost
// them more than kCallCostBand apart in a convention both measured (the
// whole machine ran at another speed); else Reason::None.
Reason WhyMachinesApart(const MachineEvidence& old_machine, const MachineEvidence& new_machine);

// `change` between two sweeps whose machines lay apart for `why`. On
// different processors no verdict stands: a `same` would say the code kept
// its speed where only the processors were compared. At another call cost
// no `faster` or `slower` stands, and a `same` does: the floors met within
// the threshold even so.
Change ForMachinesApart(Change change, Reason why);
