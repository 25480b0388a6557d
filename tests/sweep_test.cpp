#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/command_line.h"
#include "sweep/grid.h"
#include "sweep/measurement.h"
#include "sweep/results.h"
#include "sweep/results_file.h"
#include "sweep/routine_table.h"
#include "sweep/statistics.h"

namespace {

// ---- Command line -----------------------------------------------------------

// Every routine of the catalogue, by index.
std::vector<std::size_t> AllRoutines() {
  std::vector<std::size_t> all(SweepRoutines().size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

std::optional<SweepOptions> Parse(std::vector<const char*> arguments, std::ostream& help) {
  arguments.insert(arguments.begin(), "strlen_sweep");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), SweepRoutines(),
                          help);
}

SweepOptions ParseValid(std::vector<const char*> arguments) {
  std::ostringstream help;
  std::optional<SweepOptions> options = Parse(std::move(arguments), help);
  EXPECT_TRUE(options.has_value());
  return options.value_or(SweepOptions{});
}

struct BadCommandLine {
  std::vector<const char*> arguments;
  const char* complaint;  // a part of the one-line message
};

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
};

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

TEST(SweepCommandLine, DefaultsToEveryRoutineTheDefaultGridAndFifteenRepetitions) {
  const SweepOptions options = ParseValid({});
  EXPECT_EQ(options.routines, AllRoutines());
  EXPECT_EQ(options.lengths, DefaultLengths());
  EXPECT_EQ(options.offsets, (std::vector<std::size_t>{0, 1, 4, 7}));
  EXPECT_EQ(options.repetitions, 15);
  EXPECT_EQ(options.format, OutputFormat::Table);
  EXPECT_TRUE(options.output_path.empty());
}

TEST(SweepCommandLine, ReadsListsRangesAndChoices) {
  const SweepOptions options = ParseValid(
      {"--routines", "_strlen,QorbStrLen1A,_strlen", "--lengths", "191,3-5,0,4", "--offsets", "all",
       "--repetitions", "3", "--format", "json", "--output", "out.json"});
  EXPECT_EQ(options.routines, (std::vector<std::size_t>{2, 7}));  // in the table's order
  EXPECT_EQ(options.lengths, (std::vector<std::size_t>{0, 3, 4, 5, 191}));
  EXPECT_EQ(options.offsets.size(), 16u);
  EXPECT_EQ(options.offsets.back(), 15u);
  EXPECT_EQ(options.repetitions, 3);
  EXPECT_EQ(options.format, OutputFormat::Json);
  EXPECT_EQ(options.output_path, "out.json");
  EXPECT_EQ(ParseValid({"--lengths", "1048576"}).lengths.back(), kLongestLength);
}

TEST(SweepCommandLine, HelpIsWrittenAndNoSweepRuns) {
  std::ostringstream help;
  EXPECT_FALSE(Parse({"--help"}, help).has_value());
  EXPECT_NE(help.str().find("--repetitions"), std::string::npos);
}

// ---- Grid -------------------------------------------------------------------

TEST(SweepGrid, DefaultLengthsRunToFourThousandWithTheReportsLengths) {
  const std::vector<std::size_t> lengths = DefaultLengths();
  for (std::size_t length = 0; length <= 64; ++length) EXPECT_EQ(lengths[length], length);
  EXPECT_EQ(lengths.back(), 4096u);
  EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
  for (const std::size_t length : {128u, 191u, 1024u, 2048u}) {
    EXPECT_NE(std::find(lengths.begin(), lengths.end(), length), lengths.end()) << length;
  }
}

uint32_t NoLength(const char*) { return 0; }
RunTicks NoTicks(const char*, uint32_t) { return {0, 0}; }

// A routine of the given name and start alignment, with `length` and
// `run_ticks` standing in for its calls.
SweepRoutine FakeRoutine(std::string_view name, std::size_t start_alignment,
                         uint32_t (*length)(const char*) = &NoLength,
                         RunTicks (*run_ticks)(const char*, uint32_t) = &NoTicks) {
  return {
      {name, CallConvention::Stdcall, start_alignment, 0, kReadsExact, false}, length, run_ticks};
}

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
  const std::optional<WrongResult> wrong = FindWrongResult(routines, cells);
  EXPECT_FALSE(wrong.has_value()) << routines[wrong->cell.routine].facts.name << " gave "
                                  << wrong->result << " for length " << wrong->cell.length
                                  << " at offset " << wrong->cell.offset;
}

