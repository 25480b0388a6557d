#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "routines/routines.h"
#include "sweep/command_line.h"
#include "sweep/judging/judgement.h"
#include "sweep/judging/statistics.h"
#include "sweep/judging/verdict.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/routine_table.h"
#include "sweep/measured/text_area.h"
#include "sweep/measured/workload.h"
#include "sweep/measuring/passes.h"
#include "sweep/measuring/walk_timer.h"
#include "sweep/telling/cell_result.h"
#include "sweep/telling/comparison.h"
#include "sweep/telling/formats.h"
#include "sweep/telling/results_file.h"
#include "sweep/telling/summary.h"

namespace {

// ---- Command line -----------------------------------------------------------

// Every length to 64, four steps per doubling to 4096, and the report's 191.
const std::vector<std::size_t> kDefaultLengths = [] {
  // 65 elements hold 0 to 64 inclusive. With the 25 longer lengths below, the list has 90 entries
  // in ascending order, which matters because the tests compare it element by element with what
  // the program produces.
  std::vector<std::size_t> lengths(65);
  std::iota(lengths.begin(), lengths.end(), std::size_t{0});
  for (const std::size_t length :
       {80u,  96u,  112u, 128u,  160u,  191u,  192u,  224u,  256u,  320u,  384u,  448u, 512u,
        640u, 768u, 896u, 1024u, 1280u, 1536u, 1792u, 2048u, 2560u, 3072u, 3584u, 4096u}) {
    lengths.push_back(length);
  }
  return lengths;
}();

// A file name in the temporary folder that no other test run, in this
// build tree or another, picks at the same time.
std::string ScratchPath(const std::string& stem) {
  // Two 32-bit draws printed as eight hex digits each give a dot and 16 digits, 18 bytes with the
  // terminator, so the 32-byte buffer has room to spare. The suffix goes after the stem, so a name
  // ends in the digits and not in the stem's extension.
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return ::testing::TempDir() + stem + suffix;
}

// Every routine of the catalogue, by index.
std::vector<std::size_t> AllRoutines() {
  std::vector<std::size_t> all(SweepRoutines().size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

// Runs the real parser on a list of arguments that leaves out the program name, which is put in
// front here because a parser of argc and argv expects it there. The list is taken by value, so
// the insertion does not touch the caller's table. An empty result means that help was asked for,
// and a UsageError passes through to the caller.
std::optional<SweepOptions> Parse(std::vector<const char*> arguments, std::ostream& help) {
  arguments.insert(arguments.begin(), "strlen_sweep");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), SweepRoutines(),
                          help);
}

// For command lines that must be accepted. The expectation is not fatal, so an empty result is
// replaced by default options instead of being dereferenced, and the test goes on with its other
// checks. Callers may pass pointers into temporary strings, since those live until the call has
// returned.
SweepOptions ParseValid(std::vector<const char*> arguments) {
  std::ostringstream help;
  std::optional<SweepOptions> options = Parse(std::move(arguments), help);
  EXPECT_TRUE(options.has_value());
  return options.value_or(SweepOptions{});
}

// One refused command line, written without the program name, and a fragment that its error
// message must contain. The fragment is matched as a substring, so the rest of the wording may
// change freely.
struct BadCommandLine {
  std::vector<const char*> arguments;
  const char* complaint;  // a part of the one-line message
};

// Several rows sit right at a boundary: length 1048577 is one above the largest, offset 16 is one
// above 15, and 2048M is 2^31 bytes. Others are valid options in a combination that is refused,
// such as --footprint without --mix, or a baseline that names two routines or one outside the run.
// A footprint of 200 is refused for spec2017 although the longest text of that mix has 128
// characters.
const BadCommandLine kBadCommandLines[] = {
    {{"--bogus"}, "--bogus"},
    {{"stray"}, "stray"},
    {{"--routines", "strlen64Tavex,nope"}, "unknown routine 'nope'"},
    {{"--routines", ""}, "unknown routine ''"},
    {{"--lengths", ""}, "malformed length list"},
    {{"--format", "xml"}, "xml"},
    {{"--lengths", "1,,2"}, "malformed length list"},
    {{"--lengths", "1-x"}, "malformed length list"},
    {{"--lengths", "-3"}, "malformed length list"},
    {{"--lengths", "9-3"}, "runs backwards"},
    {{"--lengths", "1048577"}, "length 1048577 is beyond the largest supported, 1048576"},
    {{"--offsets", "0,16"}, "offset 16 is beyond"},
    {{"--offsets", "odd"}, "malformed offset list"},
    {{"--repetitions", "0"}, "--repetitions"},
    {{"--repetitions", "many"}, "--repetitions"},
    {{"--output"}, "--output"},
    {{"--time-limit", "0"}, "--time-limit"},
    // Workloads.
    {{"--mix", "nosuchmix"}, "unknown mix 'nosuchmix'"},
    {{"--mix", "uniform:9-3"}, "runs backwards"},
    {{"--mix", "uniform:1-x"}, "malformed mix 'uniform:1-x'"},
    {{"--mix", "uniform:1-2000000"}, "length 2000000 is beyond the largest supported"},
    {{"--mix", "spec2017", "--footprint", "0"}, "footprint '0' holds nothing"},
    {{"--mix", "spec2017", "--footprint", "16Q"}, "malformed footprint '16Q'"},
    {{"--mix", "spec2017", "--footprint", "2048M"}, "beyond the largest supported"},
    {{"--mix", "spec2017", "--footprint", "200"}, "too small for mix 'spec2017'"},
    {{"--mix", "spec2017", "--dependence", "sideways"}, "--dependence"},
    {{"--mix", "spec2017", "--lengths", "5"}, "--mix measures workloads instead"},
    {{"--footprint", "16K"}, "give them with --mix"},
    {{"--dependence", "chained"}, "give them with --mix"},
    {{"--baseline", "nope"}, "unknown routine 'nope'"},
    {{"--routines", "_strlen,StrSizeA", "--baseline", "QorbStrLen1A"},
     "--baseline 'QorbStrLen1A' is not one routine of the run"},
    {{"--baseline", "_strlen,StrSizeA"}, "is not one routine of the run"},
    {{"--threshold", "3"}, "--threshold judges against a --baseline"},
    {{"--baseline", "_strlen", "--threshold", "0"}, "--threshold"},
};

// A mix file in the temporary folder, removed again at the end of the test.
class MixFile {
 public:
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the constructor returns, so a parser can read it at once. Binary mode writes the line
  // ends exactly as given.
  explicit MixFile(const std::string& lines) : path_(ScratchPath("mix.txt")) {
    std::ofstream(path_, std::ios::binary) << lines;
  }
  // The file lasts as long as the object. A test therefore holds it in a variable, or uses it as a
  // temporary within one full expression, for as long as the path is to be read.
  ~MixFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Feeds broken mix files through the whole command line parser and then calls ParseMix directly
// for the cases that need no other options. A case passes only if a UsageError arrives, since
// reaching the statement after the parse records a failure.
TEST(SweepCommandLine, RejectsABadMixFileNamingItsLine) {
  struct Case {
    const char* lines;
    const char* complaint;
  };
  const Case cases[] = {
      {"12 5\nseven 1\n", "line 2: expected 'LENGTH WEIGHT [OFFSET]'"},
      {"# lengths\n12 0\n", "line 2: a weight must be above zero"},
      {"12 -3\n", "line 1: a weight must be above zero"},
      {"12 lots\n", "line 1: the weight 'lots' is not a number"},
      {"2000000 1\n", "line 1: length 2000000 is beyond the largest supported"},
      {"12 1 16\n", "line 1: the offset '16' is not one of 0 to 15"},
      {"12 1 3 4\n", "line 1: expected 'LENGTH WEIGHT [OFFSET]'"},
      {"# nothing\n\n", "names no length"},
      {"5 1e13\n6 1e13\n", "line 1: the weight '1e13' is beyond the largest supported, 1e+09"},
      {"5 1e-7\n", "line 1: a weight must be above zero"},
  };
  for (const Case& bad : cases) {
    const MixFile file(bad.lines);
    std::ostringstream help;
    try {
      Parse({"--mix", file.Path().c_str()}, help);
      ADD_FAILURE() << "accepted " << bad.lines;
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.complaint), std::string::npos) << error.what();
    }
  }
  // A fresh scratch name that is not created, so the argument is neither a known mix nor a
  // readable file.
  const std::string missing = ScratchPath("no_such_mix.txt");
  EXPECT_THROW(ParseMix(missing, kLongestLength), UsageError);
  // The largest weight is taken; so many of them that their total could
  // not be drawn from are refused at the line that overflows it.
  EXPECT_NO_THROW(ParseMix(MixFile("5 1e9\n6 1e9\n").Path(), kLongestLength));
  std::string heavy;
  for (int line = 0; line < 5000; ++line) heavy += "5 1e9\n";
  const MixFile too_heavy(heavy);
  try {
    ParseMix(too_heavy.Path(), kLongestLength);
    ADD_FAILURE() << "accepted weights beyond the largest total";
  } catch (const UsageError& error) {
    EXPECT_NE(std::string(error.what()).find("line 4612: the weights add up"), std::string::npos)
        << error.what();
  }
}

// Checks both what is read and what is filled in. Mixes keep the order they were given in, while
// footprints come back ascending and without duplicates: 4M,16K,1000,16K becomes 1000, 16384,
// 4194304. Without further options a workload run gets a footprint of 16384, both kinds of
// dependence and a time limit of its own.
TEST(SweepCommandLine, ReadsWorkloadsWithTheirDefaults) {
  const MixFile file("# length weight offset\n12 3\n100 1.5 7  # long ones\n");
  const SweepOptions options = ParseValid(
      {"--mix", ("spec2017,uniform:3-5," + file.Path()).c_str(), "--footprint", "4M,16K,1000,16K"});
  ASSERT_EQ(options.mixes.size(), 3u);
  EXPECT_EQ(options.mixes[0].name, "spec2017");
  EXPECT_EQ(options.mixes[1].name, "uniform:3-5");
  // A mix read from a file is named by the last part of its path, so the temporary folder does not
  // show up in the name. If the path had no separator, the search would give npos, and adding 1
  // wraps it to 0, which keeps the whole name.
  EXPECT_EQ(options.mixes[2].name, file.Path().substr(file.Path().find_last_of("/\\") + 1));
  EXPECT_EQ(options.footprints, (std::vector<std::size_t>{1000, 16384, 4194304}));
  EXPECT_EQ(options.dependences,
            (std::vector<Dependence>{Dependence::Independent, Dependence::Chained}));
  EXPECT_EQ(options.time_limit_seconds, kWorkloadTimeLimitSeconds);
  EXPECT_EQ(ParseValid({"--mix", "spec2017"}).footprints, std::vector<std::size_t>{16384});
  EXPECT_EQ(ParseValid({"--mix", "spec2017", "--dependence", "chained"}).dependences,
            std::vector<Dependence>{Dependence::Chained});
}

