// The routines a sweep measures: the whole catalogue, the report's eight
// first, each with its facts and the two ways the sweep calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "harness/cycle_timer.h"
#include "routines/catalogue.h"
#include "sweep/measuring/walk_timer.h"

// The two ways the sweep calls a routine at one address.
struct RoutineCalls {
  // One direct call on `text`, its result. Leaves no MMX state behind.
  uint32_t (*length)(const char* text);
  // The ticks of the framed runs (`runs`) of a walk (MeasureWalkTicks) of
  // `calls` direct calls along `walk` from its position, which moves on,
  // each call's address waiting for the result before when `chained`.
  RunTicks (*walk_ticks)(Walk& walk, uint32_t calls, bool chained, Runs runs);
};

struct SweepRoutine {
  RoutineFacts facts;
  // The calls a sweep makes toward a cell's floors: at the routine's own address in the catalogue,
  // or at one of its placements (PlaceRoutines).
  uint32_t (*length)(const char* text);
  RunTicks (*walk_ticks)(Walk& walk, uint32_t calls, bool chained, Runs runs);
  // The same code at other addresses (routines/placements.h), each with
  // its own timing loops, which lie beside it; none for the system's
  // function, which lies where the system put it.
  std::span<const RoutineCalls> placements{};
  // Which of them `length` and `walk_ticks` call, if one.
  std::optional<std::size_t> placement{};
};

// Every routine of the catalogue, in its order, at its own address.
std::span<const SweepRoutine> SweepRoutines();

// `routine`'s walk_ticks, refused when its calls left the stack pointer
// elsewhere than they found it (a routine that does not keep the
// convention it declares, whose walks would stray from their stack):
// throws std::runtime_error naming the routine and how far it moved.
RunTicks CheckedWalkTicks(const SweepRoutine& routine, Walk& walk, uint32_t calls, bool chained,
                          Runs runs = Runs::ReferenceAndTimed);
