// The sweep's call probes: routines that only return, one for each
// convention, whose cost per call is what any call of that convention
// costs at least; and their walks, measured as a grid cell's are.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sweep/measuring/cell_runner.h"

extern "C" {
__attribute__((stdcall)) uint32_t SweepProbeStdcall(const char* text);
uint32_t SweepProbeCdecl(const char* text);
__attribute__((fastcall)) uint32_t SweepProbeFastcall(const char* text);
}

// The runner of the probe of `convention`: a walk of independent calls on
// an empty text of its own, as a grid cell's is.
CellRunner CallProbeRunner(CallConvention convention);