// Besides the fragment, each message must be free of line breaks, and nothing may have been
// written to the help stream, so a bad command line gives a single line of error and no help text.
TEST(SweepCommandLine, RejectsBadInputWithOneLineNamingTheProblem) {
  for (const BadCommandLine& bad : kBadCommandLines) {
    std::ostringstream help;
    try {
      Parse(bad.arguments, help);
      ADD_FAILURE() << "accepted " << bad.arguments.front();
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(bad.complaint), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_TRUE(help.str().empty());
  }
}

// Pins what a run without arguments does. These values meet the grid defaults only: with --mix,
// the time limit comes from another constant.
TEST(SweepCommandLine, DefaultsToEveryRoutineTheDefaultGridNineRepetitionsAndTwentyFiveSeconds) {
  const SweepOptions options = ParseValid({});
  EXPECT_EQ(options.routines, AllRoutines());
  EXPECT_EQ(options.lengths, kDefaultLengths);
  EXPECT_EQ(options.offsets, (std::vector<std::size_t>{0, 1, 4, 7}));
  EXPECT_EQ(options.repetitions, 9);
  EXPECT_EQ(options.time_limit_seconds, 25);
  EXPECT_EQ(options.format, OutputFormat::Table);
  EXPECT_TRUE(options.output_path.empty());
}

// Lists are treated as sets: _strlen given twice counts once, and 191,3-5,0,4 becomes 0, 3, 4, 5,
// 191, with the 4 absorbed by the range. The last line takes the largest length itself, the
// counterpart of the refused 1048577.
TEST(SweepCommandLine, ReadsListsRangesAndChoices) {
  const SweepOptions options = ParseValid(
      {"--routines", "_strlen,QorbStrLen1A,_strlen", "--lengths", "191,3-5,0,4", "--offsets", "all",
       "--repetitions", "3", "--format", "json", "--output", "out.json"});
  // The numbers are positions in the routine table, so a routine inserted or moved ahead of either
  // of these two changes what is expected here.
  EXPECT_EQ(options.routines, (std::vector<std::size_t>{2, 7}));  // in the table's order
  EXPECT_EQ(options.lengths, (std::vector<std::size_t>{0, 3, 4, 5, 191}));
  EXPECT_EQ(options.offsets.size(), 16u);
  EXPECT_EQ(options.offsets.back(), 15u);
  EXPECT_EQ(options.repetitions, 3);
  EXPECT_EQ(options.format, OutputFormat::Json);
  EXPECT_EQ(options.output_path, "out.json");
  EXPECT_EQ(ParseValid({"--lengths", "1048576"}).lengths.back(), kLongestLength);
}

// Asking for help is not an error: nothing is thrown, the text goes to the stream passed in, and
// the empty result tells the caller that there is nothing to run.
TEST(SweepCommandLine, HelpIsWrittenAndNoSweepRuns) {
  std::ostringstream help;
  EXPECT_FALSE(Parse({"--help"}, help).has_value());
  EXPECT_NE(help.str().find("--repetitions"), std::string::npos);
}

// ---- Grid -------------------------------------------------------------------

TEST(SweepGrid, DefaultLengthsRunToFourThousandInFourStepsPerDoublingWithTheReportsLengths) {
  EXPECT_EQ(DefaultLengths(), kDefaultLengths);
}

// Placeholders for tests that look only at a routine's facts, such as its alignment, and not at
// the results of its calls.
uint32_t NoLength(const char*) { return 0; }
// A RunTicks holds the ticks of the empty run first and those of the run with calls second, the
// order in which FakeCellRun below fills it.
RunTicks NoTicks(Walk&, uint32_t, bool) { return {0, 0}; }

// A routine of the given name and start alignment, with `length` and
// `run_ticks` standing in for its calls.
SweepRoutine FakeRoutine(std::string_view name, std::size_t start_alignment,
                         uint32_t (*length)(const char*) = &NoLength,
                         RunTicks (*walk_ticks)(Walk&, uint32_t, bool) = &NoTicks) {
  // Apart from name, start alignment and the two functions, the facts are the same for each fake,
  // so a test differs from another only in what it passes in. A start alignment of 16 marks a
  // routine that takes aligned texts only.
  return {
      {name, CallConvention::Stdcall, start_alignment, 0, kReadsExact, false}, length, walk_ticks};
}

// The expected list is built by the same nesting that BuildGrid has to follow: 3 offsets by 2
// lengths for each of the two unrestricted routines, but only offset 0 for the aligned one, 6 + 2
// + 6 = 14 cells. The comparison covers order as well as content.
TEST(SweepGrid, AlignedOnlyRoutinesRunAtOffsetZeroAlone) {
  const SweepRoutine routines[] = {FakeRoutine("any", 1), FakeRoutine("aligned", 16),
                                   FakeRoutine("also any", 1)};
  const std::vector<std::size_t> chosen{0, 1, 2};
  const std::vector<std::size_t> lengths{0, 191};
  const std::vector<std::size_t> offsets{0, 1, 8};
  const std::vector<Cell> cells = BuildGrid(routines, chosen, lengths, offsets);
  // Routine by routine, offsets ascending, then lengths ascending.
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> expected;
  for (const std::size_t routine : chosen) {
    for (const std::size_t offset : offsets) {
      if (routine == 1 && offset != 0) continue;
      for (const std::size_t length : lengths) expected.emplace_back(routine, offset, length);
    }
  }
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> built;
  for (const Cell& cell : cells) built.emplace_back(cell.routine, cell.offset, cell.length);
  EXPECT_EQ(built, expected);
}

// Runs the real routines, not fakes. The 90 default lengths and the longest one make 91 lengths
// per offset, and a routine for aligned texts only is held to offset 0 by BuildGrid.
TEST(SweepGrid, EveryRoutineGivesTheLengthOfEveryTextItIsGiven) {
  // The whole default grid at every offset, and the longest text: the
  // layout gives each routine the zeros and the readable memory it needs.
  const std::span<const SweepRoutine> routines = SweepRoutines();
  const std::vector<std::size_t> all = AllRoutines();
  std::vector<std::size_t> lengths = DefaultLengths();
  lengths.push_back(kLongestLength);
  std::vector<std::size_t> offsets(kOffsetCount);
  std::iota(offsets.begin(), offsets.end(), std::size_t{0});
  const std::vector<Cell> cells = BuildGrid(routines, all, lengths, offsets);
  // An empty result means that no cell disagreed. The message below dereferences the result, which
  // is sound because the streamed part of an expectation is evaluated only when it fails, and here
  // that means a wrong result exists.
  const std::optional<WrongResult> wrong = FindWrongResult(routines, cells);
  EXPECT_FALSE(wrong.has_value()) << routines[wrong->cell.routine].facts.name << " gave "
                                  << wrong->result << " for length " << wrong->cell.length
                                  << " at offset " << wrong->cell.offset;
}

TEST(SweepGrid, PlacesEachTextAtItsOffsetWithZerosBeforeAndAfterIt) {
  // Whatever was in the area before: the lead back to its start is zero,
  // and so are the zeros after the terminator.
  std::memset(TextArea.bytes, 'x', kTextLead + kOffsetCount + 400);
  // The order matters: the text at offset 0 leaves m, y and a space in the first three bytes of
  // the later lead. Placing the next text at offset 3 must clear them, so the second round also
  // catches a layout that cleans up only after the text.
  for (const std::size_t offset : {0u, 3u}) {
    const char* const text = PlaceText(5, offset);
    // Offsets are relative to a 64-byte boundary, a stricter condition than the 16 that the
    // offsets themselves span.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % 64, offset);
    EXPECT_EQ(OffsetOfPlacedText(text), offset);
    EXPECT_EQ(std::string(text), "my ot");
    for (const char* byte = TextArea.bytes; byte < text; ++byte) {
      ASSERT_EQ(*byte, '\0') << "lead byte " << byte - TextArea.bytes << ", offset " << offset;
    }
    // Index 5 is the terminator of a five-character text, so the loop checks the terminator and
    // then kZerosAfterTerminator further zeros.
    for (std::size_t i = 5; i <= 5 + kZerosAfterTerminator; ++i) {
      ASSERT_EQ(text[i], '\0') << i << ", offset " << offset;
    }
  }
  // Only the address is used below: moved on by kOffsetCount it lies past the range of offsets a
  // placed text can have, and the lookup must refuse it instead of wrapping it back to 3.
  const char* const text = PlaceText(5, 3);
  EXPECT_THROW(PlaceText(kLongestLength + 1, 0), std::invalid_argument);
  EXPECT_THROW(OffsetOfPlacedText(text + kOffsetCount), std::invalid_argument);
}

// A routine that is right except for one combination, length 5 at offset 3, where it gives 6. The
// offset is taken modulo 16, so it can serve for grid cells and for texts inside a workload buffer
// alike.
uint32_t OffByOneAtLengthFiveOffsetThree(const char* text) {
  const auto length = static_cast<uint32_t>(std::strlen(text));
  const bool trap = length == 5 && reinterpret_cast<std::uintptr_t>(text) % 16 == 3;
  return trap ? length + 1 : length;
}
// Cells run by offset and then by length, so offset 0 passes at 4, 5 and 6, offset 3 passes at 4,
// and the fifth of the six cells is the first wrong one. The report must carry that cell and the
// wrong value itself, 6.
TEST(SweepGrid, NamesTheCellOfAWrongResult) {
  const SweepRoutine routines[] = {FakeRoutine("good", 1, &OffByOneAtLengthFiveOffsetThree)};
  const std::vector<std::size_t> lengths{4, 5, 6};
  const std::vector<std::size_t> offsets{0, 3};
  const std::vector<std::size_t> first{0};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  const std::optional<WrongResult> wrong = FindWrongResult(routines, cells);
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->cell.length, 5u);
  EXPECT_EQ(wrong->cell.offset, 3u);
  EXPECT_EQ(wrong->result, 6u);
}

