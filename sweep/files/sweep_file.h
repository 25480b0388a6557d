// Reading a sweep's JSON back.
#pragma once

#include <string>

#include "sweep/results/saved_sweep.h"

// Reads the sweep's JSON at `path`. Throws UsageError, in one line naming
// the file, when it cannot be read or is not a sweep's JSON: not complete
// JSON, without a context and benchmarks or a cell's minimum, or with any
// field it reads of the wrong kind (the settled of a minimum that is not
// true or false, say); and when two of its cells pair as one.
SweepFile ReadSweepFile(const std::string& path);
