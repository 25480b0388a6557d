// The routines a sweep measures: the report's eight, in the report's order,
// each with what it asks of a text and the two ways the sweep calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "harness/cycle_timer.h"

struct SweepRoutine {
  // As the results show it and --routines takes it. Row 1 is named after
  // the function really measured: lstrlenA on Windows, strlen elsewhere.
  std::string_view name;
  // 1: texts at any address; 16: 16-byte-aligned texts only.
  std::size_t start_alignment;
  // One direct call on `text`, its result. Leaves no MMX state behind.
  uint32_t (*length)(const char* text);
  // The ticks of the timer's two framed runs (MeasureRunTicks) for `calls`
  // direct calls on `text`, a text PlaceText laid out.
  RunTicks (*run_ticks)(const char* text, uint32_t calls);
};

// All eight, row 1 first.
std::span<const SweepRoutine> SweepRoutines();