// ---- Mixes and workloads ----------------------------------------------------

TEST(SweepMixes, HoldTheirLengthsOffsetsAndWeights) {
  const Mix spec = ParseMix("spec2017", kLongestLength);
  uint64_t total = 0;
  for (const MixEntry& entry : spec.entries) {
    total += entry.weight;
    // Offsets are weighted in 1024ths within each length. The five offsets added here must account
    // for the full 1024 in each entry, while the weights of the entries add up separately to
    // 65536.
    EXPECT_EQ(entry.offsets[0] + entry.offsets[8] + entry.offsets[1] + entry.offsets[2] +
                  entry.offsets[4],
              1024u);
  }
  EXPECT_EQ(total, 65536u);  // the frequencies per 65,536 calls
  EXPECT_NEAR(MeanLength(spec), 12.9, 0.05);
  EXPECT_EQ(LongestLength(spec), 128u);

  // A range yields one entry per length, both ends included, with equal weights, so 3-5 gives
  // three entries and a mean of 4. Its offsets are spread evenly over the full range.
  const Mix uniform = ParseMix("uniform:3-5", kLongestLength);
  ASSERT_EQ(uniform.entries.size(), 3u);
  EXPECT_EQ(uniform.entries[2].length, 5u);
  EXPECT_EQ(uniform.entries[2].offsets, OffsetWeights(kOffsetCount, 1));
  EXPECT_DOUBLE_EQ(MeanLength(uniform), 4);
}

TEST(SweepMixes, DrawTheSameTextsOnEverySystem) {
  // The first draws, pinned: every build of the sweep on every system
  // draws these.
  const std::pair<std::size_t, std::size_t> spec2017[] = {
      {12, 0}, {6, 0},  {18, 8}, {12, 0}, {12, 0}, {13, 0}, {17, 0}, {6, 8},
      {13, 0}, {18, 8}, {18, 8}, {12, 0}, {13, 8}, {6, 8},  {6, 0},  {12, 0}};
  // Eight draws suffice here, against sixteen for the other mix. Any change to the generator, or
  // to how length and offset are taken from it, shows up as a mismatch in these lists.
  const std::pair<std::size_t, std::size_t> uniform[] = {{35, 8}, {5, 13},  {35, 5}, {26, 2},
                                                         {9, 3},  {14, 15}, {40, 1}, {23, 5}};
  const Mix spec = ParseMix("spec2017", kLongestLength);
  const Mix range = ParseMix("uniform:0-40", kLongestLength);
  using Draws = std::span<const std::pair<std::size_t, std::size_t>>;
  // Pointers avoid copying the mixes, and spans let the two arrays of different size go through
  // the same loop.
  for (const auto& [mix, draws] :
       {std::pair<const Mix*, Draws>{&spec, spec2017}, {&range, uniform}}) {
    // A sampler takes no seed and advances with each draw, so the pinned values hold only for a
    // new sampler read from its beginning.
    MixSampler sampler(*mix);
    for (const auto& [length, offset] : draws) {
      const DrawnText text = sampler.Draw();
      EXPECT_EQ(text.length, length) << mix->name;
      EXPECT_EQ(text.offset, offset) << mix->name;
    }
  }
}

// Two samplers of one mix are stepped together to show that they do not depend on shared state,
// and the tallies of the first are then compared with the weights of the mix.
TEST(SweepMixes, DrawTheMixsFrequenciesTheSameWayEveryTime) {
  const Mix spec = ParseMix("spec2017", kLongestLength);
  MixSampler sampler(spec);
  MixSampler again(spec);
  constexpr int kDraws = 1 << 18;
  std::map<std::size_t, int> lengths;
  std::map<std::size_t, int> offsets;
  for (int i = 0; i < kDraws; ++i) {
    const DrawnText text = sampler.Draw();
    const DrawnText same = again.Draw();
    ASSERT_EQ(text.length, same.length) << "draw " << i;
    ASSERT_EQ(text.offset, same.offset) << "draw " << i;
    ++lengths[text.length];
    ++offsets[text.offset];
  }
  // Each frequency within four standard errors of the mix's.
  auto expect_share = [&](int count, double share, const std::string& what) {
    // The standard error of a share p over n draws is sqrt(p(1-p)/n). For offset 0, p is 526/1024
    // and n is 262144, so about 134656 hits are expected, give or take 1024. The draws are the
    // same on each run, so the outcome does not vary by chance. The tiny addend covers shares of 0
    // or 1, where the error is zero.
    const double error = std::sqrt(share * (1 - share) / kDraws);
    EXPECT_NEAR(count / static_cast<double>(kDraws), share, 4 * error + 1e-9) << what;
  };
  for (const MixEntry& entry : spec.entries) {
    expect_share(lengths[entry.length], entry.weight / 65536.0,
                 "length " + std::to_string(entry.length));
  }
  for (const auto& [offset, count] : {std::pair{0, 526}, {8, 470}, {1, 19}, {2, 6}, {4, 3}}) {
    expect_share(offsets[offset], count / 1024.0, "offset " + std::to_string(offset));
  }
  // The lookups above insert missing keys, so the map holds at least these five offsets, and a
  // size of exactly five proves that no other offset was drawn.
  EXPECT_EQ(offsets.size(), 5u);
}

// Checks the layout for two opposite sets of needs: any start with three zeros after the
// terminator, and 16-byte starts with none. It walks the texts in address order, carrying the end
// of the one before, and then checks the sequence in which they are visited.
TEST(SweepWorkloads, LayEveryTextOutAsItsRoutinesNeedAndVisitEveryOneAlike) {
  const Mix mix = ParseMix("uniform:0-40", kLongestLength);
  for (const TextNeeds needs : {TextNeeds{1, 3}, TextNeeds{16, 0}}) {
    const WorkloadLayout layout(mix, 16384, needs);
    const std::vector<WorkloadLayout::Text>& texts = layout.Texts();
    ASSERT_GT(texts.size(), 300u);
    std::set<std::size_t> offsets;
    // The first text may start only after a margin of kMostBytesRead, so that a routine reading
    // ahead of its text stays inside the buffer.
    const char* previous_end = layout.BufferBegin() + kMostBytesRead;
    // The texts are the mix's draws, in the order drawn; aligned-only
    // routines get each at offset 0.
    MixSampler sampler(mix);
    for (const WorkloadLayout::Text& text : texts) {
      const std::size_t offset = reinterpret_cast<std::uintptr_t>(text.start) % 16;
      const DrawnText drawn = sampler.Draw();
      EXPECT_EQ(text.length, drawn.length);
      // The draw is made in both cases, so lengths agree with the sampler even where alignment
      // overrides the offset drawn.
      EXPECT_EQ(offset, needs.start_alignment == 16 ? 0 : drawn.offset);
      offsets.insert(offset);
      // After the text before and its zeros; every byte a routine may read
      // around it inside the buffer.
      EXPECT_GE(text.start, previous_end);
      EXPECT_GE(text.start - kMostBytesRead, layout.BufferBegin());
      EXPECT_LE(text.start + text.length + 1 + kMostBytesRead, layout.BufferEnd());
      EXPECT_EQ(std::strlen(text.start), text.length);
      // Starts at the terminator itself, so a need of three zeros means four zero bytes in a row.
      for (std::size_t i = 0; i <= needs.zeros_after_terminator; ++i) {
        EXPECT_EQ(text.start[text.length + i], '\0');
      }
      // The next text may begin right after this one's zeros. A text of 5 characters with three
      // zeros takes 5 + 1 + 3 = 9 bytes, so the one after it starts at least 9 bytes on.
      previous_end = text.start + text.length + 1 + needs.zeros_after_terminator;
    }
    // The footprint bounds the texts with their terminators and zeros, gaps between them included.
    // The margin in front is not counted against the 16384 bytes.
    EXPECT_LE(previous_end, layout.BufferBegin() + kMostBytesRead + 16384);
    EXPECT_EQ(offsets.size(), needs.start_alignment == 16 ? 1u : 16u);
    if (needs.start_alignment == 16) EXPECT_EQ(*offsets.begin(), 0u);

    // Every text as often as every other, in an order of its own each round.
    const std::vector<const char*>& sequence = layout.Sequence();
    // The sequence consists of whole rounds over the texts, repeated until it reaches a minimum
    // size. A length that is no multiple of the number of texts would visit some more often than
    // others and tilt the measured mix.
    EXPECT_GE(sequence.size(), kFewestSequenceEntries);
    EXPECT_EQ(sequence.size() % texts.size(), 0u);
    std::map<const char*, std::size_t> visits;
    for (const char* text : sequence) ++visits[text];
    EXPECT_EQ(visits.size(), texts.size());
    for (const auto& [text, count] : visits) EXPECT_EQ(count, sequence.size() / texts.size());
    // Compares the first round with the second. The three-argument form of std::equal reads as
    // many elements from the second position as the first range holds, so the sequence has to
    // contain at least two rounds.
    EXPECT_FALSE(std::equal(sequence.begin(), sequence.begin() + texts.size(),
                            sequence.begin() + texts.size()));
  }
}

// The mix spans 3 lengths and 16 offsets, so one draw in 48 on average is the text that the fake
// gets wrong, and the footprint must hold enough draws to include it. One mix, one footprint and
// two kinds of dependence make the two cells.
TEST(SweepWorkloads, NameTheTextOfAWrongResult) {
  const SweepRoutine routines[] = {FakeRoutine("good", 1, &OffByOneAtLengthFiveOffsetThree)};
  const std::vector<Mix> mixes{ParseMix("uniform:4-6", kLongestLength)};
  const std::vector<std::size_t> footprints{4096};
  const std::vector<std::size_t> first{0};
  const std::vector<Dependence> both{Dependence::Independent, Dependence::Chained};
  const std::vector<WorkloadCell> cells = BuildWorkloadCells(first, 1, 1, both);
  ASSERT_EQ(cells.size(), 2u);
  const WorkloadLayouts layouts(routines, cells, mixes, footprints);
  const std::optional<WorkloadWrongResult> wrong =
      FindWrongWorkloadResult(routines, cells, layouts);
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->length, 5u);
  EXPECT_EQ(wrong->offset, 3u);
  EXPECT_EQ(wrong->result, 6u);
}

