// Workloads of a user's own texts: the lengths each kind of file gives,
// whatever blocks it arrives in, the files refused, and the mix saved and
// read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "sweep/basics/usage_error.h"
#include "sweep/command_line.h"
#include "sweep/files/formats.h"
#include "sweep/files/texts_input.h"
#include "sweep/measured/mix.h"
#include "sweep/measured/texts.h"
#include "sweep/measured/texts_mix.h"
#include "sweep/telling/table.h"
#include "sweep/telling/texts_source.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;
using Lengths = std::map<std::size_t, uint64_t>;

// Puts a program name in front, because a command line parser expects its real arguments to start
// at index 1. The vector is taken by value, so the caller's list stays as it was, but the pointers
// in it are borrowed and their strings must outlive the call. Help text goes to a local stream and
// is dropped. Tests that call .value() on the result fail by exception if no options come back.
std::optional<SweepOptions> Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "strlen_sweep");
  std::ostringstream help;
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), SweepRoutines(),
                          help);
}

// The lengths of a mix and how many texts had each: a text weighs a
// millionth when there are few.
Lengths LengthsOf(const Mix& mix) {
  // Undoes the scaling of a small mix: two texts of length 3 weigh 2000000, which gives back 2. It
  // fits only mixes small enough to have that weight per text, and a length listed twice would
  // keep just its last weight.
  Lengths lengths;
  for (const MixEntry& entry : mix.entries) lengths[entry.length] = entry.weight / 1000000;
  return lengths;
}

// Puts the counter's result in the same map form as the expected lengths, so the comparison does
// not depend on the order in which the counter reports them. Call it after Finish, or a last text
// without an ending may be missing.
Lengths Counted(const TextLengthCounter& counter) {
  Lengths lengths;
  for (const LengthCount& entry : counter.Lengths()) lengths[entry.length] = entry.count;
  return lengths;
}

// The bytes are a std::string rather than a C string, since several cases hold NUL bytes. The map
// gives, for each length, how many texts should have it.
struct TextsCase {
  const char* what;
  std::string bytes;
  TextEnd end;
  Lengths lengths;
};

// An ending closes a text and does not open another, so "abc\ndefg\nxyz\n" is three texts with no
// empty fourth. Only one carriage return directly before a line feed belongs to the ending:
// "a\r\r\n" has length 2. With NUL separation, line endings are plain content, so "a\r\nb" has
// length 4. Strings with NUL bytes carry an explicit size, because construction from a bare
// literal would stop at the first NUL.
const TextsCase kTextsCases[] = {
    {"lines", "abc\ndefg\nxyz\n", TextEnd::Line, {{3, 2}, {4, 1}}},
    {"CR LF endings", "ab\r\ncd\r\n\r\n", TextEnd::Line, {{0, 1}, {2, 2}}},
    {"a last line without an ending", "ab\ncde", TextEnd::Line, {{2, 1}, {3, 1}}},
    {"empty lines", "\n\nab\n\n", TextEnd::Line, {{0, 3}, {2, 1}}},
    {"a carriage return that ends no line", "a\rb\nab\r", TextEnd::Line, {{3, 2}}},
    {"a carriage return before CR LF", "a\r\r\n", TextEnd::Line, {{2, 1}}},
    {"bytes of any value", "\xff\xfe\x80\n\x1a\x1a\x1a\x1a\n\x7f", TextEnd::Line,
     {{1, 1}, {3, 1}, {4, 1}}},
    {"NUL-separated texts", std::string("ab\0cde\0", 7), TextEnd::Nul, {{2, 1}, {3, 1}}},
    {"a last text without a NUL", std::string("ab\0cde", 6), TextEnd::Nul, {{2, 1}, {3, 1}}},
    {"empty NUL-separated texts", std::string("\0\0x\0", 4), TextEnd::Nul, {{0, 2}, {1, 1}}},
    {"line endings inside NUL-separated texts", std::string("a\r\nb\0two\nlines\0", 15),
     TextEnd::Nul, {{4, 1}, {9, 1}}},
};

