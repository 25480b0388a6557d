/*
 * Turns a mix's name into weighted text lengths, each with weights for its start offsets, and
 * draws texts in proportion to them. ParseMix chooses between a built-in table, a range with equal
 * weights and a file, and all three end in whole-number weights, so that drawing is integer
 * arithmetic. A MixSampler sums the entries' weights once, and each draw then picks an entry first
 * and its offset second; another order would change which texts a sweep measures. The sampler
 * refers to its mix, which must outlive it unchanged.
 */
#include "sweep/measured/mix.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sweep/basics/number_text.h"
#include "sweep/basics/seeded_draws.h"
#include "sweep/basics/usage_error.h"
#include "sweep/measured/texts.h"

namespace {

// Lengths of strlen's calls in SPEC CPU2017, as calls per 65,536.
constexpr std::pair<std::size_t, uint64_t> kSpec2017Lengths[] = {
    {0, 79},   {1, 388},   {2, 646},    {3, 204},   {4, 390},    {5, 233},   {6, 6348}, {7, 814},
    {8, 471},  {9, 483},   {10, 1335},  {11, 2115}, {12, 22671}, {13, 9555}, {14, 79},  {15, 69},
    {16, 418}, {17, 6095}, {18, 12834}, {19, 21},   {20, 13},    {21, 14},   {22, 35},  {23, 7},
    {24, 9},   {25, 17},   {26, 36},    {27, 6},    {28, 15},    {29, 9},    {30, 9},   {31, 24},
    {32, 24},  {33, 14},   {34, 7},     {35, 1},    {36, 2},     {37, 1},    {38, 1},   {39, 1},
    {40, 2},   {41, 2},    {42, 4},     {43, 2},    {44, 5},     {45, 3},    {46, 1},   {47, 3},
    {48, 1},   {50, 1},    {51, 1},     {52, 1},    {56, 1},     {58, 2},    {60, 1},   {64, 1},
    {68, 1},   {72, 1},    {76, 1},     {78, 2},    {80, 1},     {84, 1},    {86, 1},   {98, 1},
    {102, 1},  {107, 1},   {128, 1},
};
// And their start offsets modulo 16, as calls per 1,024.
constexpr std::pair<std::size_t, uint64_t> kSpec2017Offsets[] = {
    {0, 526}, {8, 470}, {1, 19}, {2, 6}, {4, 3}};

// Offset weights count only against each other within one entry: sixteen ones give each offset a
// chance of 1 in 16, whatever the entry's own weight.
OffsetWeights AnyOffset() { return OffsetWeights(kOffsetCount, 1); }

OffsetWeights OneOffset(std::size_t offset) {
  OffsetWeights weights(kOffsetCount, 0);
  // The index is not checked here; FromFile makes sure it is below kOffsetCount before it calls.
  weights[offset] = 1;
  return weights;
}

Mix Spec2017() {
  OffsetWeights offsets(kOffsetCount, 0);
  // Offsets the table does not name keep weight zero and are never drawn. Every length gets the
  // same offset weights, so the two are drawn independently.
  for (const auto& [offset, weight] : kSpec2017Offsets) offsets[offset] = weight;
  Mix mix{"spec2017", {}};
  for (const auto& [length, weight] : kSpec2017Lengths) {
    mix.entries.push_back({length, weight, offsets});
  }
  return mix;
}

// A whole number that is all of `text`, or nothing.
bool ReadNumber(std::string_view text, std::size_t& number) {
  // from_chars accepts no leading blank or sign for an unsigned number and reports overflow;
  // comparing the stop with the end turns down leftovers, as in "12x". On failure `number` may
  // already hold the digits read.
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return !text.empty() && error == std::errc{} && stop == end;
}

Mix Uniform(std::string_view name, std::string_view range, std::size_t longest) {
  // The first dash splits the range: "1-64" gives 1 and 64, while "1-2-3" fails because "2-3" is
  // not a number, and "-5" because its left part is empty.
  const std::size_t dash = range.find('-');
  std::size_t first = 0;
  std::size_t last = 0;
  if (dash == std::string_view::npos || !ReadNumber(range.substr(0, dash), first) ||
      !ReadNumber(range.substr(dash + 1), last)) {
    throw UsageError("malformed mix '" + std::string(name) +
                     "': expected uniform:A-B, e.g. uniform:1-64");
  }
  if (last < first) {
    throw UsageError("mix '" + std::string(name) + "': the range runs backwards");
  }
  // This also bounds the loop below, which makes one entry per length; `first` needs no test of
  // its own, being no larger than `last`.
  if (last > longest) {
    throw UsageError("mix '" + std::string(name) + "': length " + std::to_string(last) +
                     " is beyond the largest supported, " + std::to_string(longest));
  }
  Mix mix{std::string(name), {}};
  for (std::size_t length = first; length <= last; ++length) {
    mix.entries.push_back({length, 1, AnyOffset()});
  }
  return mix;
}

Mix FromFile(const std::string& path, std::size_t longest) {
  std::ifstream file(path);
  if (!file) {
    throw UsageError("unknown mix '" + path +
                     "': neither spec2017, uniform:A-B nor a file that can be read (" +
                     std::strerror(errno) + ")");
  }
  const std::size_t slash = path.find_last_of("/\\");
  Mix mix{slash == std::string::npos ? path : path.substr(slash + 1), {}};
  std::string line;
  uint64_t total_weight = 0;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string where = "mix file '" + path + "', line " + std::to_string(number) + ": ";
    // Without a '#', find returns npos and the whole line stays. Lines left blank are skipped but
    // still numbered, so messages give the file's own line numbers.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;) fields.push_back(field);
    if (fields.empty()) continue;
    std::size_t length = 0;
    double weight = 0;
    std::size_t offset = 0;
    char* weight_end = nullptr;
    if (fields.size() < 2 || fields.size() > 3 || !ReadNumber(fields[0], length)) {
      throw UsageError(where + "expected 'LENGTH WEIGHT [OFFSET]'");
    }
    weight = std::strtod(fields[1].c_str(), &weight_end);
    // strtod also reads "inf" and "nan", and turns a number too large into infinity. A NaN would
    // pass both range checks below, since its comparisons are false.
    if (*weight_end != '\0' || !std::isfinite(weight)) {
      throw UsageError(where + "the weight '" + fields[1] + "' is not a number");
    }
    if (weight <= 0) throw UsageError(where + "a weight must be above zero");
    if (weight > kLargestMixWeight) {
      throw UsageError(where + "the weight '" + fields[1] + "' is beyond the largest supported, " +
                       NumberText(kLargestMixWeight));
    }
    if (length > longest) {
      throw UsageError(where + "length " + std::to_string(length) +
                       " is beyond the largest supported, " + std::to_string(longest));
    }
    // The bound also protects OneOffset, which writes at this index.
    if (fields.size() == 3 && (!ReadNumber(fields[2], offset) || offset >= kOffsetCount)) {
      throw UsageError(where + "the offset '" + fields[2] + "' is not one of 0 to 15");
    }
    // Weights are kept as whole numbers of millionths.
    const auto whole = static_cast<uint64_t>(std::llround(weight * 1e6));
    // A tiny weight can pass the check above and still round to nothing: 0.0000004 is 0.4
    // millionths, so 0, and its entry could never be drawn. A weight of 0.25 becomes 250,000.
    if (whole == 0) throw UsageError(where + "a weight must be above zero");
    // The total never exceeds the limit, so this subtraction cannot wrap below zero.
    if (whole > kLargestTotalWeight - total_weight) {
      throw UsageError(where + "the weights add up to more than the largest supported total, " +
                       NumberText(static_cast<double>(kLargestTotalWeight) / 1e6));
    }
    total_weight += whole;
    mix.entries.push_back({length, whole, fields.size() == 3 ? OneOffset(offset) : AnyOffset()});
  }
  // Draw takes the last entry as its starting choice, so a mix must have at least one.
  if (mix.entries.empty()) throw UsageError("mix file '" + path + "' names no length");
  return mix;
}

