/*
 * Reads texts from a file or standard input, counts how many have each length, and makes a mix
 * weighted by those counts. ReadTextsMix feeds blocks to a TextLengthCounter, which carries a text
 * cut by a block's edge over to the next block; Finish must follow the last block, or a final text
 * without a separator is lost. Only counts are kept, not characters, so memory does not grow with
 * the number of texts. MixFileText writes a mix as lines of length and weight, without offsets.
 */
#include "sweep/measured/texts_mix.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/machine.h"
#include "sweep/basics/usage_error.h"
#include "sweep/measured/texts.h"
#include "sweep/measured/workload.h"

namespace {

// The bytes read at a time: large enough that reading costs little more
// than the disk, small enough that a slow pipe's progress shows.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

// The most a mix file's weight is in millionths, the form mixes keep.
constexpr uint64_t kLargestWholeWeight = static_cast<uint64_t>(kLargestMixWeight) * 1000000;

// The bytes a workload's text takes beyond its characters: the most a
// start offset and the terminator with its zeros take.
std::size_t TextOverhead() { return LongestTextSpace(Mix{"", {{0, 1, {}}}}); }

// unique_ptr calls its deleter only for a non-null pointer, so a failed open does not reach
// fclose. Standard input is never put in one and stays open.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

TextLengthCounter::TextLengthCounter(TextEnd end) : end_(end) {}

bool TextLengthCounter::Take(std::string_view bytes) {
  bytes_ += bytes.size();
  const char separator = end_ == TextEnd::Line ? '\n' : '\0';
  const char* next = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  // A line's NUL byte ends the count: the texts before it are counted up
  // to its line.
  const char* const nul =
      end_ == TextEnd::Line ? static_cast<const char*>(std::memchr(next, '\0', bytes.size()))
                            : nullptr;
  // In line mode nothing from the NUL on is counted, and a false return tells the caller to feed
  // no more blocks.
  const char* const stop = nul != nullptr ? nul : end;
  while (next < stop) {
    const auto* const found =
        static_cast<const char*>(std::memchr(next, separator, static_cast<std::size_t>(stop - next)));
    if (found == nullptr) {
      // No separator is left, so these bytes begin a text that the next block continues.
      // `stop[-1]` is in the block, as `next` is below `stop`.
      current_ += static_cast<uint64_t>(stop - next);
      after_return_ = stop[-1] == '\r';
      break;
    }
    uint64_t length = current_ + static_cast<uint64_t>(found - next);
    // A carriage return before the line feed, in this block or at the end
    // of the one before, belongs to the ending.
    const bool returned = found > next ? found[-1] == '\r' : after_return_;
    // The carriage return has been counted, so the length is at least 1 here. With "ab\r" ending
    // one block and a line feed opening the next, 3 characters become 2.
    if (end_ == TextEnd::Line && returned) --length;
    EndText(length);
    current_ = 0;
    // Without this reset, an empty line straight after would be taken to have a carriage return
    // too, and its length of 0 would wrap.
    after_return_ = false;
    next = found + 1;
  }
  if (nul == nullptr) return true;
  // texts_ counts the lines already ended, so the line with the NUL is the next one; numbering
  // from 1 leaves 0 to mean none.
  nul_line_ = texts_ + 1;
  return false;
}

void TextLengthCounter::Finish() {
  // Input that ends with a separator adds no empty text: "a\nb\n" and "a\nb" both hold two. A
  // carriage return at the very end stays part of its text, as no line feed follows it.
  if (current_ > 0) EndText(current_);
  current_ = 0;
  after_return_ = false;
}

void TextLengthCounter::EndText(uint64_t length) {
  ++texts_;
  text_bytes_ += length;
  longest_ = std::max(longest_, length);
  // Such texts are tallied without their length, which keeps counts_ to at most kLongestLength + 1
  // entries however long a text is.
  if (length > kLongestLength) {
    ++beyond_longest_;
    return;
  }
  const auto index = static_cast<std::size_t>(length);
  if (index >= counts_.size()) counts_.resize(index + 1);
  ++counts_[index];
}

double TextLengthCounter::MeanLength() const {
  return texts_ == 0 ? 0 : static_cast<double>(text_bytes_) / static_cast<double>(texts_);
}

uint64_t TextLengthCounter::LongerThan(uint64_t length) const {
  // Texts beyond kLongestLength have no entry in counts_ and are all taken as longer, which is
  // exact for a `length` up to that limit.
  uint64_t longer = beyond_longest_;
  for (uint64_t i = length + 1; i < counts_.size(); ++i) longer += counts_[static_cast<std::size_t>(i)];
  return longer;
}

std::vector<LengthCount> TextLengthCounter::Lengths() const {
  std::vector<LengthCount> lengths;
  for (std::size_t length = 0; length < counts_.size(); ++length) {
    if (counts_[length] != 0) lengths.push_back({length, counts_[length]});
  }
  return lengths;
}

Mix MixOfLengths(std::string name, std::span<const LengthCount> lengths) {
  uint64_t most = 0;
  uint64_t total = 0;
  for (const LengthCount& entry : lengths) {
    most = std::max(most, entry.count);
    total += entry.count;
  }
  // A text's weight in millionths: a million, the weight 1 in a mix file,
  // unless that takes a weight beyond what a file holds.
  uint64_t unit = 1000000;
  // Dividing the limits avoids products that could overflow. Two billion texts of one length
  // exceed 1e15 / 1,000,000, so the unit drops to 100,000. All entries share the unit, which keeps
  // their proportions exact; it stops at 1, since another division would make it 0.
  while (most > kLargestWholeWeight / unit || total > kLargestTotalWeight / unit) {
    if (unit == 1) {
      throw UsageError("mix '" + name + "': " + std::to_string(total) +
                       " texts, more than a mix can weigh");
    }
    unit /= 10;
  }
  Mix mix{std::move(name), {}};
  for (const LengthCount& entry : lengths) {
    mix.entries.push_back({entry.length, entry.count * unit, OffsetWeights(kOffsetCount, 1)});
  }
  return mix;
}

std::string MixFileText(const Mix& mix, std::span<const std::string> comments) {
  std::string text;
  for (const std::string& comment : comments) text += "# " + comment + "\n";
  for (const MixEntry& entry : mix.entries) {
    // Whole millionths, written as the decimal they are.
    text += std::to_string(entry.length) + " " + std::to_string(entry.weight / 1000000);
    // A weight of 1,250,000 gives "1" and then ".250000", trimmed to "1.25". Padding to six digits
    // keeps leading zeros: 5 millionths are ".000005".
    if (const uint64_t millionths = entry.weight % 1000000; millionths != 0) {
      char fraction[8];
      std::snprintf(fraction, sizeof fraction, ".%06u", static_cast<unsigned>(millionths));
      // The fraction is not zero, so the trimming stops at a digit before it reaches the point.
      std::string_view digits = fraction;
      while (digits.back() == '0') digits.remove_suffix(1);
      text += digits;
    }
    text += "\n";
  }
  return text;
}

std::string TextsMixName(const std::string& path) {
  if (path == "-") return "texts:stdin";
  const std::size_t slash = path.find_last_of("/\\");
  return "texts:" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

TextsMix ReadTextsMix(std::string_view flag, const std::string& path, TextEnd end,
                      std::size_t footprint,
                      const std::function<void(uint64_t bytes, uint64_t texts)>& progress) {
  const bool standard_input = path == "-";
  const std::string what =
      std::string(flag) + (standard_input ? " - (standard input)" : " '" + path + "'");
  std::unique_ptr<std::FILE, FileCloser> opened;
  std::FILE* file = stdin;
  if (standard_input) {
    if (StandardInputIsTerminal()) {
      throw UsageError(what + " is a terminal: pipe the texts in, as in 'find . -print0 | "
                              "strlen_sweep --texts0 - ...'");
    }
    // Text mode on Windows would drop carriage returns before line feeds and end at a Ctrl-Z byte,
    // which would falsify the counts.
    UseBinaryStandardInput();
  } else {
    const ResolvedPath resolved = ResolvePath(path);
    if (!resolved.error.empty()) throw UsageError(what + " cannot be read: " + resolved.error);
    if (resolved.kind == PathKind::Folder) {
      throw UsageError(what + " is a folder, not a file of texts");
    }
    opened.reset(OpenFileForReading(path));
    if (!opened) throw UsageError(what + " cannot be read: " + std::strerror(errno));
    file = opened.get();
  }

  TextLengthCounter counter(end);
  std::vector<char> block(kBlockSize);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file);
    // Counted before the short read is examined, because fread can deliver bytes together with the
    // end of the file or an error.
    if (got > 0 && !counter.Take({block.data(), got})) break;
    if (progress) progress(counter.Bytes(), counter.Texts());
    if (got < block.size()) {
      if (std::ferror(file) != 0) {
        throw UsageError(what + " cannot be read: " + std::strerror(errno));
      }
      break;
    }
  }
  // Comes before the totals are used, since after a NUL they cover only part of the input.
  if (counter.NulLine() != 0) {
    throw UsageError(what + ", line " + std::to_string(counter.NulLine()) +
                     ": a NUL byte, at which the routines would stop counting; give texts "
                     "separated by NUL bytes with --texts0");
  }
  counter.Finish();
  if (counter.Texts() == 0) throw UsageError(what + " holds no text");