TEST(SweepTexts, DerivesFromEachKindOfFileTheMixOfItsLengths) {
  for (const TextsCase& texts : kTextsCases) {
    const ScratchFile file("texts.txt", texts.bytes);
    const char* flag = texts.end == TextEnd::Line ? "--texts" : "--texts0";
    const SweepOptions options = Parse({flag, file.Path().c_str()}).value();
    // Stops the test here if there is no mix, since front() on an empty vector is undefined.
    ASSERT_EQ(options.mixes.size(), 1u) << texts.what;
    const Mix& mix = options.mixes.front();
    EXPECT_EQ(LengthsOf(mix), texts.lengths) << texts.what;
    // Every text at any start offset alike, as a mix line without one.
    for (const MixEntry& entry : mix.entries) {
      EXPECT_EQ(entry.offsets, OffsetWeights(kOffsetCount, 1)) << texts.what;
    }
    // The mix is named after the base name alone. Both kinds of slash are looked for, so the check
    // also holds for Windows paths; with no slash at all, npos + 1 wraps to 0 and the whole path
    // is taken.
    EXPECT_EQ(mix.name, "texts:" + file.Path().substr(file.Path().find_last_of("/\\") + 1));
    ASSERT_EQ(options.texts.size(), 1u);
    uint64_t count = 0;
    for (const auto& [length, texts_of_length] : texts.lengths) count += texts_of_length;
    EXPECT_EQ(options.texts.front().texts, count) << texts.what;
    // The map is ordered by length, so its last key is the longest text. Every case has at least
    // one text, which rbegin needs.
    EXPECT_EQ(options.texts.front().longest, texts.lengths.rbegin()->first) << texts.what;
    // The two means may be summed from differently scaled numbers, so a rounding difference in the
    // last digits is allowed.
    EXPECT_NEAR(options.texts.front().mean_length, MeanLength(mix), 1e-12) << texts.what;
  }
}

TEST(SweepTexts, CountsAlikeWhereverTheInputIsCutIntoBlocks) {
  for (const TextsCase& texts : kTextsCases) {
    // Whole, then cut in two at every place, then a byte at a time.
    TextLengthCounter whole(texts.end);
    whole.Take(texts.bytes);
    whole.Finish();
    ASSERT_EQ(Counted(whole), texts.lengths) << texts.what;
    // Both ends are included, so an empty first block and an empty second block are tried too. The
    // hardest cut falls between a carriage return and its line feed: "ab\r" followed by "\n" must
    // still give 2, so the counter has to carry the undecided carriage return over to the next
    // block.
    for (std::size_t cut = 0; cut <= texts.bytes.size(); ++cut) {
      TextLengthCounter counter(texts.end);
      counter.Take(std::string_view(texts.bytes).substr(0, cut));
      counter.Take(std::string_view(texts.bytes).substr(cut));
      // Only at the end of input is it known that a trailing carriage return ends no line, and
      // that a last text without an ending is complete: "ab\r" then counts as 3.
      counter.Finish();
      EXPECT_EQ(Counted(counter), texts.lengths) << texts.what << ", cut at " << cut;
    }
    TextLengthCounter bytewise(texts.end);
    // Each view points at a loop variable that is gone after the iteration, so the counter must
    // take in what it needs during the call and keep no view.
    for (const char byte : texts.bytes) bytewise.Take(std::string_view(&byte, 1));
    bytewise.Finish();
    EXPECT_EQ(Counted(bytewise), texts.lengths) << texts.what << ", a byte at a time";
    // Endings count as bytes read, though they belong to no text's length.
    EXPECT_EQ(bytewise.Bytes(), texts.bytes.size());
  }
}

