// Mixes of text lengths and start offsets, the way real programs call a
// string-length routine, and the texts drawn from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// How often each start offset modulo 16 comes: a weight per offset.
using OffsetWeights = std::vector<uint64_t>;  // kOffsetCount entries

// One length of a mix, how often it comes, and where its texts start.
struct MixEntry {
  std::size_t length;
  uint64_t weight;
  OffsetWeights offsets;
};

struct Mix {
  std::string name;  // as results show it: "spec2017", "uniform:1-64", a file's base name
  std::vector<MixEntry> entries;
};

// The largest weight a line of a mix file may give. Weights are kept as
// whole millionths; this bound keeps each one exact in 64 bits, with room
// for the total of a great many lines.
inline constexpr double kLargestMixWeight = 1e9;

// Weights are kept as whole numbers of millionths; their total stays far
// below what a 64-bit draw can pick from.
inline constexpr uint64_t kLargestTotalWeight = uint64_t{1} << 62;

// The mix a --mix name stands for: "spec2017", "uniform:A-B" or the path of
// a file of lines "LENGTH WEIGHT [OFFSET]" ("#" starts a comment; no offset:
// any of 0-15 alike). Throws UsageError naming what is wrong: an unknown
// name, a range that runs backwards or beyond `longest`, a file that cannot
// be read or has a malformed line, a weight of zero or beyond
// kLargestMixWeight, weights that add up beyond what a draw can pick from,
// a length beyond
// `longest`, an offset beyond 15.
Mix ParseMix(std::string_view name, std::size_t longest);

// The mean length of the mix's texts, by weight.
double MeanLength(const Mix& mix);

// The longest text of the mix.
std::size_t LongestLength(const Mix& mix);

// One text drawn from a mix.
struct DrawnText {
  std::size_t length;
  std::size_t offset;  // its start modulo 16
};

// Draws texts from a mix with a generator of its own, seeded the same way in
// every sweep, so that every run measures the same texts. The draws depend
// only on the standard's exact Mersenne Twister, not on a library's
// distributions.
class MixSampler {
 public:
  explicit MixSampler(const Mix& mix);
  DrawnText Draw();

 private:
  const Mix& mix_;
  uint64_t total_weight_;
  std::mt19937_64 generator_;
};