TEST(SweepGrid, PlacesEachTextAtItsOffsetAfterAnyLongerOne) {
  PlaceText(300, 15);
  const char* const text = PlaceText(5, 3);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % 64, 3u);
  EXPECT_EQ(OffsetOfPlacedText(text), 3u);
  EXPECT_EQ(std::string(text), "my ot");
  for (int i = -67; i < 0; ++i) EXPECT_EQ(text[i], '\0') << i;  // back over the line before
  for (int i = 5; i < 5 + 64; ++i) EXPECT_EQ(text[i], '\0') << i;
  EXPECT_THROW(PlaceText(kLongestLength + 1, 0), std::invalid_argument);
  EXPECT_THROW(OffsetOfPlacedText(text + kOffsetCount), std::invalid_argument);
}

uint32_t OffByOneAtLengthFiveOffsetThree(const char* text) {
  const auto length = static_cast<uint32_t>(std::strlen(text));
  const bool trap = length == 5 && reinterpret_cast<std::uintptr_t>(text) % 16 == 3;
  return trap ? length + 1 : length;
}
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

// ---- Measurement ------------------------------------------------------------

// A routine of a fixed cost per call, recording what it was asked to run.
struct FakeCall {
  std::size_t length;
  std::size_t offset;
  uint32_t calls;
};
std::vector<FakeCall> fake_calls;
int64_t fake_ticks_per_call;
constexpr int64_t kFakeEmptyTicksPerPass = 5;
// Added to every third measurement's empty run, as a disturbance would be.
int64_t fake_disturbance;

RunTicks FakeRunTicks(const char* text, uint32_t calls) {
  fake_calls.push_back({std::strlen(text), reinterpret_cast<std::uintptr_t>(text) % 16, calls});
  const int64_t empty = kFakeEmptyTicksPerPass * calls;
  const int64_t disturbance = fake_calls.size() % 3 == 0 ? fake_disturbance : 0;
  return {empty + disturbance, empty + fake_ticks_per_call * calls};
}
uint32_t FakeLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

TEST(SweepMeasurement, SizesCallsToTheTargetWithinBounds) {
  const SweepRoutine routine = FakeRoutine("fake", 1, &FakeLength, &FakeRunTicks);
  const char text[] = "abc";
  struct Case {
    int64_t ticks_per_call;
    uint32_t calls;
  };
  fake_disturbance = 0;
  for (const Case& sizing :
       {Case{100, kTargetNetTicks / 100}, Case{1, kMostCalls}, Case{0, kMostCalls},
        Case{-5, kMostCalls}, Case{int64_t{1} << 30, kFewestCalls}}) {
    fake_ticks_per_call = sizing.ticks_per_call;
    EXPECT_EQ(ChooseCalls(routine, text), sizing.calls) << sizing.ticks_per_call << " per call";
  }
}

TEST(SweepMeasurement, MeasuresEveryCellOncePerPassOnItsOwnTextLessItsCleanestEmptyRun) {
  const SweepRoutine routines[] = {FakeRoutine("fake", 1, &FakeLength, &FakeRunTicks)};
  const std::vector<std::size_t> first{0};
  const std::vector<std::size_t> lengths{0, 7, 100};
  const std::vector<std::size_t> offsets{2, 9};
  const std::vector<Cell> cells = BuildGrid(routines, first, lengths, offsets);
  fake_ticks_per_call = 40;
  fake_disturbance = 0;
  fake_calls.clear();
  std::size_t last_done = 0;
  std::size_t last_total = 0;
  const std::vector<CellFigures> figures =
      MeasureGrid(routines, cells, 4, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(done, last_done + 1);
        last_done = done;
        last_total = total;
        // Once sized, some empty runs are disturbed: no figure may drop.
        if (done == cells.size()) fake_disturbance = 1000000;
      });
  EXPECT_EQ(last_done, last_total);
  EXPECT_EQ(last_total, cells.size() * (1 + 4));

  ASSERT_EQ(figures.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(figures[i].calls, kTargetNetTicks / 40);
    EXPECT_EQ(figures[i].ticks, std::vector<double>(4, 40.0));
    // Each of the four passes measured the cell on its own text with the
    // calls chosen for it; the sizing probes came before.
    std::size_t measured = 0;
    for (std::size_t call = fake_calls.size() - 4 * cells.size(); call < fake_calls.size();
         ++call) {
      const FakeCall& fake = fake_calls[call];
      if (fake.length == cells[i].length && fake.offset == cells[i].offset) {
        EXPECT_EQ(fake.calls, figures[i].calls);
        ++measured;
      }
    }
    EXPECT_EQ(measured, 4u);
  }
}

// ---- Statistics -------------------------------------------------------------

TEST(SweepStatistics, SummarizesWithInterpolatedQuartiles) {
  struct Case {
    std::vector<double> figures;
    Summary summary;
  };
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
  context.calibration = {0.5, 2.0};  // two cycles and half a nanosecond per tick
  return context;
}