// A routine that records each address it is given and returns kProbeResult.
std::vector<const char*> probe_addresses;
// A non-zero result makes the dependence visible, since adding it moves the address passed next.
// The probes record addresses without reading the texts, so a shifted address is harmless.
constexpr uint32_t kProbeResult = 8;
// The three probes differ only in calling convention: stdcall takes the argument on the stack and
// removes it itself, fastcall takes it in a register, and cdecl leaves the stack to the caller.
// Each is bound as a template argument and cannot carry state, hence the shared vector. The vector
// call inside may overwrite the caller-saved registers, so a walk must keep its own state out of
// them.
__attribute__((stdcall)) uint32_t StdcallWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}
__attribute__((fastcall)) uint32_t FastcallWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}
uint32_t CdeclWalkProbe(const char* text) {
  probe_addresses.push_back(text);
  return kProbeResult;
}

// Checks for one calling convention that a walk visits the entries in order, wraps at the end and
// leaves its position where the next measurement is to go on. It runs independent and chained
// walks, then a chained walk whose mask lets the previous result through.
template <CallConvention Convention, auto Probe>
void ExpectWalksFollowTheSequence() {
  static const char texts[4][8] = {"a", "bb", "ccc", "dddd"};
  // Five entries, with texts[0] twice, in an order unlike that of the addresses, so a walk that
  // went through the texts themselves instead of the sequence would be noticed.
  const std::vector<const char*> sequence{texts[2], texts[0], texts[3], texts[1], texts[0]};
  constexpr uint32_t kCalls = 12;  // over the end of the sequence and round again
  for (const bool chained : {false, true}) {
    // Each measurement begins where the one before ended.
    Walk walk{sequence.data(), sequence.data() + sequence.size(), sequence.data(), 0, texts};
    probe_addresses.clear();
    // The first 12 calls end at entry 12 mod 5 = 2, and the second measurement must go on from
    // there and end at 24 mod 5 = 4. With the mask of 0 used here, the chained walk computes the
    // dependence but adds nothing to the address.
    for (int measurement = 0; measurement < 2; ++measurement) {
      if (chained) {
        MeasureWalkTicks<Convention, Probe, true>(walk, kCalls);
      } else {
        MeasureWalkTicks<Convention, Probe, false>(walk, kCalls);
      }
    }
    // The probe is called exactly once per counted call, so the empty run that MeasureWalkTicks
    // times for comparison must not call the routine. The check is fatal because the loop below
    // indexes the vector.
    ASSERT_EQ(probe_addresses.size(), 2 * kCalls);
    for (uint32_t i = 0; i < 2 * kCalls; ++i) {
      EXPECT_EQ(probe_addresses[i], sequence[i % sequence.size()]) << "call " << i;
    }
    EXPECT_EQ(walk.position, sequence.data() + (2 * kCalls) % sequence.size());
  }
  // With a mask of all ones, each chained address is the entry plus the
  // result before: the next call cannot start before the last returned.
  Walk walk{sequence.data(), sequence.data() + sequence.size(), sequence.data(), ~0u, texts};
  probe_addresses.clear();
  MeasureWalkTicks<Convention, Probe, true>(walk, kCalls);
  ASSERT_EQ(probe_addresses.size(), kCalls);
  // Starts at the second call, since the first has no result before it within this measurement.
  // Call 5, for example, is back at the first entry and receives that address plus 8.
  for (uint32_t i = 1; i < kCalls; ++i) {
    EXPECT_EQ(probe_addresses[i], sequence[i % sequence.size()] + kProbeResult) << "call " << i;
  }
}

TEST(SweepWalks, LeaveTheFpuUsableAfterTheMmxRoutine) {
  const char* const text = "my other brother";
  Walk walk{&text, &text + 1, &text, 0, text};
  // A sequence of one entry, with its end just after it, hands the same text to all 1000 calls.
  // MMX registers share storage with the x87 stack, so a walk that does not restore the unit
  // afterwards can spoil later x87 arithmetic.
  MeasureWalkTicks<CallConvention::Stdcall, &StringLength_Mmx_Min, false>(walk, 1000);
  // The volatile value keeps the compiler from computing the product in advance, so the
  // multiplication takes place after the walk. The product 1.5 is exact in binary, which allows a
  // plain equality.
  volatile double half = 0.5;
  EXPECT_EQ(half * 3.0, 1.5);
}

TEST(SweepWorkloads, WalksCallEveryEntryInTurnAndChainedOnesWaitForTheResult) {
  ExpectWalksFollowTheSequence<CallConvention::Stdcall, &StdcallWalkProbe>();
  ExpectWalksFollowTheSequence<CallConvention::Fastcall, &FastcallWalkProbe>();
  ExpectWalksFollowTheSequence<CallConvention::Cdecl, &CdeclWalkProbe>();
}

// ---- Floors, confirmation, levels ------------------------------------------

// Repetitions from a compact spec: figure, then whether the clock held, then
// the pass; by default each in a pass of its own with a steady clock.
std::vector<Repetition> Spread(std::initializer_list<double> figures) {
  std::vector<Repetition> repetitions;
  for (const double figure : figures) {
    // The size before the insertion serves as the pass number, so the figures belong to passes 0,
    // 1, 2 and so on in the order listed. The tests on levels rely on this order to tell the
    // halves of a run apart.
    repetitions.push_back({figure, true, static_cast<int>(repetitions.size())});
  }
  return repetitions;
}

// The floor is the lowest figure that counts. It is confirmed once three counted figures from
// three different passes lie within half a percent of it, the floor itself being one of them.
TEST(SweepFloors, ConfirmByThreeRepetitionsOfDifferentPassesWithinHalfAPercent) {
  struct Case {
    const char* what;
    std::vector<Repetition> repetitions;
    double floor;
    bool confirmed;
  };
  // All three low figures lie inside the band of 100 to 100.5, but the first two now share pass 0,
  // so only two passes vouch for the floor.
  std::vector<Repetition> same_pass = Spread({100, 100.2, 100.4, 130});
  same_pass[1].pass = same_pass[0].pass;
  std::vector<Repetition> unsteady = Spread({95, 100, 100.3, 100.4, 110});
  unsteady[0].counts = false;  // lower, but taken while the clock changed
  // Without the 100.2 only 100 and 100.1 are left near the floor, one short of the three needed.
  std::vector<Repetition> unsteady_at_floor = Spread({100, 100.1, 100.2, 104});
  unsteady_at_floor[2].counts = false;
  // In the first case 100, 100.3 and 100.5 confirm although five of the eight figures are far
  // higher, so a slow phase does not matter as long as the floor was met often enough. The band is
  // narrow: 100.5 still confirms, 100.51 does not.
  const Case cases[] = {
      {"a slow phase over most of them", Spread({108, 109, 100, 108.5, 100.3, 110, 100.5, 108}),
       100, true},
      {"the floor hit only twice", Spread({100, 100.2, 103, 104, 105, 106}), 100, false},
      {"the third just outside the band", Spread({100, 100.2, 100.51}), 100, false},
      {"two of the three from one pass", same_pass, 100, false},
      {"a lower figure of a changing clock is no floor", unsteady, 100, true},
      {"a figure of a changing clock does not confirm", unsteady_at_floor, 100, false},
      {"a single repetition", Spread({42}), 42, false},
  };
  for (const Case& floor_case : cases) {
    EXPECT_DOUBLE_EQ(Floor(floor_case.repetitions), floor_case.floor) << floor_case.what;
    EXPECT_EQ(IsConfirmed(floor_case.repetitions), floor_case.confirmed) << floor_case.what;
  }
}

TEST(SweepFloors, NameEachLevelThatThreeRepetitionsOfBothHalvesHoldAtLeastThreePercentApart) {
  struct Case {
    const char* what;
    std::vector<Repetition> repetitions;
    std::vector<double> levels;
  };
  // The cases isolate one condition each. Figures 2 % apart merge, a group needs three members,
  // and it needs a fifth of the repetitions: the three figures near 110 are 3 of 16, about 19 %.
  // The group must also appear in both halves of the run, so a single slow stretch does not count.
  // The floor is listed first whether or not it meets these conditions.
  const Case cases[] = {
      {"two levels", Spread({233.5, 250.6, 233.6, 250.7, 233.5, 250.9, 251}), {233.5, 250.6}},
      {"levels closer than 3 % are one", Spread({100, 100.1, 100.2, 102, 102.1, 102.2}), {100}},
      {"a group of two is no level", Spread({100, 100.1, 100.2, 110, 110.1}), {100}},
      {"nor a group of less than a fifth",
       Spread({100, 110, 100.1, 100.2, 110.1, 100, 100.1, 100.2, 100, 100.1, 110.2, 100, 100.1,
               100.2, 100.3, 100.1}),
       {100}},
      {"the floor leads even alone", Spread({90, 100, 100.1, 100.2}), {90, 100}},
      {"three levels", Spread({10, 11, 12, 10, 11, 12, 10, 11, 12.05}), {10, 11, 12}},
      {"a cluster in one stretch of the run is no level",
       Spread({10, 11, 11, 11, 10.01, 10.02, 10.03, 10.04, 10.03}),
       {10}},
      {"nor one seen in the later half alone",
       Spread({10, 10.01, 10.02, 10.03, 10, 11, 11, 11}),
       {10}},
      {"nothing measured", {}, {}},
  };
  for (const Case& level_case : cases) {
    // Exact equality works because a level is reported as the lowest figure of its group and not
    // as an average, for instance 250.6 out of 250.6, 250.7, 250.9 and 251.
    EXPECT_EQ(Levels(level_case.repetitions), level_case.levels) << level_case.what;
  }
}

// The limit itself is not noisy: against a floor of 100, the 105 passes, while 105.01 and 120 are
// counted. No repetitions give 0 and not an error.
TEST(SweepFloors, CountAsNoisyWhatLiesMoreThanFivePercentAboveTheFloor) {
  EXPECT_EQ(NoisyCount(Spread({100, 105, 105.01, 120, 100.5})), 2u);
  EXPECT_EQ(NoisyCount({}), 0u);
}

// ---- Measurement ------------------------------------------------------------

