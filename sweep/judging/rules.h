// The rules by which a sweep judges a cell's repetitions: what its floor
// is, when that floor is confirmed, which stable levels its figures gather
// at, and which measurements count as noisy. Each rule's numbers are named
// here with their reason; docs/method.md gives the figures measured on the
// build machine that chose them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One measurement of a cell: its figure per call, and whether it counts
// toward the cell's floor and levels (the core's clock held steady across
// it, so that its figure could be set exactly against the fastest clock).
struct Repetition {
  double ticks;
  bool counts;
  int64_t pass;  // the pass over the cells that took it, from 0
};

// The repetitions that count, in their order; all of them when none does,
// so that a cell whose clock never held still has figures to show.
std::vector<Repetition> CountingOrAll(std::span<const Repetition> repetitions);

// A floor is confirmed when this many repetitions, each from a pass of its
// own, lie within kConfirmingBand of the cell's minimum: one low figure may
// be luck, three from different moments of the sweep are the machine's
// clean state.
inline constexpr std::size_t kConfirmingRepetitions = 3;
// 0.5 %: wider than the jitter of a clean measurement, narrower than a
// step between two of the core clock's states and than the distance
// between the levels of a branchy routine.
inline constexpr double kConfirmingBand = 0.005;

// Levels: each at least kConfirmingRepetitions repetitions within
// kConfirmingBand of it, and at least kLevelSeparation above the level
// below, so that the jitter about one level is not taken for a second.
// Above the floor, each also holds at least kLevelShare of the repetitions
// that count: a steady state holds a good part of a cell's measurements,
// while the measurements that an interrupt or the hypervisor lengthened
// by the same few microseconds (about one in eight) gather at a cost of
// their own that is no state of the routine, and a broad spread is no
// ladder of states. And each is found in passes of both halves of the
// cell's measurements, so that one passing cluster (a slow phase of the
// machine, a state the cells before left) is not taken for a steady state
// that a sweep taken next would find again.
inline constexpr double kLevelSeparation = 0.03;
inline constexpr double kLevelShare = 0.2;

// Whether a ranking's `margin` (the next routine's cost over the
// fastest's) lies within kLevelSeparation: two costs that close are one
// level to the sweep, so it cannot call either the faster.
bool MarginWithinLevel(double margin);

// A measurement more than this above its cell's floor was disturbed (an
// interrupt, a slow phase of the machine): the share of such measurements
// tells how noisy the machine was.
inline constexpr double kNoisyExcess = 0.05;

// Two sweeps whose call that only returns cost more than this apart, in
// core cycles, ran on the machine in different states, whatever their
// clocks said: the add chain that times the clock does not see a core
// shared with the host's other work, which slows calls and memory. In 15
// default sweeps on one machine the probe cost 3.76-4.08 cycles; in one
// more, 4.74, and every routine in it cost 1.4-1.7 times as much, so that
// `compare` called 7.5 % of identical cells slower against the sweep
// before it.
inline constexpr double kCallCostBand = 0.1;

// A sweep more than this share of whose cells are unconfirmed, or confirmed
// but still finding lower floors on their revisits when the time ran out,
// may not repeat in the next one, and says so; a few such cells among
// thousands are the rare states of branchy routines, which no time limit
// pins down, and a warning on every sweep would say nothing.
inline constexpr double kUnrepeatableShareForWarning = 0.02;

// The lowest figure of the repetitions that count (of all, when none
// does); 0 for no repetitions. A disturbance only adds ticks, so the
// lowest is the cleanest.
double Floor(std::span<const Repetition> repetitions);

// Whether kConfirmingRepetitions repetitions that count, from as many
// different passes, lie within kConfirmingBand of the floor.
bool IsConfirmed(std::span<const Repetition> repetitions);

// The levels the repetitions gather at, lowest first: the floor, then each
// figure of a repetition that counts that has at least
// kConfirmingRepetitions such figures, and kLevelShare of them all, within
// kConfirmingBand of it (itself included), from as many passes and from
// both halves of the passes that measured the cell, and lies at least
// kLevelSeparation above the level before. Empty for no repetitions.
std::vector<double> Levels(std::span<const Repetition> repetitions);

// How many of the repetitions lie more than kNoisyExcess above the floor.
std::size_t NoisyCount(std::span<const Repetition> repetitions);