  // No text is left out: a workload measures all of them, or none.
  if (const uint64_t beyond = counter.LongerThan(kLongestLength); beyond != 0) {
    throw UsageError(what + ": " + std::to_string(beyond) +
                     (beyond == 1 ? " text is" : " texts are") + " longer than the sweep's longest, " +
                     std::to_string(kLongestLength) + " bytes (the longest: " +
                     std::to_string(counter.Longest()) + " bytes): give the texts without them");
  }
  const std::size_t overhead = TextOverhead();
  // Unsigned subtraction would wrap for a footprint below the overhead and let every text pass, so
  // that case counts all texts as unfit. The check above has ruled out texts beyond
  // kLongestLength, so LongerThan is exact for larger footprints too.
  const uint64_t unfit = footprint < overhead ? counter.Texts()
                                              : counter.LongerThan(footprint - overhead);
  if (unfit != 0) {
    // Adding 1023 rounds up to whole KiB: 1,100 bytes need 2K.
    const uint64_t needed = (counter.Longest() + overhead + 1023) / 1024;
    throw UsageError(what + ": " + std::to_string(unfit) +
                     (unfit == 1 ? " text is" : " texts are") + " longer than footprint " +
                     std::to_string(footprint) + " holds (the longest: " +
                     std::to_string(counter.Longest()) + " bytes): give --footprint " +
                     std::to_string(needed) + "K or more");
  }

  TextsSource source{TextsMixName(path),
                     path,
                     end,
                     counter.Texts(),
                     counter.MeanLength(),
                     counter.Longest()};
  const std::vector<LengthCount> lengths = counter.Lengths();
  Mix mix = MixOfLengths(source.mix, lengths);
  return {std::move(mix), std::move(source)};
}