TEST(SweepTexts, RefusesEveryFileItCannotMeasureInOneLine) {
  // The first flag takes the file and the others follow the path. The complaint is a fragment of
  // the expected message.
  struct Bad {
    std::string bytes;
    std::vector<const char*> flags;
    const char* complaint;
  };
  // Longer than a 4096-byte footprint but within 5K, which is 5120 bytes, hence the footprint
  // suggested in the message.
  const std::string too_long_for_4k(5000, 'x');
  const std::string too_long(kLongestLength + 1, 'y');
  // In the footprint case 64K would do, but the smaller 4K decides, and both long texts are
  // counted. In the last case only the text of 1048577 bytes is over the limit: the one of 5000
  // bytes fits in 4M and must not be counted with it.
  const Bad cases[] = {
      {"", {"--texts"}, "holds no text"},
      {"", {"--texts0"}, "holds no text"},
      {std::string("one\ntwo\nth\0ree\nfour\n", 20), {"--texts"},
       ", line 3: a NUL byte, at which the routines would stop counting; give texts separated "
       "by NUL bytes with --texts0"},
      {std::string("\0", 1), {"--texts"}, ", line 1: a NUL byte"},
      {"short\n" + too_long_for_4k + "\n" + too_long_for_4k + "\n",
       {"--texts", "--footprint", "4K,64K"},
       ": 2 texts are longer than footprint 4096 holds (the longest: 5000 bytes): give "
       "--footprint 5K or more"},
      {"short\n" + too_long + "\n" + too_long_for_4k, {"--texts", "--footprint", "4M"},
       ": 1 text is longer than the sweep's longest, 1048576 bytes (the longest: 1048577 "
       "bytes): give the texts without them"},
  };
  for (const Bad& bad : cases) {
    const ScratchFile file("bad_texts.txt", bad.bytes);
    std::vector<const char*> arguments = {bad.flags.front(), file.Path().c_str()};
    arguments.insert(arguments.end(), bad.flags.begin() + 1, bad.flags.end());
    try {
      Parse(arguments);
      ADD_FAILURE() << "accepted " << bad.complaint;
    } catch (const UsageError& error) {
      const std::string message = error.what();
      // Position 0 means that the message opens with the flag and the file, so a user who gave
      // several files can tell which one is refused.
      EXPECT_EQ(message.find(std::string(bad.flags.front()) + " '" + file.Path() + "'"), 0u)
          << message;
      EXPECT_NE(message.find(bad.complaint), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(SweepTexts, RefusesTextsThatCannotBeReadAndSavedMixesThatWouldReplaceAnother) {
  const ScratchFile texts("some_texts.txt", "a\nbb\n");
  const ScratchFile other("other_texts.txt", "ccc\n");
  // The same base name in another folder: a mix of the same name.
  const std::string same_name = texts.Path().substr(0, texts.Path().find_last_of("/\\") + 1) +
                                "no_such_folder/" +
                                texts.Path().substr(texts.Path().find_last_of("/\\") + 1);
  const std::string missing = ScratchPath("no_such_texts.txt");
  const std::string folder = ::testing::TempDir();
  const std::string saved = ScratchPath("saved.mix");
  struct Bad {
    std::vector<const char*> arguments;
    std::string complaint;
  };
  // The path in the missing folder could not be opened, yet the complaint expected is about the
  // name, so a clash of names has to be found before the file is read. The pointers in the cases
  // borrow from the strings above, which must stay alive through the loop.
  const Bad cases[] = {
      {{"--texts", missing.c_str()}, "--texts '" + missing + "' cannot be read: "},
      {{"--texts0", folder.c_str()}, "--texts0 '" + folder + "' is a folder, not a file of texts"},
      {{"--texts", "-", "--texts0", "-"},
       "--texts0 -: standard input is read once: give it to one --texts or --texts0"},
      {{"--save-mix", saved.c_str()}, "--save-mix writes the mix of --texts or --texts0"},
      {{"--texts", texts.Path().c_str(), "--texts0", same_name.c_str()},
       "--texts0 '" + same_name + "': a second mix named 'texts:"},
      {{"--texts", texts.Path().c_str(), "--texts", other.Path().c_str(), "--save-mix",
        saved.c_str()},
       "1 --save-mix for 2 files of texts"},
      {{"--texts", texts.Path().c_str(), "--save-mix", texts.Path().c_str()},
       "--save-mix '" + texts.Path() + "' would replace the texts of --texts"},
      {{"--texts", texts.Path().c_str(), "--save-mix", saved.c_str(), "--output", saved.c_str()},
       "is where --output writes the results"},
      {{"--texts", texts.Path().c_str(), "--lengths", "5"},
       "--lengths and --offsets lay out the grid; --texts measures workloads instead"},
  };
  for (const Bad& bad : cases) {
    try {
      Parse(bad.arguments);
      ADD_FAILURE() << "accepted " << bad.complaint;
    } catch (const UsageError& error) {
      // Looked for anywhere in the message, because some of these complaints concern a combination
      // of flags and are given here without their beginning.
      EXPECT_NE(std::string(error.what()).find(bad.complaint), std::string::npos) << error.what();
    }
  }
}

TEST(SweepTexts, StandsBesideMixesAndForksReadNoneOfItsFiles) {
  const ScratchFile lines("lines.txt", "ab\ncd\n");
  const ScratchFile nul_separated("separated.txt", std::string("abc\0", 4));
  const SweepOptions options =
      Parse({"--texts0", nul_separated.Path().c_str(), "--mix", "uniform:1-3", "--texts",
             lines.Path().c_str()})
          .value();
  ASSERT_EQ(options.mixes.size(), 3u);
  EXPECT_EQ(options.mixes[0].name, "uniform:1-3");
  // The files of texts in the order given, after the mixes named.
  EXPECT_EQ(LengthsOf(options.mixes[1]), (Lengths{{3, 1}}));
  EXPECT_EQ(LengthsOf(options.mixes[2]), (Lengths{{2, 2}}));
  // Only the mixes derived from texts have an entry here, so texts[0] belongs to mixes[1] and
  // texts[1] to mixes[2].
  ASSERT_EQ(options.texts.size(), 2u);
  EXPECT_EQ(options.texts[0].end, TextEnd::Nul);
  EXPECT_EQ(options.texts[1].path, lines.Path());
  // A fork is given its parent's mixes: it only counts the files, even
  // ones gone by now.
  const SweepOptions fork = Parse({"--texts", "no/such/file", "--mix", "spec2017", "--texts0",
                                   "-", "--fork", "1/2/1.0/1"})
                                .value();
  EXPECT_TRUE(fork.mixes.empty());
  // Two files of texts and one named mix. The path that does not exist and the standard input flag
  // would each cause trouble if the fork tried to read them.
  EXPECT_EQ(fork.fork_mixes, 3u);
}

TEST(SweepTexts, ASavedMixReadsBackAsTheSameWorkload) {
  // Few texts weigh a millionth each, written as whole counts; so many of
  // one length that a file's weight could not hold them weigh less, and
  // their file's weights carry a decimal fraction.
  const std::vector<std::vector<LengthCount>> histograms = {
      {{0, 3}, {7, 1}, {1048576, 2}},
      {{1, 1}, {2, 2000000001}, {5, 123456789012}},
  };
  for (const std::vector<LengthCount>& lengths : histograms) {
    const Mix derived = MixOfLengths("texts:words", lengths);
    const std::vector<std::string> comments = {"derived from words"};
    const MixFile file(MixFileText(derived, comments));
    const Mix read = ParseMix(file.Path(), kLongestLength);
    ASSERT_EQ(read.entries.size(), derived.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
      EXPECT_EQ(read.entries[i].length, derived.entries[i].length);
      // Compared exactly, so a weight must be written with enough digits to parse back to the same
      // value.
      EXPECT_EQ(read.entries[i].weight, derived.entries[i].weight) << read.entries[i].length;
      EXPECT_EQ(read.entries[i].offsets, derived.entries[i].offsets);
      // Each length's weight stays in proportion to its count.
      EXPECT_EQ(derived.entries[i].weight / lengths[i].count,
                derived.entries[0].weight / lengths[0].count);
    }
  }
  // A derived mix of a real file, through the command line, saved whole.
  const ScratchFile texts("words.txt", "one\r\ntwo\r\nthree\r\n\r\n");
  const std::string saved = ScratchPath("words.mix");
  const SweepOptions options =
      Parse({"--texts", texts.Path().c_str(), "--save-mix", saved.c_str()}).value();
  // Saving is a step of its own after parsing, and takes the mixes, their sources and the paths
  // together.
  SaveDerivedMixes(options.mixes, options.texts, options.save_mix_paths);
  const Mix read = ParseMix(saved, kLongestLength);
  // The path is a plain string with no owner to clean it up, so the file is removed by hand once
  // it has been read.
  std::remove(saved.c_str());
  EXPECT_EQ(LengthsOf(read), (Lengths{{0, 1}, {3, 2}, {5, 1}}));
  ASSERT_EQ(read.entries.size(), options.mixes.front().entries.size());
  for (std::size_t i = 0; i < read.entries.size(); ++i) {
    EXPECT_EQ(read.entries[i].weight, options.mixes.front().entries[i].weight);
  }
}

TEST(SweepTexts, ResultsNameEachSourceInOneLineAndNoText) {
  // The line break in the file name is deliberate: a name may hold one, and the printed line must
  // still be a single line.
  const TextsSource source{"texts:odd", "odd\nname.txt", TextEnd::Line, 12, 4.5, 9};
  SweepContext context{};
  context.forks = {ForkRun{}};
  context.calibration = {0.5, true, 2.0};
  context.texts = {source};
  context.details = true;
  const std::string line = TextsSourceLine(source);
  // The line break shows as '?', and the mean of 4.5 is printed with two decimals.
  EXPECT_EQ(line,
            "texts:odd: the lines of 'odd?name.txt', 12 texts, 4.50 bytes on average, the "
            "longest 9 bytes");
  EXPECT_NE(FormatTable(context, {}).find(line + "; each text at any start offset 0-15 alike\n"),
            std::string::npos);
  const nlohmann::json json = nlohmann::json::parse(FormatJson(context, {}));
  // Both sides are compared as parsed values, so spacing and key order do not matter. In the raw
  // string \n is a JSON escape, which parses to a real line break: unlike the table, the JSON
  // keeps the file name exactly.
  EXPECT_EQ(json["context"]["texts"],
            nlohmann::json::parse(R"([{"mix": "texts:odd", "file": "odd\nname.txt",
                "separated_by": "lines", "texts": 12, "mean_length": 4.5, "longest_length": 9,
                "start_offsets": "any of 0-15 alike"}])"));
}

#ifndef _WIN32
TEST(SweepTexts, ReadsAFileBeyondWhatA32BitOffsetReaches) {
  // A sparse file of 5 GiB of zeros: read, not refused as too large to
  // open, its first line's NUL byte found.
  const ScratchFile file("huge_texts.txt", "");
  // Extends the empty file without writing its bytes. The cast comes before the shift because 5 <<
  // 30 is 5368709120, too large for a 32-bit int and also beyond an unsigned 32-bit offset.
  ASSERT_EQ(truncate64(file.Path().c_str(), off64_t{5} << 30), 0);
  try {
    ReadTextsMix("--texts", file.Path(), TextEnd::Line, 16384, {});
    ADD_FAILURE() << "accepted a line of NUL bytes";
  } catch (const UsageError& error) {
    EXPECT_NE(std::string(error.what()).find(", line 1: a NUL byte"), std::string::npos)
        << error.what();
  }
}
#endif

}  // namespace
