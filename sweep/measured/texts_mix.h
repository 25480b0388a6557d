// A workload from a user's own texts: the lengths of the lines (or
// NUL-separated texts) of a file or of standard input, counted as they
// stream past, and the mix they make. No text is kept: only how many came
// of each length, so memory grows with the longest text, never with the
// input, and nothing of a text but its length ever leaves this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/measured/mix.h"

// What ends a text: a line feed (a carriage return before it is part of
// the ending, not of the text), or a NUL byte.
enum class TextEnd { Line, Nul };

// How many texts came of one length.
struct LengthCount {
  std::size_t length;
  uint64_t count;
};

// Counts the lengths of the texts of an input handed over in blocks of any
// size: a text, or a carriage return and line feed, may run from one block
// into the next. Lengths are in bytes, whatever the bytes are.
class TextLengthCounter {
 public:
  explicit TextLengthCounter(TextEnd end);

  // Counts the texts of the input's next bytes. With TextEnd::Line, stops
  // at a NUL byte, at which every routine would stop counting: returns
  // false and counts nothing more; NulLine() says where it was.
  bool Take(std::string_view bytes);
  // The input has ended: a last text without an ending counts.
  void Finish();

  uint64_t Texts() const { return texts_; }  // the texts ended so far, of every length
  uint64_t Bytes() const { return bytes_; }  // the bytes taken so far, endings included
  uint64_t NulLine() const { return nul_line_; }  // from 1; 0 while no NUL byte was met
  uint64_t Longest() const { return longest_; }
  double MeanLength() const;
  // How many texts are longer than `length` bytes.
  uint64_t LongerThan(uint64_t length) const;
  // Every length up to kLongestLength that came, ascending, with how many
  // texts had it; the longer ones are counted by LongerThan alone.
  std::vector<LengthCount> Lengths() const;

 private:
  void EndText(uint64_t length);

  TextEnd end_;
  std::vector<uint64_t> counts_;  // by length, as far as the longest text up to kLongestLength
  uint64_t texts_ = 0;
  uint64_t bytes_ = 0;
  uint64_t text_bytes_ = 0;  // of the texts, their endings left out
  uint64_t nul_line_ = 0;
  uint64_t longest_ = 0;
  uint64_t beyond_longest_ = 0;  // texts longer than kLongestLength
  uint64_t current_ = 0;         // the bytes of the text being read, so far
  bool after_return_ = false;    // the last byte taken was a carriage return
};

// The mix of texts of these lengths (ascending, each count above zero):
// each length weighted by how often it came, every text at any start
// offset 0-15 alike, as a mix file's line without an offset. A weight is
// whole millionths of a mix file's (ParseMix): a text is a millionth, or
// as many fewer powers of ten as keep the weights within what a mix file
// holds (kLargestMixWeight a length, kLargestTotalWeight in all), so that
// MixFileText writes the very same weights. Throws UsageError when even a
// text a weight cannot keep them there.
Mix MixOfLengths(std::string name, std::span<const LengthCount> lengths);

// A mix whose every entry starts at any offset alike, as a mix file: each
// of `comments` a comment line, then "LENGTH WEIGHT" a line, the weight
// written exactly, so that ParseMix reads back the very same weights.
std::string MixFileText(const Mix& mix, std::span<const std::string> comments);

// Where a workload of texts came from, as a sweep's results tell it.
struct TextsSource {
  std::string mix;     // the mix's name: "texts:" and the file's base name, or "texts:stdin"
  std::string path;    // the file's name as given; "-" for standard input
  TextEnd end;
  uint64_t texts;
  double mean_length;
  uint64_t longest;
};

struct TextsMix {
  Mix mix;
  TextsSource source;
};

// The name of the mix of the texts of `path`: "texts:" and its base name,
// or "texts:stdin" for "-", standard input.
std::string TextsMixName(const std::string& path);

// Reads the texts of `path` (`flag`'s value, "--texts" or "--texts0";
// "-": standard input, in binary) to their end, one block at a time,
// calling `progress` after each with the bytes and texts read so far, and
// returns their mix (MixOfLengths). Throws UsageError, in one line that
// names the flag and the file, when there is no text, when a line holds a
// NUL byte (its number, and --texts0 to give instead), when some texts are
// longer than kLongestLength or than `footprint` bytes hold in a workload
// (how many, the longest, and what to give instead), when the path is a
// folder or cannot be read, or when standard input is a terminal.
TextsMix ReadTextsMix(std::string_view flag, const std::string& path, TextEnd end,
                      std::size_t footprint,
                      const std::function<void(uint64_t bytes, uint64_t texts)>& progress);