std::vector<CellResult> TestCells() {
  std::vector<CellResult> cells;
  for (const auto& [routine, length, ticks] :
       {std::tuple{"QorbStrLen1A", 191, std::vector<double>{80, 76, 78}},
        std::tuple{"QorbStrLen1A", 1024, std::vector<double>{400, 404, 402}},
        std::tuple{"StrSizeA", 0, std::vector<double>{5, 9, 6}}}) {
    cells.push_back({routine, static_cast<std::size_t>(length), 1, 1000, ticks, Summarize(ticks)});
  }
  return cells;
}

TEST(SweepResults, JsonFollowsGoogleBenchmarksLayout) {
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), TestCells()));
  const nlohmann::json expected_context = {
      {"date", "2026-12-22T06:04:16+00:00"},
      {"host_name", "host"},
      {"executable", "strlen_sweep"},
      {"num_cpus", 2},
      {"mhz_per_cpu", 2000},
      {"cpu_scaling_enabled", false},
      {"library_build_type", "release"},
      {"system", "Linux"},
      {"processor", "a processor"},
      {"pinned_processor", 1},
      {"priority_raised", true},
      {"ticks_per_core_cycle", 0.5},
      {"ticks_per_ns", 2.0},
      {"repetitions", 3},
  };
  EXPECT_EQ(json["context"], expected_context);
  const nlohmann::json& benchmarks = json["benchmarks"];
  ASSERT_EQ(benchmarks.size(), 3u * (3 + 5));

  // A cell's repetitions in order, then its aggregates.
  const char* const aggregates[] = {"min", "q1", "median", "q3", "max"};
  for (std::size_t i = 0; i < 8; ++i) {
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
    EXPECT_EQ(aggregate["iterations"], 3) << aggregates[i];
  }
  EXPECT_EQ(benchmarks[16]["family_index"], 1);  // the next routine
  EXPECT_EQ(benchmarks[16]["per_family_instance_index"], 0);
}

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(SweepResults, TableAndCsvGiveEveryCellWithItsSpreadMarked) {
  const std::vector<CellResult> cells = TestCells();
  const std::string table = FormatTable(TestContext(), cells);
  EXPECT_NE(table.find("0.500 ticks per core cycle, 2.0000 ticks per ns"), std::string::npos);
  const std::vector<std::string> table_lines = Lines(table);
  ASSERT_GE(table_lines.size(), 3u);
  // The minimum in ticks, cycles and ns; the median and quartiles in ticks.
  EXPECT_EQ(table_lines[table_lines.size() - 3],
            "QorbStrLen1A             191      1       76.0      152.0      38.00       78.0"
            "       77.0       79.0    2.6%");
  EXPECT_EQ(table_lines.back().substr(0, 8), "StrSizeA");
  EXPECT_EQ(table_lines.back().substr(table_lines.back().size() - 5), " wide");  // 5, 6, 9
  EXPECT_EQ(table.find("% wide"), table.rfind("% wide"));

  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 27), "routine,length,offset,calls");
  EXPECT_EQ(rows[1],
            "QorbStrLen1A,191,1,1000,3,76.000,77.000,78.000,79.000,80.000,152.000,156.000,"
            "38.0000,39.0000,0.0256,0");
  EXPECT_EQ(rows[3].substr(0, 20), "StrSizeA,0,1,1000,3,");
  EXPECT_EQ(rows[3].back(), '1');
}

// ---- Results file -----------------------------------------------------------

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file name in the temporary folder that no other test run, in this
// build tree or another, picks at the same time.
std::string ScratchPath(const std::string& stem) {
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return ::testing::TempDir() + stem + suffix;
}

TEST(SweepResultsFile, ReplacesAnExistingFileOnlyWithACompleteResult) {
  const std::string path = ScratchPath("sweep_results_file_test.json");
  std::ofstream(path, std::ios::binary) << "old results";
  {
    ResultsDestination destination(path);
    EXPECT_EQ(ReadAll(path), "old results");  // a failed sweep leaves it as it was
  }
  EXPECT_EQ(ReadAll(path), "old results");
  {
    ResultsDestination destination(path);
    destination.Deliver("new results\n");
  }
  EXPECT_EQ(ReadAll(path), "new results\n");
  std::remove(path.c_str());
}

TEST(SweepResultsFile, RefusesAPlaceThatCannotBeWrittenBeforeAnySweep) {
  EXPECT_THROW(ResultsDestination(::testing::TempDir() + "no/such/folder/results.json"),
               UsageError);
  EXPECT_THROW(ResultsDestination{::testing::TempDir()}, UsageError);
}

}  // namespace