// A stand-in machine for MeasureGrid: routines whose cost per call differs
// from cell to cell, a core clock that runs slower in stretches, empty runs
// that a disturbance lengthens, and a clock of seconds that moves on one
// second per measurement.
struct FakeMachine {
  double slowness = 1;  // ticks per core cycle against the fastest clock
  // Counts the runs of all cells together, sizing included, and decides which stretch of the clock
  // a run falls into.
  int measurements = 0;
  // Each cell's floor never confirmed: its fourth measurement costs 10 %
  // less than its cost, the others 0 to 43 % more in steps of 1.1 %.
  bool unconfirmable = false;
  std::map<std::pair<std::size_t, std::size_t>, int> cell_recorded;  // measured once sized
  bool measuring = false;  // sizing is over: seconds move on
  int seconds = 0;
  // Counted from the first sizing run on, unlike cell_recorded, and used to decide which of a
  // cell's empty runs are disturbed. Cells are identified by length and offset.
  std::map<std::pair<std::size_t, std::size_t>, int> cell_measurements;
  // The calls each cell was measured with, once sized.
  std::map<std::pair<std::size_t, std::size_t>, std::set<uint32_t>> calls_measured;
};
// Global because the engine reaches the fakes through plain functions that cannot carry state.
// Tests assign a fresh value before measuring, or the counts of an earlier test would shift clock
// stretches and disturbances.
FakeMachine fake;
constexpr int64_t kFakeChainTicksPerRound = 75;
// A fixed cost per reading, independent of the rounds. The calibration has to cancel it, or the
// ticks per core cycle would come out too high.
constexpr int64_t kFakeReadingTicks = 40;
constexpr double kFakeEmptyTicksPerPass = 5;
// The framing of every run: its readings, which do not follow the clock.
constexpr double kFakeFramingTicks = 3000;

// Ticks per call at the fastest clock, 28.5 for length 7 at offset 9. The six cells of FakeGrid
// all have different costs, so a figure credited to the wrong cell would show.
double FakeCost(std::size_t length, std::size_t offset) { return 10 + 2.0 * length + 0.5 * offset; }

// Runs at the speed that the last cell run left behind: 1000 rounds take 40 + 75000 ticks at full
// speed and 40 + 82500 when slowed by 1.1. This is how the engine can notice that the clock
// changed during a measurement.
int64_t FakeAddChain(uint32_t rounds) {
  return kFakeReadingTicks +
         std::llround(static_cast<double>(kFakeChainTicksPerRound * rounds) * fake.slowness);
}

// Plays a whole measurement without calling anything: it works out the cell from the address of
// the current entry and computes the ticks for both runs. It looks at one entry only and does not
// advance the walk, so it suits sequences in which each entry has the same length and offset.
RunTicks FakeCellRun(Walk& walk, uint32_t calls, bool) {
  const char* const text = *walk.position;
  const std::size_t length = std::strlen(text);
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(text) % 16;
  const int nth = fake.cell_measurements[{length, offset}]++;
  // Stretches of a slower clock, steady over several measurements, then
  // changed between two.
  fake.slowness = (fake.measurements / 5) % 3 == 1 ? 1.1 : 1;
  // Advanced after the speed has been chosen, so runs 0 to 4 are at full speed, 5 to 9 slowed, 10
  // to 19 at full speed and 20 to 24 slowed again. The change takes effect inside a run, between
  // the chain readings around it.
  ++fake.measurements;
  if (fake.measuring) ++fake.seconds;
  // Sizing tries various numbers of calls, so recording starts only afterwards, when a cell should
  // keep the number chosen for it.
  if (fake.measuring) fake.calls_measured[{length, offset}].insert(calls);
  const double empty = kFakeFramingTicks + kFakeEmptyTicksPerPass * calls * fake.slowness;
  // Every cell's empty run is disturbed in every measurement but each
  // third of its own, wherever the passes' order puts them.
  const double disturbance = nth % 3 == 1 ? 0 : 50000;
  double cost = FakeCost(length, offset);
  if (fake.unconfirmable && fake.measuring) {
    // The index counts from 0 and includes only runs after sizing, so 3 is the fourth. The factors
    // begin 1, 1.011, 1.022, 0.9, and from then on the next lowest figure is 1, about 11 % above
    // the floor, far outside the confirming band.
    const int recorded = fake.cell_recorded[{length, offset}]++;
    cost *= recorded == 3 ? 0.9 : 1 + 0.011 * (recorded % 40);
  }
  // Only the empty run carries the disturbance. With cost 11, 1000 calls and full speed, a clean
  // pair is 8000 and 19000, a net of 11 per call, while a disturbed empty run reads 58000 and
  // would make the net negative. The right figure therefore depends on taking the empty cost from
  // a clean run.
  return {std::llround(empty + disturbance), std::llround(empty + cost * calls * fake.slowness)};
}

uint32_t FakeLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// The chain that gauges the core clock, and a clock of seconds that stands still while cells are
// sized.
Instruments FakeInstruments() {
  return {&FakeAddChain, [] { return static_cast<double>(fake.seconds); }};
}

// One routine, two offsets and three lengths make six cells. The counts expected in the time limit
// test are built on that six.
std::vector<Cell> FakeGrid(std::span<const SweepRoutine> routines) {
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{0, 7, 100};
  const std::vector<std::size_t> offsets{2, 9};
  return BuildGrid(routines, first, lengths, offsets);
}

// The pass engine over a grid's cells, as the sweep measures them.
Measurement MeasureGrid(std::span<const SweepRoutine> routines, std::span<const Cell> cells,
                        const MeasuringPlan& plan, const Instruments& instruments,
                        const ProgressReport& progress) {
  return MeasureCells(GridRunners(routines, cells), plan, instruments, progress);
}

// A routine of a fixed cost per call, for sizing.
int64_t sizing_ticks_per_call;
// The empty run costs 5 ticks a call, so the net is exactly the chosen cost times the calls. The
// calls are widened to 64 bits before multiplying, as a cost of 2^30 would overflow 32 bits at
// once. The text plays no part.
RunTicks FixedCostRun(const char*, uint32_t calls) {
  return {5 * int64_t{calls}, (5 + sizing_ticks_per_call) * int64_t{calls}};
}

// The number of calls is the target divided by the net cost per call, held within bounds and then
// brought to whole steps. At 100 ticks a call, 2,621 calls become 3,000 in steps of 1,000. A cost
// of zero or below cannot be divided by and gets the most calls. Whole steps win over the upper
// bound, as the 300,000 shows.
TEST(SweepMeasurement, SizesCallsToTheTargetWithinBoundsInWholeSteps) {
  struct Case {
    int64_t ticks_per_call;
    uint32_t step;
    uint32_t calls;
  };
  for (const Case& sizing :
       {Case{100, 1, kTargetNetTicks / 100}, Case{1, 1, kMostCalls}, Case{0, 1, kMostCalls},
        Case{-5, 1, kMostCalls}, Case{int64_t{1} << 30, 1, kFewestCalls},
        Case{100, 1000, 3000},  // 2,621 calls, in steps of a sequence
        Case{int64_t{1} << 30, 4096, 4096}, Case{1, 300000, 300000}, Case{0, 100000, 200000}}) {
    sizing_ticks_per_call = sizing.ticks_per_call;
    const CellRunner runner{[](uint32_t calls) { return FixedCostRun("", calls); }, sizing.step};
    EXPECT_EQ(ChooseCalls(runner), sizing.calls)
        << sizing.ticks_per_call << " per call, steps of " << sizing.step;
  }
}

// Follows a complete measurement on the fake machine, with at least six repetitions per cell and a
// limit of 200 seconds, and compares each counted figure with the cost the machine was built on.
TEST(SweepMeasurement, MeasuresEveryCellEveryPassAtItsOwnCostLessItsCleanestEmptyRun) {
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  fake = {};
  const int fewest = 6;
  std::size_t sized = 0;
  const Measurement measurement =
      MeasureGrid(routines, cells, {fewest, 200}, FakeInstruments(),
                  [&](std::size_t done, std::size_t total, const std::string&) {
                    // While cells are being sized the callback gets a running count that goes up
                    // by one per cell. A total of zero means that the passes have begun, and the
                    // next line uses that to start the fake's seconds and records.
                    if (total != 0) EXPECT_EQ(done, ++sized);
                    fake.measuring = total == 0;
                  });
  EXPECT_EQ(sized, cells.size());

  ASSERT_EQ(measurement.cells.size(), cells.size());
  std::size_t unsteady = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellFigures& figures = measurement.cells[i];
    const double cost = FakeCost(cells[i].length, cells[i].offset);
    // Every measurement of the cell made with the calls chosen for it.
    const std::pair<std::size_t, std::size_t> cell{cells[i].length, cells[i].offset};
    EXPECT_EQ(fake.calls_measured[cell], std::set<uint32_t>{figures.calls})
        << "length " << cells[i].length << ", offset " << cells[i].offset;
    // The first passes measure every cell once each.
    std::vector<int> passes;
    for (const Repetition& repetition : figures.repetitions) passes.push_back(repetition.pass);
    ASSERT_GE(passes.size(), static_cast<std::size_t>(fewest));
    // Later passes may pick out cells that need more work, so only the first six are required to
    // have visited the cell in turn.
    for (int pass = 0; pass < fewest; ++pass) EXPECT_EQ(passes[pass], pass);
    // A slow stretch of the clock is taken out; a measurement across a
    // change of clock does not count; disturbed empty runs change nothing.
    std::size_t steady = 0;
    for (const Repetition& repetition : figures.repetitions) {
      if (!repetition.counts) continue;
      ++steady;
      // The tolerance is a hundred-thousandth of the cost. A slowdown of 10 % left in, or one
      // disturbed empty run subtracted, would miss it by far.
      EXPECT_NEAR(repetition.ticks, cost, cost * 1e-5) << "pass " << repetition.pass;
    }
    EXPECT_GE(steady, kConfirmingRepetitions);
    unsteady += figures.repetitions.size() - steady;
    EXPECT_TRUE(figures.confirmed);
  }
  // Makes sure that the run did meet a change of clock. Without one, the branch that skips
  // uncounted repetitions would not have been exercised.
  EXPECT_GT(unsteady, 0u);
  // Ticks per core cycle at the fastest clock, the readings' cost left out.
  EXPECT_DOUBLE_EQ(measurement.calibration.ticks_per_core_cycle,
                   static_cast<double>(kFakeChainTicksPerRound) / kAddsPerRound);
  EXPECT_TRUE(measurement.calibration.confirmed);
}

