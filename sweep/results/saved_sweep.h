// A sweep's JSON read back: its cells' floors and what the sweep knew of
// them, compact or with every repetition.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sweep/judging/machines.h"
#include "sweep/judging/verdict.h"

struct SweepFileCell {
  std::string name;  // as the sweep named it: "QorbStrLen1A/len:191/offset:1"
  // The name two sweeps pair the cell by: row 1's two names, strlen and
  // lstrlenA (the system's function on Linux and on Windows), as one.
  std::string pairing_name;
  std::string routine;
  FloorEvidence floor;  // in core cycles
  // How far its placements' floors lay apart, where the sweep measured its
  // routine at placements (PlacementSpread).
  std::optional<double> placement_spread{};
};

struct SweepFile {
  std::string path;
  std::vector<SweepFileCell> cells;  // in the file's order
  // The processor it ran on and what a call cost it, where the file says.
  MachineEvidence machine{};
  std::string processor{};  // the brand string, "" where the file has none
};
