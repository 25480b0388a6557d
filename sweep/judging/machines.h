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

// `change` between two sweeps whose machines lay apart for `why` (none:
// `change` as it is). Between machines apart no verdict of the code
// stands, `same` neither: on different processors, or with the whole
// machine at another speed, floors that met within the threshold may be a
// slower build on a faster machine, and a `same` would pass it. So the
// cell is unsure for `why`, whatever it was judged on its floors, the
// machines' reason standing before any other a cell may be unsure for.
Change ForMachinesApart(Change change, Reason why);