// The limit is tested between single measurements, not between passes: 20 seconds allow 20
// measurements, three passes over six cells and two more. The fewest repetitions come first, so a
// limit of 0 still gives 6 measurements for one repetition per cell and 18 for three.
TEST(SweepMeasurement, StopsAtTheTimeLimitOnceEveryCellHasItsFewestRepetitions) {
  // Floors that are never confirmed never settle: the sweep runs to its
  // limit.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  struct Case {
    int fewest;
    double limit;
    std::size_t measurements;  // the fake clock moves on a second per measurement
  };
  // A limit shorter than the fewest repetitions take does not cut them short.
  for (const Case& limit_case : {Case{1, 0, 6}, Case{1, 3, 6}, Case{1, 20, 20}, Case{1, 41, 41},
                                 Case{3, 0, 18}, Case{3, 25, 25}}) {
    fake = {};
    fake.unconfirmable = true;
    const Measurement measurement = MeasureGrid(
        routines, cells, {limit_case.fewest, limit_case.limit}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    std::size_t measurements = 0;
    for (const CellFigures& cell : measurement.cells) {
      EXPECT_GE(cell.repetitions.size(), static_cast<std::size_t>(limit_case.fewest));
      // So few measurements are all kept as repetitions, including those that do not count, so the
      // two numbers agree. The test with thousands shows where they part.
      EXPECT_EQ(cell.measurements, cell.repetitions.size());
      EXPECT_FALSE(cell.settled);
      measurements += cell.repetitions.size();
    }
    EXPECT_EQ(measurements, limit_case.measurements)
        << limit_case.fewest << " at least, " << limit_case.limit << " s";
    // Seconds are whole numbers that rise by one per measurement, so they match the count exactly.
    EXPECT_EQ(measurement.seconds, static_cast<double>(limit_case.measurements));
    EXPECT_FALSE(measurement.ended_settled);
  }
}