uint64_t TotalWeight(const OffsetWeights& weights) {
  uint64_t total = 0;
  for (const uint64_t weight : weights) total += weight;
  return total;
}

}  // namespace

Mix ParseMix(std::string_view name, std::size_t longest) {
  if (name == "spec2017") return Spec2017();
  constexpr std::string_view kUniform = "uniform:";
  // substr stops at the name's end, so shorter names need no length check. A file whose name looks
  // like a built-in mix can still be given with a path, such as "./spec2017".
  if (name.substr(0, kUniform.size()) == kUniform) {
    return Uniform(name, name.substr(kUniform.size()), longest);
  }
  if (name.empty()) throw UsageError("--mix needs a mix's name");
  return FromFile(std::string(name), longest);
}

double MeanLength(const Mix& mix) {
  double weighted = 0;
  double total = 0;
  for (const MixEntry& entry : mix.entries) {
    // Multiplied as doubles, because a long length times a large weight can exceed 64 bits.
    weighted += static_cast<double>(entry.length) * static_cast<double>(entry.weight);
    total += static_cast<double>(entry.weight);
  }
  return total == 0 ? 0 : weighted / total;
}

std::size_t LongestLength(const Mix& mix) {
  std::size_t longest = 0;
  for (const MixEntry& entry : mix.entries) longest = std::max(longest, entry.length);
  return longest;
}

// The seed is fixed: every sweep draws the same texts from the same mix.
MixSampler::MixSampler(const Mix& mix) : mix_(mix), total_weight_(0), generator_(kSweepSeed) {
  for (const MixEntry& entry : mix.entries) total_weight_ += entry.weight;
}

DrawnText MixSampler::Draw() {
  uint64_t pick = UniformBelow(generator_, total_weight_);
  // Subtracting each weight passed turns the pick into a position within the next entry: with
  // weights 3 and 5, picks 0 to 2 choose the first entry and 3 to 7 the second. The pick is below
  // the total, so the loop finds an entry itself.
  const MixEntry* chosen = &mix_.entries.back();
  for (const MixEntry& entry : mix_.entries) {
    if (pick < entry.weight) {
      chosen = &entry;
      break;
    }
    pick -= entry.weight;
  }
  // The walk over the offsets needs no bound check: the pick is below their sum, so it stops
  // within the list, and offsets of weight zero are stepped over. At least one weight must be
  // above zero.
  uint64_t offset_pick = UniformBelow(generator_, TotalWeight(chosen->offsets));
  std::size_t offset = 0;
  while (offset_pick >= chosen->offsets[offset]) offset_pick -= chosen->offsets[offset++];
  return {chosen->length, offset};
}
