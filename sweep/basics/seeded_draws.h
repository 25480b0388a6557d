// Draws that come out the same in every sweep and on every system: one
// fixed seed, and uniform numbers taken from the standard's exactly
// specified Mersenne Twister without a library's distributions.
#pragma once

#include <cstdint>
#include <random>

// The seed of every generator of the sweep: the texts drawn from a mix,
// their order in a walk, the order of the cells in each pass.
inline constexpr unsigned kSweepSeed = 20261222;

// A number from 0 to `total` - 1 (`total` at least 1), each as likely:
// draws from the incomplete last span of the generator's range are drawn
// again.
inline uint64_t UniformBelow(std::mt19937_64& generator, uint64_t total) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % total;
  uint64_t draw = generator();
  while (draw >= limit) draw = generator();
  return draw % total;
}