TEST(SweepMeasurement, KeepsABoundedSampleOfALongSweepWithItsFloor) {
  // A cell measured thousands of times keeps an even sample of them, the
  // lowest among them: its floor is the lowest of all it measured.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{100};
  const std::vector<std::size_t> offsets{0};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  fake = {};
  fake.unconfirmable = true;
  const Measurement measurement = MeasureGrid(
      routines, cells, {1, 5000}, FakeInstruments(),
      [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
  const CellFigures& cell = measurement.cells.front();
  // The number of measurements made is reported apart from the repetitions kept. The sample stays
  // between 512 and 1024, which means that most of the 5000 figures are dropped.
  EXPECT_EQ(cell.measurements, 5000u);
  EXPECT_LE(cell.repetitions.size(), 1024u);
  EXPECT_GE(cell.repetitions.size(), 512u);
  // The one low measurement among thousands is kept: the floor.
  EXPECT_NEAR(Floor(cell.repetitions), 0.9 * FakeCost(100, 0), 1e-3);
  // The floor is 0.9 times 210, that is 189, and was met once, so it stays unconfirmed however
  // long the sweep goes on.
  EXPECT_FALSE(cell.confirmed);
}

TEST(SweepMeasurement, EndsBeforeTheTimeLimitOnceEveryFloorHasSettled) {
  // Exact costs confirm at once: once every cell's revisits have found no
  // lower floor, the sweep ends, long before its limit.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<Cell> cells = FakeGrid(routines);
  fake = {};
  const Measurement measurement = MeasureGrid(
      routines, cells, {3, 1000}, FakeInstruments(),
      [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
  EXPECT_TRUE(measurement.ended_settled);
  // Far below the 1000 seconds allowed. The bound is loose on purpose, since the exact number of
  // revisits is up to the engine.
  EXPECT_LT(measurement.seconds, 200);
  for (const CellFigures& cell : measurement.cells) {
    EXPECT_TRUE(cell.confirmed);
    EXPECT_TRUE(cell.settled);
  }
}

TEST(SweepMeasurement, GivesAGridCellAndAOneLengthWorkloadTheSameFigure) {
  // The same text measured as a grid cell and as a workload of that one
  // length at offset 0, on the stand-in machine: one figure per call.
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeCellRun)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{16};
  const std::vector<std::size_t> offsets{0};
  const std::vector<Cell> grid = BuildGrid(routines, first, lengths, offsets);
  // A single line of length 16, weight 1 and offset 0 makes each text of the workload the same
  // cell for FakeCellRun, which looks only at the current entry.
  const MixFile one_length("16 1 0\n");
  const std::vector<Mix> mixes{ParseMix(one_length.Path(), kLongestLength)};
  const std::vector<std::size_t> footprints{16384};
  const std::vector<Dependence> independent{Dependence::Independent};
  const std::vector<WorkloadCell> workload = BuildWorkloadCells(first, 1, 1, independent);
  // Holds the buffers that the texts lie in, so it is kept in a variable that outlives the runners
  // made from it.
  const WorkloadLayouts layouts(routines, workload, mixes, footprints);
  const auto floor_of = [](std::span<const CellRunner> runners) {
    // Resets the machine inside the helper, so both ways of measuring start with the same clock
    // stretches and the same disturbances and can be compared.
    fake = {};
    // Enough passes to meet the fastest clock.
    const Measurement measurement = MeasureCells(
        runners, {12, 50}, FakeInstruments(),
        [](std::size_t, std::size_t total, const std::string&) { fake.measuring = total == 0; });
    return Floor(measurement.cells.front().repetitions);
  };
  const double grid_floor = floor_of(GridRunners(routines, grid));
  const double workload_floor = floor_of(WorkloadRunners(routines, workload, layouts));
  // FakeCost(16, 0) is 10 + 32 = 42. Checking against it first shows that the two figures do not
  // merely share an error.
  EXPECT_NEAR(grid_floor, FakeCost(16, 0), 1e-3);
  EXPECT_NEAR(workload_floor, grid_floor, 1e-3);
}

// ---- Verdicts ---------------------------------------------------------------

TEST(SweepVerdicts, CallAChangeOnlyWhereBothFloorsStandAndTheyLieBeyondTheThreshold) {
  const auto floor = [](double cycles, std::vector<double> levels = {}, bool confirmed = true,
                        bool settled = true) {
    // The floor is itself a level and goes in front, so the cases list only the levels above it.
    levels.insert(levels.begin(), cycles);
    return FloorEvidence{cycles, confirmed, settled, levels};
  };
  struct Case {
    const char* what;
    FloorEvidence old_floor;
    FloorEvidence new_floor;
    Verdict verdict;
  };
  // The ratio is new over old, and a change needs more than the threshold, so 105 against 100 is
  // still the same. An unconfirmed or unsettled floor gives Unsure even when the figures are
  // equal. So does a level of one side near the floor of the other: with 100 against 80 and 101,
  // the old cell may simply not have met the faster level. Levels that meet no floor, 140 and 160,
  // do no harm.
  const Case cases[] = {
      {"identical floors", floor(100), floor(100), Verdict::Same},
      {"apart by less than the threshold", floor(100), floor(104.9), Verdict::Same},
      {"apart by exactly the threshold", floor(100), floor(105), Verdict::Same},
      {"apart by more, slower", floor(100), floor(106), Verdict::Slower},
      {"apart by more, faster", floor(100), floor(94), Verdict::Faster},
      {"one side unconfirmed", floor(100, {}, false), floor(150), Verdict::Unsure},
      {"unconfirmed, however close", floor(100), floor(100, {}, false), Verdict::Unsure},
      {"a floor still falling", floor(100), floor(130, {}, true, false), Verdict::Unsure},
      {"levels apart", floor(100, {140}), floor(120, {160}), Verdict::Slower},
      {"the new cell has a level at the old floor", floor(100), floor(80, {101}), Verdict::Unsure},
      {"the old cell has a level at the new floor", floor(100, {119}), floor(120), Verdict::Unsure},
      {"a floor of no cost", floor(0), floor(5), Verdict::Unsure},
  };
  for (const Case& change : cases) {
    EXPECT_EQ(JudgeChange(change.old_floor, change.new_floor, kDefaultThreshold).verdict,
              change.verdict)
        << change.what;
  }
  // 120 over 100: a ratio above 1 means that the new side costs more.
  EXPECT_DOUBLE_EQ(JudgeChange(floor(100), floor(120), kDefaultThreshold).ratio, 1.2);
  EXPECT_STREQ(JudgeChange(floor(100, {}, false), floor(120), 0.05).reason, "unconfirmed");
  // The threshold is the caller's.
  EXPECT_EQ(JudgeChange(floor(100), floor(104), 0.02).verdict, Verdict::Slower);
}

// Mixes a short name with one of over 60 characters, since a long name in a column too narrow for
// it would push the figures of its row to the right.
TEST(SweepVerdicts, ComparisonTableKeepsItsColumnsForLongWorkloadNames) {
  const Change same{1.0, Verdict::Same, ""};
  const std::vector<ComparedCell> cells = {
      {"strlen/len:5/offset:0", "strlen", 8.5, 8.5, same},
      {"StringLength_Mmx_Min/mix:spec2017/footprint:16384/independent", "StringLength_Mmx_Min",
       23.5, 23.5, same},
  };
  const std::string table =
      FormatComparison(OutputFormat::Table, {"old.json", {}}, {"new.json", {}}, 0.05, cells);
  // Every cell's row, and the heading, put its ratio's last digit in one column.
  std::istringstream lines(table);
  std::set<std::size_t> ratio_ends;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t ratio = line.find(" 1.0000 ");
    const std::size_t heading = line.find("  ratio  ");
    if (line.find('/') != std::string::npos && ratio != std::string::npos) {
      // Both search strings have their last visible character six places in, the final 0 of the
      // ratio and the o of the heading, so the positions can go into one set. Columns line up
      // exactly when that set has a single member.
      ratio_ends.insert(ratio + 6);
    }
    if (line.rfind("cell ", 0) == 0 && heading != std::string::npos) {
      ratio_ends.insert(heading + 6);
    }
  }
  EXPECT_EQ(ratio_ends.size(), 1u) << table;
}

// ---- Statistics -------------------------------------------------------------

TEST(SweepStatistics, SummarizesWithInterpolatedQuartiles) {
  struct Case {
    std::vector<double> figures;
    Summary summary;
  };
  // Quartiles are interpolated between sorted neighbours at a quarter, half and three quarters of
  // the way along n - 1 steps. For 1, 2, 3, 4 the lower quartile lies at 0.75 and gives 1.75, the
  // upper at 2.25 and gives 3.25. The input need not be sorted.
  const Case cases[] = {
      {{5}, {5, 5, 5, 5, 5}},
      {{3, 1, 2}, {1, 1.5, 2, 2.5, 3}},
      {{4, 1, 3, 2}, {1, 1.75, 2.5, 3.25, 4}},
      {{10, 10, 10, 10, 50}, {10, 10, 10, 10, 50}},
      {{-1, 1}, {-1, -0.5, 0, 0.5, 1}},
  };
  for (const Case& summary_case : cases) {
    const Summary summary = Summarize(summary_case.figures);
    EXPECT_DOUBLE_EQ(summary.min, summary_case.summary.min);
    EXPECT_DOUBLE_EQ(summary.q1, summary_case.summary.q1);
    EXPECT_DOUBLE_EQ(summary.median, summary_case.summary.median);
    EXPECT_DOUBLE_EQ(summary.q3, summary_case.summary.q3);
    EXPECT_DOUBLE_EQ(summary.max, summary_case.summary.max);
  }
}

// The spread is the distance between the quartiles over the absolute median: 98 to 102 about 100
// is 0.04, and -6 to -4 about -5 is 0.4. Taking the absolute value keeps it from turning negative.
// When median and distance are both 0, the spread is 0 and not a division by zero.
TEST(SweepStatistics, MarksASpreadAboveFivePercentOfTheMedian) {
  struct Case {
    Summary summary;
    double spread;
    bool wide;
  };
  const Case cases[] = {
      {{100, 98, 100, 102, 130}, 0.04, false},      // an outlier does not widen it
      {{100, 97.5, 100, 102.5, 103}, 0.05, false},  // exactly 5 %: not above it
      {{100, 97, 100, 103, 103}, 0.06, true},      {{1, 2, 4, 6, 9}, 1.0, true},
      {{-10, -6, -5, -4, 0}, 0.4, true},  // measured against the median's size
      {{-102, -101, -100, -99, -98}, 0.02, false}, {{0, 0, 0, 0, 0}, 0, false},
  };
  for (const Case& spread_case : cases) {
    // Picks the Spread that takes a Summary, not the helper above that builds repetitions under
    // the same name.
    EXPECT_DOUBLE_EQ(Spread(spread_case.summary), spread_case.spread)
        << "median " << spread_case.summary.median;
    EXPECT_EQ(IsWideSpread(spread_case.summary), spread_case.wide)
        << "median " << spread_case.summary.median;
  }
  EXPECT_TRUE(IsWideSpread({-1, -0.5, 0, 0.5, 1}));  // a spread about a median of 0
}

// ---- Results ----------------------------------------------------------------

SweepContext TestContext() {
  SweepContext context{};
  context.date = "2026-12-22T06:04:16+00:00";
  context.host_name = "host";
  context.executable = "strlen_sweep";
  context.system = "Linux";
  context.processor = "a processor";
  context.processors = 2;
  context.pinned_processor = 1;
  context.priority_raised = true;
  context.repetitions = 3;
  context.time_limit_seconds = 25;
  context.passes = 7;
  context.seconds = 9.5;
  context.calibration = {0.5, true, 2.0};  // two cycles and half a nanosecond per tick
  // Three cells, one unconfirmed, one unsettled, and a quarter of the measurements noisy. The
  // numbers match TestCells, as the formatted headings take them from here.
  context.noise = {3, 1, 1, 0.25};
  return context;
}

// Three cells at offset 1 in two routines, the last of them unconfirmed, unsettled and widely
// spread. The expected texts of the formatting tests are worked out from these numbers.
std::vector<CellResult> TestCells() {
  std::vector<CellResult> cells;
  for (const auto& [routine, length, ticks, confirmed, levels] :
       {std::tuple{"QorbStrLen1A", 191, std::vector<double>{80, 76, 78}, true,
                   std::vector<double>{76}},
        std::tuple{"QorbStrLen1A", 1024, std::vector<double>{400, 404, 402}, true,
                   std::vector<double>{400, 430.25}},
        std::tuple{"StrSizeA", 0, std::vector<double>{5, 9, 6}, false, std::vector<double>{5}}}) {
    // One measurement more than there are figures stands for one that did not count. The same flag
    // fills both settled and confirmed, so a cell here has either both or neither.
    cells.push_back({routine, static_cast<std::size_t>(length), 1, std::nullopt, 1000, ticks,
                     ticks.size() + 1, confirmed,
                     CellJudgement{Summarize(ticks), confirmed, levels, 0}});
  }
  return cells;
}

TEST(SweepResults, JsonFollowsGoogleBenchmarksLayout) {
  // The last argument asks for the single repetitions as well as the aggregates.
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), TestCells(), true));
  // The clock rates follow from the calibration: 2 ticks per nanosecond make a counter of 2000
  // MHz, and at half a tick per core cycle the core runs at twice that, 4000 MHz.
  const nlohmann::json expected_context = {
      {"date", "2026-12-22T06:04:16+00:00"},
      {"host_name", "host"},
      {"executable", "strlen_sweep"},
      {"num_cpus", 2},
      {"mhz_per_cpu", 4000},  // the core's: twice the counter's
      {"cpu_scaling_enabled", false},
      {"library_build_type", "release"},
      {"system", "Linux"},
      {"processor", "a processor"},
      {"pinned_processor", 1},
      {"priority_raised", true},
      {"ticks_per_core_cycle", 0.5},
      {"calibration_confirmed", true},
      {"ticks_per_ns", 2.0},
      {"counter_mhz", 2000.0},
      {"repetitions", 3},
      {"time_limit_seconds", 25.0},
      {"passes", 7},
      {"seconds", 9.5},
      {"ended", "time limit"},
      {"cells", 3},
      {"unconfirmed_cells", 1},
      {"unsettled_cells", 1},
      {"noisy_measurements", 0.25},
  };
  EXPECT_EQ(json["context"], expected_context);
  const nlohmann::json& benchmarks = json["benchmarks"];
  ASSERT_EQ(benchmarks.size(), 3u * (3 + 5));

  // A cell's repetitions in order, then its aggregates.
  const char* const aggregates[] = {"min", "q1", "median", "q3", "max"};
  for (std::size_t i = 0; i < 8; ++i) {
    // Each cell takes up eight entries, three repetitions and then five aggregates, so entry 8
    // begins the second cell and entry 16 the third.
    const nlohmann::json& entry = benchmarks[8 + i];
    EXPECT_EQ(entry["run_name"], "QorbStrLen1A/len:1024/offset:1");
    EXPECT_EQ(entry["family_index"], 0);
    EXPECT_EQ(entry["per_family_instance_index"], 1);
    EXPECT_EQ(entry["time_unit"], "ns");
    EXPECT_EQ(entry["repetitions"], 3);
    if (i < 3) {
      EXPECT_EQ(entry["name"], "QorbStrLen1A/len:1024/offset:1");
      EXPECT_EQ(entry["run_type"], "iteration");
      EXPECT_EQ(entry["repetition_index"], i);
      EXPECT_EQ(entry["iterations"], 1000);
    } else {
      EXPECT_EQ(entry["name"], std::string("QorbStrLen1A/len:1024/offset:1_") + aggregates[i - 3]);
      EXPECT_EQ(entry["run_type"], "aggregate");
      EXPECT_EQ(entry["aggregate_name"], aggregates[i - 3]);
    }
  }
  const nlohmann::json& second_repetition = benchmarks[8 + 1];
  EXPECT_DOUBLE_EQ(second_repetition["ticks"], 404);
  // 404 ticks at half a tick per cycle are 808 cycles, and at two ticks per nanosecond 202 ns.
  EXPECT_DOUBLE_EQ(second_repetition["core_cycles"], 808);
  EXPECT_DOUBLE_EQ(second_repetition["real_time"], 202);
  EXPECT_DOUBLE_EQ(second_repetition["cpu_time"], 202);
  // 400, 404, 402: each aggregate in ticks, core cycles and nanoseconds.
  const double aggregate_ticks[] = {400, 401, 402, 403, 404};
  for (std::size_t i = 0; i < 5; ++i) {
    const nlohmann::json& aggregate = benchmarks[8 + 3 + i];
    EXPECT_DOUBLE_EQ(aggregate["ticks"], aggregate_ticks[i]) << aggregates[i];
    EXPECT_DOUBLE_EQ(aggregate["core_cycles"], 2 * aggregate_ticks[i]) << aggregates[i];
    EXPECT_DOUBLE_EQ(aggregate["real_time"], aggregate_ticks[i] / 2) << aggregates[i];
    // For an aggregate, the iterations are the number of repetitions behind it, not the 1000 calls
    // of each.
    EXPECT_EQ(aggregate["iterations"], 3) << aggregates[i];
    EXPECT_EQ(aggregate.contains("levels"), i == 0) << aggregates[i];
  }
  EXPECT_EQ(benchmarks[8 + 3]["confirmed"], true);
  EXPECT_EQ(benchmarks[8 + 3]["levels"], nlohmann::json::array({400, 430.25}));
  EXPECT_EQ(benchmarks[16 + 3]["confirmed"], false);
  EXPECT_EQ(benchmarks[16]["family_index"], 1);  // the next routine
  EXPECT_EQ(benchmarks[16]["per_family_instance_index"], 0);
  // Every measurement made is counted, those that do not count too.
  EXPECT_EQ(benchmarks[8 + 3]["measurements"], 4);
  EXPECT_EQ(benchmarks[8 + 3]["settled"], true);

  // Compact, the default: the aggregates alone, the same ones.
  const nlohmann::json compact = nlohmann::json::parse(FormatJson(TestContext(), TestCells()));
  ASSERT_EQ(compact["benchmarks"].size(), 3u * 5);
  for (std::size_t i = 0; i < 15; ++i) {
    // Maps a compact index to the full list by skipping the three repetitions in front of each
    // cell's aggregates. Index 7 is the second cell's median, which is entry 8 + 3 + 2 = 13 there.
    EXPECT_EQ(compact["benchmarks"][i], benchmarks[(i / 5) * 8 + 3 + i % 5]) << i;
  }
}

// A line break at the very end adds no empty line, so the last element is the last row of the
// text.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(SweepResults, JudgeEveryCellAgainstTheBaselinesCellOfTheSameText) {
  std::vector<CellResult> cells = TestCells();  // QorbStrLen1A at 191 and 1024, StrSizeA at 0
  for (const auto& [length, ticks] : {std::pair{191, 60.0}, {1024, 400.0}}) {
    // A copy of the first cell keeps offset 1, so the baseline cells differ from the measured ones
    // only in routine, length and floor. The lowest figure and the levels are changed together
    // because the judgement looks at both.
    CellResult baseline = cells.front();
    baseline.routine = "_strlen";
    baseline.length = static_cast<std::size_t>(length);
    baseline.judgement.summary.min = ticks;
    baseline.judgement.levels = {ticks};
    cells.push_back(baseline);
  }
  CompareWithBaseline(cells, "_strlen", kDefaultThreshold);
  // 76 against 60: slower; 400 against 400: the same; StrSizeA at length
  // 0 has no baseline cell; the baseline's own cells say so.
  ASSERT_TRUE(cells[0].versus_baseline.has_value());
  EXPECT_EQ(cells[0].versus_baseline->verdict, Verdict::Slower);
  EXPECT_DOUBLE_EQ(cells[0].versus_baseline->ratio, 76.0 / 60);
  EXPECT_EQ(cells[1].versus_baseline->verdict, Verdict::Same);
  EXPECT_FALSE(cells[2].versus_baseline.has_value());
  EXPECT_FALSE(cells[2].is_baseline);
  EXPECT_TRUE(cells[3].is_baseline);
  EXPECT_FALSE(cells[3].versus_baseline.has_value());

  // Row 0 is the heading, so cell i is in row i + 1. A cell without a counterpart leaves ratio and
  // verdict empty, while a cell of the baseline itself has no ratio but the word baseline.
  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  EXPECT_EQ(rows[0].substr(rows[0].size() - 14), ",ratio,verdict");
  EXPECT_EQ(rows[1].substr(rows[1].size() - 16), ",1.266667,slower");
  EXPECT_EQ(rows[3].substr(rows[3].size() - 2), ",,");
  EXPECT_EQ(rows[4].substr(rows[4].size() - 10), ",,baseline");
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), cells));
  EXPECT_EQ(json["benchmarks"][0]["verdict"], "slower");
  EXPECT_DOUBLE_EQ(json["benchmarks"][0]["ratio"], 76.0 / 60);
  // The compact form has five entries per cell, so entry 15 is the first one of the fourth cell,
  // the baseline's at 191.
  EXPECT_EQ(json["benchmarks"][15]["verdict"], "baseline");
  EXPECT_NE(FormatTable(TestContext(), cells).find("  1.267 slower"), std::string::npos);
}

TEST(SweepResults, SummarizeEachRoutineAndTheFastestPerBand) {
  // Two routines at 0, 16 and 1024 characters, aligned and not: A costs
  // 10 + 0.5 a byte, B 20 + 0.25 a byte (ticks are half a cycle).
  std::vector<CellResult> cells;
  for (const auto& [routine, fixed, per_byte] : {std::tuple{"A", 10.0, 0.5}, {"B", 20.0, 0.25}}) {
    for (const std::size_t offset : {0u, 1u}) {
      for (const std::size_t length : {0u, 16u, 1024u}) {
        CellResult cell = TestCells().front();
        cell.routine = routine;
        cell.length = length;
        cell.offset = offset;
        // Turns cycles into ticks, as the context has half a tick per cycle. The floors in cycles
        // are then 10, 18 and 522 for A and 20, 24 and 276 for B.
        cell.judgement.summary.min = (fixed + per_byte * static_cast<double>(length)) / 2;
        cells.push_back(cell);
      }
    }
  }
  const SweepSummary summary = SummarizeSweep(TestContext(), cells);
  ASSERT_EQ(summary.routines.size(), 2u);
  EXPECT_EQ(summary.routines[0].routine, "A");
  EXPECT_DOUBLE_EQ(summary.routines[0].fixed_cost, 10);
  EXPECT_EQ(summary.routines[0].longest, 1024u);
  // The rate is taken at the longest text, fixed cost included: 1024 characters in 276 cycles,
  // about 3.7 a cycle and below the 4 that the cost per byte alone suggests.
  EXPECT_DOUBLE_EQ(summary.routines[1].bytes_per_cycle, 1024.0 / (20 + 256));
  // 0-16: A; 257-1024 and beyond: B; bands with no cell are left out.
  std::vector<std::string> fastest;
  for (const Fastest& best : summary.fastest) fastest.push_back(best.where + " " + best.routine);
  EXPECT_EQ(fastest, (std::vector<std::string>{"0-16 aligned A", "0-16 unaligned A",
                                               "257-1024 aligned B", "257-1024 unaligned B"}));
  // The margin is the runner-up's cost over the winner's, here 522 / 276, or about 1.89.
  EXPECT_NEAR(summary.fastest[2].margin, (10 + 512.0) / (20 + 256), 1e-12);
  EXPECT_TRUE(summary.baseline.empty());
  CompareWithBaseline(cells, "A", kDefaultThreshold);
  const SweepSummary against = SummarizeSweep(TestContext(), cells);
  // The baseline routine is not listed against itself, so B alone remains. Its ratios are 2 at
  // length 0, 24/18 at 16 and 276/522 at 1024, each at two offsets.
  ASSERT_EQ(against.baseline.size(), 1u);
  EXPECT_EQ(against.baseline[0].routine, "B");
  EXPECT_EQ(against.baseline[0].changes.Cells(), 6u);
  EXPECT_EQ(against.baseline[0].changes.Count(Verdict::Slower), 4u);  // 0 and 16
  EXPECT_EQ(against.baseline[0].changes.Count(Verdict::Faster), 2u);  // 1024
}

TEST(SweepResults, TableAndCsvGiveEveryCellWithItsSpreadConfirmationAndLevels) {
  const std::vector<CellResult> cells = TestCells();
  const std::string table = FormatTable(TestContext(), cells);
  EXPECT_NE(table.find("0.500 ticks per core cycle, 2.0000 ticks per ns"), std::string::npos);
  EXPECT_NE(table.find("7 passes in 9.5 s (at least 3 repetitions a cell, at most 25 s), ended at "
                       "the time limit with 1 cells unsettled; 1 of 3 cells unconfirmed; 25.0 % "
                       "of the measurements more than 5 % above"),
            std::string::npos);
  // The cells' rows, then the summary.
  const std::size_t summary_start = table.find("\nper routine: the fixed cost");
  ASSERT_NE(summary_start, std::string::npos);
  // QorbStrLen1A's shortest text: 76 ticks, two cycles a tick.
  EXPECT_NE(table.find("QorbStrLen1A             152.00 cycles at 191"), std::string::npos)
      << table;
  // Cuts the text before the summary, so the three cell rows are the last lines and can be counted
  // from the end, whatever the heading looks like.
  const std::vector<std::string> table_lines = Lines(table.substr(0, summary_start));
  ASSERT_GE(table_lines.size(), 3u);
  // The floor in ticks, cycles and ns; the median and quartiles in ticks;
  // then what is to be said of the cell.
  EXPECT_EQ(table_lines[table_lines.size() - 3],
            "QorbStrLen1A             191      1       76.0      152.0      38.00       78.0"
            "       77.0       79.0    2.6%");
  const std::string& second = table_lines[table_lines.size() - 2];
  // The quartiles 401 and 403 about 402 give 0.5 %. The level 430.25 lies exactly halfway between
  // two printable values and comes out as 430.2, since ties round to the even digit.
  EXPECT_EQ(second.substr(second.size() - 26), " 0.5% levels 400.0 / 430.2");
  // The figures 5, 6 and 9 have quartiles 5.5 and 7.5, a third of the median 6, hence the word
  // wide.
  EXPECT_EQ(table_lines.back().substr(0, 8), "StrSizeA");
  EXPECT_EQ(table_lines.back().substr(table_lines.back().size() - 17),
            " wide unconfirmed");  // 5, 6, 9

  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 27), "routine,length,offset,calls");
  EXPECT_EQ(rows[0].substr(rows[0].size() - 25), ",confirmed,settled,levels");
  EXPECT_EQ(rows[1],
            "QorbStrLen1A,191,1,1000,3,76.000,77.000,78.000,79.000,80.000,152.000,156.000,"
            "38.0000,39.0000,0.0256,0,1,1,76.000");
  // Levels are joined by semicolons, since a comma would begin a new CSV field. The three flags
  // before them are wide, confirmed and settled.
  EXPECT_EQ(rows[2].substr(rows[2].size() - 22), ",0,1,1,400.000;430.250");
  EXPECT_EQ(rows[3].substr(0, 20), "StrSizeA,0,1,1000,3,");
  EXPECT_EQ(rows[3].substr(rows[3].size() - 12), ",1,0,0,5.000");
}

// ---- Results file -----------------------------------------------------------

std::string ReadAll(const std::string& path) {
  // Binary mode keeps line ends untouched, so contents can be compared byte for byte. A file that
  // cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SweepResultsFile, ReplacesAnExistingFileOnlyWithACompleteResult) {
  const std::string path = ScratchPath("sweep_results_file_test.json");
  std::ofstream(path, std::ios::binary) << "old results";
  {
    // This destination is destroyed without a delivery, as when a sweep breaks off. The file must
    // be unchanged both while the object exists and after it is gone.
    ResultsDestination destination(path);
    EXPECT_EQ(ReadAll(path), "old results");  // a failed sweep leaves it as it was
  }
  EXPECT_EQ(ReadAll(path), "old results");
  {
    // The contents are read only after the block has ended, so the check covers the state that the
    // destructor leaves as well as what Deliver wrote.
    ResultsDestination destination(path);
    destination.Deliver("new results\n");
  }
  EXPECT_EQ(ReadAll(path), "new results\n");
  std::remove(path.c_str());
}

// The constructor itself must throw, so that a long sweep is not run for a result that cannot be
// stored. The two places are a folder that does not exist and a path that is itself a folder.
TEST(SweepResultsFile, RefusesAPlaceThatCannotBeWrittenBeforeAnySweep) {
  EXPECT_THROW(ResultsDestination(::testing::TempDir() + "no/such/folder/results.json"),
               UsageError);
  // Braces keep this an expression. With parentheses the statement could be read as the
  // declaration of a function, and nothing would be constructed.
  EXPECT_THROW(ResultsDestination{::testing::TempDir()}, UsageError);
}

}  // namespace
