#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/basics/usage_error.h"
#include "sweep/basics/write_error.h"
#include "sweep/files/formats.h"
#include "sweep/files/results_file.h"
#include "sweep/files/sweep_file.h"
#include "sweep/judging/judgement.h"
#include "sweep/judging/pairs.h"
#include "sweep/judging/statistics.h"
#include "sweep/judging/verdict.h"
#include "sweep/results/cell_result.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/comparison.h"
#include "sweep/telling/summary.h"
#include "sweep/telling/table.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;

// Splits at newlines and drops them. A newline that ends the text adds no empty last line, so a
// CSV of a heading and four cells gives five entries, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// ---- Comparisons --------------------------------------------------------------

TEST(SweepVerdicts, ComparisonTableKeepsItsColumnsForLongWorkloadNames) {
  const Change same{1.0, Verdict::Same, Reason::None};
  const Comparison cells{{{"strlen/len:5/offset:0", "strlen", 8.5, 8.5, same},
                          {"StringLength_Mmx_Min/mix:spec2017/footprint:16384/independent",
                           "StringLength_Mmx_Min", 23.5, 23.5, same}},
                         0};
  // Every cell's row, and the heading, put its ratio's last digit in one
  // column, in the narrow table and in the one with every detail.
  for (const bool details : {false, true}) {
    const std::string table = FormatComparison(OutputFormat::Table, {"old.json", {}},
                                               {"new.json", {}}, 0.05, cells, details);
    const char* const ratio_text = details ? " 1.0000 " : " 1.000 ";
    std::istringstream lines(table);
    std::set<std::size_t> ratio_ends;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t ratio = line.find(ratio_text);
      const std::size_t heading = line.find(" ratio ");
      if (line.find("16K") != std::string::npos || line.find('/') != std::string::npos) {
        if (ratio != std::string::npos) ratio_ends.insert(ratio + std::strlen(ratio_text) - 1);
      }
      if (line.rfind("cell ", 0) == 0 && heading != std::string::npos) {
        ratio_ends.insert(heading + 6);
      }
    }
    EXPECT_EQ(ratio_ends.size(), 1u) << table;
    // The narrow table names a workload's cell as a user writes it.
    EXPECT_EQ(table.find("StringLength_Mmx_Min spec2017 16K independent ") != std::string::npos,
              !details)
        << table;
  }
}

TEST(SweepVerdicts, CompareCallsNoChangeBetweenSweepsOfMachinesApart) {
  // Six forks a side, the new sweep's floors `factor` times the old's in
  // every fork: slower or the same, unless a call that only returns cost
  // the two sweeps more than 10 % apart (the host's other work slowed the
  // whole second sweep), whichever conventions only one of them measured,
  // or they ran on different processors: then no verdict at all, `same`
  // neither, which would pass a slower build measured on a faster machine.
  // A sweep that does not name its processor is taken at its word.
  const ProcessorSignature family_25{25, 17, 1}, family_26{26, 2, 1};
  const auto sweep = [](const char* path, double factor, std::map<std::string, double> probes,
                        std::optional<ProcessorSignature> processor) {
    std::vector<double> forks{10, 10.1, 10.2, 10.3, 10.4, 10.5};
    for (double& floor : forks) floor *= factor;
    return SweepFile{path,
                     {SweepFileCell{"_strlen/len:9/offset:0", "_strlen/len:9/offset:0", "_strlen",
                                    FloorEvidence{forks[0], true, true, {forks[0]}, forks}}},
                     MachineEvidence{processor, std::move(probes)}};
  };
  struct Case {
    double factor;
    std::map<std::string, double> new_probes;
    std::optional<ProcessorSignature> new_processor;
    Verdict verdict;
    Reason reason;
  };
  const Case cases[] = {
      {1.3, {{"stdcall", 4.1}}, family_26, Verdict::Slower, Reason::None},
      {1.3, {{"stdcall", 4.74}}, family_26, Verdict::Unsure, Reason::MachinesApart},
      {1.3, {{"stdcall", 3.5}, {"cdecl", 9}}, family_26, Verdict::Unsure, Reason::MachinesApart},
      {1.3, {{"cdecl", 9}}, family_26, Verdict::Slower, Reason::None},
      {1.3, {}, family_26, Verdict::Slower, Reason::None},
      {1.01, {{"stdcall", 4.74}}, family_26, Verdict::Unsure, Reason::MachinesApart},
      {1.0, {{"stdcall", 5.85}}, family_26, Verdict::Unsure, Reason::MachinesApart},
      {1.01, {{"stdcall", 4.25}}, family_26, Verdict::Same, Reason::None},
      {1.3, {{"stdcall", 3.9}}, family_25, Verdict::Unsure, Reason::ProcessorsApart},
      {1.01, {{"stdcall", 3.9}}, family_25, Verdict::Unsure, Reason::ProcessorsApart},
      {1.01,
       {{"stdcall", 3.9}},
       ProcessorSignature{26, 2, 0},
       Verdict::Unsure,
       Reason::ProcessorsApart},
      {1.3, {{"stdcall", 3.9}}, std::nullopt, Verdict::Slower, Reason::None},
  };
  for (const Case& test : cases) {
    const Comparison compared = CompareSweeps(
        sweep("old.json", 1, {{"stdcall", 3.9}}, family_26),
        sweep("new.json", test.factor, test.new_probes, test.new_processor), kDefaultThreshold);
    ASSERT_EQ(compared.cells.size(), 1u);
    EXPECT_EQ(compared.cells[0].change.verdict, test.verdict)
        << test.factor << ", " << test.new_probes.size() << " probes, "
        << ReasonText(compared.cells[0].change.reason);
    EXPECT_EQ(compared.cells[0].change.reason, test.reason) << test.factor;
  }
  // Three sweeps whose middle one's call cost lay apart: the repeat report
  // says why nothing between it and either neighbour was judged.
  const SweepFile three[] = {sweep("a.json", 1, {{"stdcall", 3.9}}, family_26),
                             sweep("b.json", 1, {{"stdcall", 4.74}}, family_26),
                             sweep("c.json", 1, {{"stdcall", 3.9}}, family_26)};
  const std::string repeat = FormatRepeatability(OutputFormat::Table, three, kDefaultThreshold);
  const std::string why =
      "  no cell could be judged: all 1 are unsure (1 a call cost the two sweeps' machines "
      "apart)\n";
  EXPECT_NE(repeat.find("a.json -> b.json: faster 0.0 % slower 0.0 % same 0.0 % unsure 100.0 %\n" +
                        why + "b.json -> c.json"),
            std::string::npos)
      << repeat;
  EXPECT_NE(repeat.find("unsure 100.0 %\n" + why, repeat.find("b.json -> c.json")),
            std::string::npos)
      << repeat;
  // Between two that could be judged, no such line.
  const SweepFile judged[] = {three[0], three[2], three[0]};
  EXPECT_EQ(FormatRepeatability(OutputFormat::Table, judged, kDefaultThreshold)
                .find("no cell could be judged"),
            std::string::npos);
}

TEST(SweepVerdicts, CompareShowsNoRatioForAFloorOfNoCostOrBelowAndLeavesItOutOfTheMean) {
  const auto cell = [](const std::string& name, double cycles) {
    return SweepFileCell{name, name, name.substr(0, name.find('/')),
                         FloorEvidence{cycles, true, true, {cycles}}};
  };
  // _strlen: floors of 0 and -2, and one that doubles, which alone makes
  // its mean; QorbStrLen1A has no ratio at all.
  const SweepFile old_sweep{
      "old.json",
      {cell("_strlen/len:0/offset:0", 8), cell("_strlen/len:5/offset:0", 20),
       cell("_strlen/len:9/offset:0", 100), cell("QorbStrLen1A/len:9/offset:0", 0)}};
  const SweepFile new_sweep{
      "new.json",
      {cell("_strlen/len:0/offset:0", 0), cell("_strlen/len:5/offset:0", -2),
       cell("_strlen/len:9/offset:0", 200), cell("QorbStrLen1A/len:9/offset:0", 40)}};
  const Comparison cells = CompareSweeps(old_sweep, new_sweep, kDefaultThreshold);
  const std::vector<std::string> csv =
      Lines(FormatComparison(OutputFormat::Csv, old_sweep, new_sweep, kDefaultThreshold, cells));
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[1],
            "_strlen/len:0/offset:0,_strlen,8.0000,0.0000,,unsure,a floor of no cost or below");
  EXPECT_EQ(csv[2],
            "_strlen/len:5/offset:0,_strlen,20.0000,-2.0000,,unsure,a floor of no cost or below");
  EXPECT_EQ(csv[3], "_strlen/len:9/offset:0,_strlen,100.0000,200.0000,2.000000,slower,");
  const std::string table =
      FormatComparison(OutputFormat::Table, old_sweep, new_sweep, kDefaultThreshold, cells);
  EXPECT_NE(table.find("     8.00     0.00      - unsure (no cost)\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\nunsure (no cost): a floor of no cost or below\n"), std::string::npos)
      << table;
  EXPECT_NE(
      table.find("\n_strlen                     3    2.0000       0       1       0       2\n"),
      std::string::npos)
      << table;
  EXPECT_NE(
      table.find("\nQorbStrLen1A                1         -       0       0       0       1\n"),
      std::string::npos)
      << table;
  const nlohmann::json json = nlohmann::json::parse(
      FormatComparison(OutputFormat::Json, old_sweep, new_sweep, kDefaultThreshold, cells));
  EXPECT_TRUE(json["cells"][0]["ratio"].is_null()) << json["cells"][0];
  EXPECT_TRUE(json["cells"][1]["ratio"].is_null()) << json["cells"][1];
  EXPECT_EQ(json["summary"][0]["geometric_mean_ratio"], 2.0);
  EXPECT_TRUE(json["summary"][1]["geometric_mean_ratio"].is_null()) << json["summary"][1];
}

TEST(SweepVerdicts, CompareSaysHowManyCellsItLeftOutThatOnlySomeSweepsHold) {
  const auto sweep = [](const char* path, std::initializer_list<const char*> names) {
    SweepFile file{path, {}};
    for (const std::string name : names) {
      file.cells.push_back(
          {name, name, name.substr(0, name.find('/')), FloorEvidence{10, true, true, {10}}});
    }
    return file;
  };
  // a and d are old's alone, e and f new's.
  const SweepFile old_sweep = sweep("old.json", {"strlen/len:1/offset:0", "a/len:1/offset:0",
                                                 "b/len:1/offset:0", "d/len:1/offset:0"});
  const SweepFile new_sweep = sweep("new.json", {"b/len:1/offset:0", "strlen/len:1/offset:0",
                                                 "e/len:1/offset:0", "f/len:1/offset:0"});
  const Comparison comparison = CompareSweeps(old_sweep, new_sweep, kDefaultThreshold);
  EXPECT_EQ(comparison.cells.size(), 2u);
  EXPECT_EQ(comparison.left_out, 4u);
  EXPECT_EQ(Lines(FormatComparison(OutputFormat::Table, old_sweep, new_sweep, kDefaultThreshold,
                                   comparison))[0],
            "strlen_sweep compare: new.json against old.json");
  EXPECT_EQ(Lines(FormatComparison(OutputFormat::Table, old_sweep, new_sweep, kDefaultThreshold,
                                   comparison))[1],
            "2 cells in both, 4 left out, which only one of them holds");
  EXPECT_EQ(nlohmann::json::parse(FormatComparison(OutputFormat::Json, old_sweep, new_sweep,
                                                   kDefaultThreshold,
                                                   comparison))["context"]["left_out_cells"],
            4);
  // Three: b and strlen are in all of them; a, d, e and f left out.
  const SweepFile third =
      sweep("third.json", {"strlen/len:1/offset:0", "b/len:1/offset:0", "e/len:1/offset:0"});
  const SweepFile sweeps[] = {old_sweep, new_sweep, third};
  EXPECT_EQ(CellsShared(sweeps).shared, 2u);
  EXPECT_EQ(CellsShared(sweeps).left_out, 4u);
  EXPECT_NE(FormatRepeatability(OutputFormat::Table, sweeps, kDefaultThreshold)
                .find("\n2 cells in all of them, 4 left out, which only some of them hold\n"),
            std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(FormatRepeatability(
                OutputFormat::Json, sweeps, kDefaultThreshold))["context"]["left_out_cells"],
            4);
}

// ---- Sweep files ------------------------------------------------------------

// A sweep's JSON with a `min` aggregate for each of `names`, at two core
// cycles a tick, each confirmed and settled, and one median.
nlohmann::json SweepJson(const std::vector<std::string>& names) {
  nlohmann::json benchmarks = nlohmann::json::array();
  // The levels are in ticks while core_cycles is in cycles. At 0.5 ticks a cycle, the levels 5 and
  // 6 are read back as 10 and 12 cycles, and the 5 ticks agree with the 10 core cycles.
  for (const std::string& name : names) {
    benchmarks.push_back({{"name", name + "_min"},
                          {"run_name", name},
                          {"run_type", "aggregate"},
                          {"aggregate_name", "min"},
                          {"ticks", 5.0},
                          {"core_cycles", 10.0},
                          {"confirmed", true},
                          {"settled", true},
                          {"levels", {5.0, 6.0}}});
  }
  // The median repeats the first cell's run_name, and a reader must neither take it for a cell nor
  // for a duplicate. It comes last, so with a single name it is entry 1, which one of the spoiled
  // cases relies on. The list of names must not be empty, as front() is taken.
  benchmarks.push_back({{"name", names.front() + "_median"},
                        {"run_name", names.front()},
                        {"run_type", "aggregate"},
                        {"aggregate_name", "median"},
                        {"core_cycles", 11.0}});
  return {{"context", {{"ticks_per_core_cycle", 0.5}}}, {"benchmarks", benchmarks}};
}

TEST(SweepFiles, RefuseAFieldOfTheWrongKindInOneLineNamingTheFileAndTheField) {
  using Json = nlohmann::json;
  struct Case {
    const char* field;  // what the message names
    std::function<void(Json&)> spoil;
  };
  const Case cases[] = {
      {"context", [](Json& json) { json = Json::array(); }},
      {"context", [](Json& json) { json["context"] = "none"; }},
      {"ticks_per_core_cycle", [](Json& json) { json["context"]["ticks_per_core_cycle"] = "2"; }},
      {"benchmarks", [](Json& json) { json["benchmarks"] = Json::object(); }},
      {"entry", [](Json& json) { json["benchmarks"][0] = 5; }},
      {"run_type", [](Json& json) { json["benchmarks"][0]["run_type"] = 1; }},
      {"aggregate_name", [](Json& json) { json["benchmarks"][0]["aggregate_name"] = false; }},
      {"aggregate_name", [](Json& json) { json["benchmarks"][1]["aggregate_name"] = nullptr; }},
      {"run_name", [](Json& json) { json["benchmarks"][0]["run_name"] = 7; }},
      {"core_cycles", [](Json& json) { json["benchmarks"][0]["core_cycles"] = "10"; }},
      {"core_cycles", [](Json& json) { json["benchmarks"][0].erase("core_cycles"); }},
      {"confirmed", [](Json& json) { json["benchmarks"][0]["confirmed"] = "yes"; }},
      {"settled", [](Json& json) { json["benchmarks"][0]["settled"] = "yes"; }},
      {"levels", [](Json& json) { json["benchmarks"][0]["levels"] = 5.0; }},
      {"levels",
       [](Json& json) {
         json["benchmarks"][0]["levels"] = {5.0, "6"};
       }},
      {"fork_floors",
       [](Json& json) {
         json["benchmarks"][0]["fork_floors"] = {5.0, "6"};
       }},
      {"call_probe_ticks", [](Json& json) { json["context"]["call_probe_ticks"] = 3; }},
      {"stdcall",
       [](Json& json) {
         json["context"]["call_probe_ticks"] = {{"stdcall", "3"}};
       }},
      {"processor_family", [](Json& json) { json["context"]["processor_family"] = "26"; }},
      {"processor_model", [](Json& json) { json["context"]["processor_model"] = -2; }},
      {"family, model and stepping", [](Json& json) { json["context"]["processor_family"] = 26; }},
      {"processor", [](Json& json) { json["context"]["processor"] = 5; }},
      // More forks than two sweeps' rank test can take: it would count
      // ways past any memory.
      {"fork_floors",
       [](Json& json) { json["benchmarks"][0]["fork_floors"] = std::vector<double>(31, 5.0); }},
  };
  for (const Case& bad : cases) {
    Json json = SweepJson({"strlen/len:16/offset:0"});
    bad.spoil(json);
    const ScratchFile file("sweep.json", json.dump());
    try {
      ReadSweepFile(file.Path());
      ADD_FAILURE() << "accepted " << json.dump();
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("'" + file.Path() + "' is not a sweep's JSON: "), std::string::npos)
          << message;
      EXPECT_NE(message.find(bad.field), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    } catch (const std::exception& error) {
      ADD_FAILURE() << json.dump() << ": escaped as " << error.what();
    }
  }
  // Left out, a field is the older sweeps': settled, and the levels.
  Json json = SweepJson({"strlen/len:16/offset:0"});
  json["benchmarks"][0].erase("settled");
  json["benchmarks"][0].erase("levels");
  const ScratchFile file("sweep.json", json.dump());
  const SweepFile sweep = ReadSweepFile(file.Path());
  ASSERT_EQ(sweep.cells.size(), 1u);
  EXPECT_TRUE(sweep.cells[0].floor.settled);
  EXPECT_TRUE(sweep.cells[0].floor.levels.empty());
}

TEST(SweepFiles, RefuseTwoCellsThatPairAsOneNamingTheFileAndTheCell) {
  // The first set spells the routine in three ways at one length and offset; the second repeats a
  // workload's name exactly. In both, the message has to name the last entry, the one whose
  // arrival makes the clash certain.
  const std::vector<std::string> duplicates[] = {
      {"strlen/len:16/offset:0", "_strlen/len:16/offset:0", "lstrlenA/len:16/offset:0"},
      {"_strlen/mix:spec2017/footprint:16384/chained",
       "_strlen/mix:spec2017/footprint:16384/chained"},
  };
  for (const std::vector<std::string>& names : duplicates) {
    const ScratchFile file("sweep.json", SweepJson(names).dump());
    try {
      ReadSweepFile(file.Path());
      ADD_FAILURE() << "accepted " << names.back() << " twice";
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.Path()), std::string::npos) << message;
      EXPECT_NE(message.find(names.back()), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
  // The same routine at two offsets makes two cells. The document also holds a median with the
  // first cell's run_name, so this shows that other aggregates do not count as a second cell.
  const ScratchFile file("sweep.json",
                         SweepJson({"strlen/len:16/offset:0", "strlen/len:16/offset:1"}).dump());
  const SweepFile sweep = ReadSweepFile(file.Path());
  ASSERT_EQ(sweep.cells.size(), 2u);
  // Levels of 5 and 6 ticks, divided by 0.5 ticks a core cycle.
  EXPECT_EQ(sweep.cells[1].floor.levels, (std::vector<double>{10, 12}));
}

// ---- Results ----------------------------------------------------------------

SweepContext TestContext() {
  // Value-initialized, so any field not set below is zero or empty rather than indeterminate.
  SweepContext context{};
  context.date = "2026-12-22T06:04:16+00:00";
  context.host_name = "host";
  context.executable = "strlen_sweep";
  context.system = "Linux";
  context.processor = "a processor";
  context.processor_signature = ProcessorSignature{26, 2, 1};
  context.processors = 2;
  context.pinned_processor = 1;
  context.priority_raised = true;
  context.repetitions = 3;
  context.time_limit_seconds = 25;
  context.passes = 7;
  context.seconds = 9.5;
  // The core's 4000 MHz in the JSON follows from these: 2.0 ticks a nanosecond are a counter of
  // 2000 MHz, and at 0.5 ticks a cycle the core runs twice as fast.
  context.calibration = {0.5, true, 2.0};  // two cycles and half a nanosecond per tick
  context.call_probe_ticks = {0, 2.5, 0};  // stdcall's alone
  context.impossible_measurements = 4;
  context.noise = {3, 1, 1, 0.25};
  // One fork that repeats the whole sweep's figures, with false for having ended settled, which is
  // why the output says it ended at the time limit. It copies the calibration, so that has to be
  // set before this line.
  context.forks = {{1, true, context.calibration, 7, 9.5, false, 4}};
  context.jobs = 1;
  return context;
}

// TestContext, its table with every figure of each cell.
SweepContext DetailedContext() {
  SweepContext context = TestContext();
  context.details = true;
  return context;
}

std::vector<CellResult> TestCells() {
  std::vector<CellResult> cells;
  for (const auto& [routine, length, ticks, confirmed, levels] :
       {std::tuple{"QorbStrLen1A", 191, std::vector<double>{80, 76, 78}, true,
                   std::vector<double>{76}},
        std::tuple{"QorbStrLen1A", 1024, std::vector<double>{400, 404, 402}, true,
                   std::vector<double>{400, 430.25}},
        std::tuple{"StrSizeA", 0, std::vector<double>{5, 9, 6}, false, std::vector<double>{5}}}) {
    CellResult& cell = cells.emplace_back();
    cell.routine = routine;
    cell.length = static_cast<std::size_t>(length);
    cell.offset = 1;
    cell.calls = 1000;
    cell.ticks = ticks;
    cell.measurements = ticks.size() + 1;
    cell.settled = confirmed;
    cell.judgement = CellJudgement{Summarize(ticks), confirmed, levels, 0, 0};
    // As a sweep of one process gives them.
    cell.fork_floors = {levels.front()};
    cell.fork_median = levels.front();
    cell.states = {{levels.front(), 1}};
    // Measured at its placement 2.
    cell.fork_placements = {2};
    cell.placements = JudgePlacements(cell.fork_floors, cell.fork_placements);
  }
  return cells;
}

TEST(SweepResults, JsonFollowsGoogleBenchmarksLayout) {
  // With true as the last argument each repetition is listed before its cell's aggregates. Without
  // it the aggregates stand alone, which the end of this test compares with the same entries here.
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), TestCells(), true));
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
      {"impossible_measurements", 4},
      {"noisy_measurements", 0.25},
      {"call_probe_ticks", {{"stdcall", 2.5}}},
      {"processor_family", 26},
      {"processor_model", 2},
      {"processor_stepping", 1},
      {"forks", 1},
      {"jobs", 1},
      {"fork_runs",
       {{{"pinned_processor", 1},
         {"priority_raised", true},
         {"ticks_per_core_cycle", 0.5},
         {"calibration_confirmed", true},
         {"ticks_per_ns", 2.0},
         {"passes", 7},
         {"seconds", 9.5},
         {"ended", "time limit"},
         {"impossible_measurements", 4}}}},
  };
  // Compared as a whole object, so a key added to the context without being listed here fails the
  // test just as a wrong value does.
  EXPECT_EQ(json["context"], expected_context);
  // Read back as compare reads it: the processor two sweeps are judged on.
  const ScratchFile file("sweep.json", json.dump());
  const SweepFile read = ReadSweepFile(file.Path());
  EXPECT_EQ(read.processor, "a processor");
  EXPECT_EQ(read.machine.processor, (ProcessorSignature{26, 2, 1}));
  const nlohmann::json& benchmarks = json["benchmarks"];
  // Each of the three cells gives 3 repetitions and 5 aggregates, so a cell's entries start at a
  // multiple of 8 and its minimum is 3 further on. The checks index by this: 8 + 3 is the second
  // cell's minimum, 16 + 3 the third's.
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
      // For a repetition, iterations is the number of calls in it; for an aggregate it is the
      // number of repetitions summed up, 3 here.
      EXPECT_EQ(entry["iterations"], 1000);
    } else {
      EXPECT_EQ(entry["name"], std::string("QorbStrLen1A/len:1024/offset:1_") + aggregates[i - 3]);
      EXPECT_EQ(entry["run_type"], "aggregate");
      EXPECT_EQ(entry["aggregate_name"], aggregates[i - 3]);
    }
  }
  const nlohmann::json& second_repetition = benchmarks[8 + 1];
  EXPECT_DOUBLE_EQ(second_repetition["ticks"], 404);
  // 404 ticks at 0.5 ticks a cycle are 808 cycles, and at 2 ticks a nanosecond 202 ns. A cell's
  // real and cpu time are the same figure.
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
    // The levels belong to the floor, so only the minimum's entry carries them.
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
    // Maps a compact entry to its place in the full list. Entry 7 is the second cell's third
    // aggregate: (7 / 5) * 8 + 3 + 7 % 5 = 13, its median.
    EXPECT_EQ(compact["benchmarks"][i], benchmarks[(i / 5) * 8 + 3 + i % 5]) << i;
  }
}

// A cell's pairs in six forks, their log ratios `scatter` about `ratio`
// (by default within 0.3 % of it), each fork a pair of either order.
PairedRatio PairedNear(double ratio, const std::vector<double>& scatter = {-0.0025, -0.0015,
                                                                         -0.0005, 0.0005, 0.0015,
                                                                         0.0025}) {
  std::vector<std::vector<PairRatio>> forks;
  for (const double log_ratio : scatter) {
    const auto at = static_cast<float>(10 * ratio * std::exp(log_ratio));
    forks.push_back({{at, 10, 0, true}, {at, 10, 1, false}});
  }
  return JudgePairs(forks).value();
}

TEST(SweepResults, JudgeEveryCellAgainstTheBaselinesCellOfTheSameTextByItsPairs) {
  // The twin leans by 2 % and scatters by up to 8 % about it in its forks:
  // a noise above the threshold, which it raises in every cell of the
  // run; every cell's pairs lean with it.
  const double lean = 1.02;
  std::vector<CellResult> cells = TestCells();  // QorbStrLen1A at 191 and 1024, StrSizeA at 0
  cells[0].paired = PairedNear(lean * 76.0 / 60);
  cells[1].paired = PairedNear(lean * 1.001);
  const std::vector<double> scattered{-0.077, -0.02, -0.01, 0.01, 0.02, 0.077};
  for (const auto& [length, ticks] : {std::pair{191, 60.0}, {1024, 400.0}}) {
    CellResult baseline = cells.front();
    baseline.routine = "_strlen";
    baseline.length = static_cast<std::size_t>(length);
    baseline.judgement.summary.min = ticks;
    baseline.judgement.levels = {ticks};
    baseline.paired = PairedNear(lean, scattered);  // its twin
    cells.push_back(baseline);
  }
  CompareWithBaseline(cells, "_strlen", kDefaultThreshold);
  // The units' median absolute deviation is 2 %: 2.81 robust scales of it.
  const double noise = 0.0868;
  // 1.267 in every fork once the lean is out: slower, beyond the noise
  // too; 1.001: unsure, where the twin strays by more than the threshold;
  // StrSizeA at length 0 has no baseline cell; the baseline's own cells
  // say so.
  ASSERT_TRUE(cells[0].versus_baseline.has_value());
  EXPECT_EQ(cells[0].versus_baseline->change.verdict, Verdict::Slower);
  EXPECT_NEAR(cells[0].versus_baseline->change.ratio.value_or(0), 76.0 / 60, 1e-6);
  EXPECT_FALSE(cells[0].versus_baseline->judged_at_noise);
  EXPECT_EQ(cells[1].versus_baseline->change.reason, Reason::NoisyTwin);
  EXPECT_TRUE(cells[1].versus_baseline->judged_at_noise);
  EXPECT_NEAR(cells[1].versus_baseline->threshold, noise, 1e-4);
  EXPECT_FALSE(cells[2].versus_baseline.has_value());
  EXPECT_FALSE(cells[2].is_baseline);
  EXPECT_TRUE(cells[3].is_baseline);
  EXPECT_FALSE(cells[3].versus_baseline.has_value());
  // The twin's noise is the run's: every baseline cell holds it, and every
  // cell is judged at it.
  for (const std::size_t i : {3, 4}) EXPECT_NEAR(cells[i].twin_noise.value_or(0), noise, 1e-4);
  EXPECT_EQ(cells[0].versus_baseline->noise, cells[3].twin_noise);
  EXPECT_EQ(cells[1].versus_baseline->noise, cells[3].twin_noise);
  EXPECT_FALSE(cells[0].twin_noise.has_value());

  // Each writer gives the ratio with the lean taken out, and the lean; the
  // baseline's own line its twin as measured; and the placement spread the
  // verdict took (these stand-ins have no placements: one is set here).
  cells[0].versus_baseline->placement_spread = 0.0123;
  const std::string noise_text = Printed("%.6f", *cells[3].twin_noise);
  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  EXPECT_EQ(rows[0].substr(rows[0].find(",ratio,")),
            ",ratio,ratio_low,ratio_high,pairs,verdict,reason,threshold,noise,twin_lean,"
            "paired_placement_spread");
  EXPECT_EQ(rows[1].substr(rows[1].find(",1.266")),
            ",1.266667,1.263504,1.269837,12,slower,," + noise_text + "," + noise_text +
                ",1.020000,0.012300");
  EXPECT_EQ(rows[3].substr(rows[3].size() - 10), ",,,,,,,,,,");
  EXPECT_EQ(rows[4].substr(rows[4].find(",1.020000,")).substr(27),
            ",12,baseline,,," + noise_text + ",,");
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), cells));
  EXPECT_EQ(json["benchmarks"][0]["verdict"], "slower");
  EXPECT_EQ(json["benchmarks"][0]["paired_placement_spread"], 0.0123);
  EXPECT_NEAR(json["benchmarks"][0]["ratio"].get<double>(), 76.0 / 60, 1e-6);
  EXPECT_NEAR(json["benchmarks"][0]["fork_ratios"][0].get<double>(),
              76.0 / 60 * std::exp(-0.0025), 1e-6);
  EXPECT_EQ(json["benchmarks"][0]["pairs"], 12);
  EXPECT_NEAR(json["benchmarks"][0]["twin_lean"].get<double>(), lean, 1e-6);
  EXPECT_EQ(json["benchmarks"][15]["verdict"], "baseline");
  EXPECT_NEAR(json["benchmarks"][15]["twin"]["ratio"].get<double>(), lean, 1e-6);
  EXPECT_NEAR(json["benchmarks"][15]["twin"]["noise"].get<double>(), noise, 1e-4);
  const std::string table = FormatTable(DetailedContext(), cells);
  // Where the twin's noise decided the verdict, the table says so.
  EXPECT_NE(table.find("  1.267 [1.264-1.270] slower\n"), std::string::npos) << table;
  EXPECT_NE(
      table.find("  1.001 [0.999-1.004] unsure (the twin's noise above the threshold) noise 8.7 %"),
      std::string::npos)
      << table;
  EXPECT_NE(table.find("  1.020 [0.944-1.102] baseline"), std::string::npos) << table;
  // The narrow table: the ratio, its interval and the verdict with its
  // reason's label, the noise a note, each explained once under the table.
  const std::string narrow = FormatTable(TestContext(), cells);
  for (const char* text :
       {" 1.267 1.264-1.270 slower\n", " 1.001 0.999-1.004 unsure (noisy twin) ln\n",
        " 1.020 0.944-1.102 baseline\n",
        "\nn noise: the twin strays beyond the threshold",
        "\nunsure (noisy twin): the twin's noise above the threshold\n"}) {
    EXPECT_NE(narrow.find(text), std::string::npos) << text << "\n" << narrow;
  }
}

TEST(SweepResults, JudgeAWorkloadCellOnlyAgainstTheBaselinesCellOfTheSameTexts) {
  // An aligned-only routine's workload is measured on texts of its own:
  // the baseline's cell of the same mix is not its texts.
  std::vector<CellResult> cells;
  for (const auto& [routine, aligned] :
       {std::pair{"base", false}, {"aligned", true}, {"any", false}}) {
    CellResult cell = TestCells().front();
    cell.routine = routine;
    cell.workload = WorkloadKey{"spec2017", 16384, Dependence::Independent, aligned, 12.9};
    cell.paired = PairedNear(1);
    cells.push_back(cell);
  }
  // The baseline's chained cell too, so that its twin is not too thin.
  CellResult chained = cells.front();
  chained.workload->dependence = Dependence::Chained;
  cells.push_back(chained);
  CompareWithBaseline(cells, "base", kDefaultThreshold);
  EXPECT_TRUE(cells[0].is_baseline);
  EXPECT_FALSE(cells[1].versus_baseline.has_value());
  ASSERT_TRUE(cells[2].versus_baseline.has_value());
  EXPECT_EQ(cells[2].versus_baseline->change.verdict, Verdict::Same);
}

TEST(SweepResults, ShowNoRatioForACellWithoutPairsAndLeaveItOutOfEveryMean) {
  std::vector<CellResult> cells = TestCells();  // QorbStrLen1A at 191 and 1024, StrSizeA at 0
  cells[2].paired = PairedNear(1);
  for (const std::size_t length : {0u, 191u, 1024u}) {
    CellResult baseline = cells.front();
    baseline.routine = "_strlen";
    baseline.length = length;
    cells.push_back(baseline);
  }
  CompareWithBaseline(cells, "_strlen", kDefaultThreshold);
  // QorbStrLen1A's cells made no pair: no ratio; StrSizeA's 1, within
  // the threshold, but the baseline made no pairs beside itself there:
  // no twin vouches for `same`.
  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  EXPECT_EQ(rows[1].substr(rows[1].find(",,,,,unsure")), ",,,,,unsure,no pairs,0.050000,,,");
  EXPECT_EQ(rows[3].substr(rows[3].find(",1.000000,")),
            ",1.000000,0.997503,1.002503,12,unsure,no twin to judge the noise by,0.050000,,,");
  const std::string table = FormatTable(DetailedContext(), cells);
  const std::vector<std::string> table_rows = Lines(table);
  const auto row_of = [&](const char* start) {
    for (const std::string& row : table_rows) {
      if (row.rfind(start, 0) == 0) return row;
    }
    return std::string();
  };
  EXPECT_NE(row_of("QorbStrLen1A             191").find("  - unsure (no pairs)"), std::string::npos)
      << table;
  EXPECT_NE(row_of("QorbStrLen1A                        2").find("         -       0       0"),
            std::string::npos)
      << table;
  EXPECT_NE(row_of("StrSizeA                            1").find("    1.0000       0       0"),
            std::string::npos)
      << table;
  const std::string narrow = FormatTable(TestContext(), cells);
  EXPECT_NE(narrow.find("      - -           unsure (no pairs)\n"), std::string::npos) << narrow;
  const nlohmann::json json = nlohmann::json::parse(FormatJson(TestContext(), cells));
  EXPECT_TRUE(json["benchmarks"][0]["ratio"].is_null()) << json["benchmarks"][0];
  EXPECT_EQ(json["benchmarks"][0]["verdict"], "unsure");
  EXPECT_EQ(json["benchmarks"][0]["reason"], "no pairs");
  const nlohmann::json& against = json["summary"]["against_baseline"];
  EXPECT_TRUE(against[0]["geometric_mean_ratio"].is_null()) << against[0];
  EXPECT_NEAR(against[1]["geometric_mean_ratio"].get<double>(), 1.0, 1e-6);
}

TEST(SweepResults, LeaveAFloorOfNoCostOutOfTheFastest) {
  std::vector<CellResult> cells = TestCells();  // QorbStrLen1A at 191 and 1024, StrSizeA at 0
  cells[1].judgement.summary.min = -1;
  // Each band is left with one floor that is no cost at all. At 191, _strlen's 0 would beat
  // QorbStrLen1A's 76 ticks, or 152 cycles; at 1024, QorbStrLen1A's -1 would beat _strlen's 400
  // ticks, or 800 cycles. A plain minimum would choose the wrong routine in both.
  for (const auto& [length, ticks] : {std::pair{0, 5.0}, {191, 0.0}, {1024, 400.0}}) {
    CellResult baseline = cells.front();
    baseline.routine = "_strlen";
    baseline.length = static_cast<std::size_t>(length);
    baseline.judgement.summary.min = ticks;
    cells.push_back(baseline);
  }
  // _strlen measured nothing in 65-256, QorbStrLen1A nothing in 257-1024.
  for (const Fastest& best : SummarizeSweep(TestContext(), cells).fastest) {
    if (best.where == "65-256 unaligned") {
      EXPECT_EQ(best.routine, "QorbStrLen1A");
      EXPECT_DOUBLE_EQ(best.cycles, 152);
    } else if (best.where == "257-1024 unaligned") {
      EXPECT_EQ(best.routine, "_strlen");
      EXPECT_DOUBLE_EQ(best.cycles, 800);
    }
    EXPECT_TRUE(std::isfinite(best.cycles) && best.cycles > 0) << best.where << " " << best.cycles;
  }
}

TEST(SweepResults, SummarizeEachRoutineAndTheFastestPerBand) {
  // Two routines at 0, 16 and 1024 characters, aligned and not: A costs
  // 10 + 0.5 a byte, B 20 + 0.25 a byte (ticks are half a cycle).
  std::vector<CellResult> cells;
  // Costs are worked out in cycles and halved into ticks. They cross between 16 and 1024
  // characters: at 16, A costs 18 cycles and B 24; at 1024, A costs 522 and B 276. The ratios of B
  // to A are thus 2, 1.33 and 0.53 at the three lengths, at either offset.
  for (const auto& [routine, fixed, per_byte] : {std::tuple{"A", 10.0, 0.5}, {"B", 20.0, 0.25}}) {
    for (const std::size_t offset : {0u, 1u}) {
      for (const std::size_t length : {0u, 16u, 1024u}) {
        CellResult cell = TestCells().front();
        cell.routine = routine;
        cell.length = length;
        cell.offset = offset;
        cell.judgement.summary.min = (fixed + per_byte * static_cast<double>(length)) / 2;
        // B's pairs with A: the ratio of their floors; A's with its twin.
        cell.paired = routine == std::string_view("A")
                          ? PairedNear(1)
                          : PairedNear((20 + 0.25 * static_cast<double>(length)) /
                                       (10 + 0.5 * static_cast<double>(length)));
        cells.push_back(cell);
      }
    }
  }
  const SweepSummary summary = SummarizeSweep(TestContext(), cells);
  ASSERT_EQ(summary.routines.size(), 2u);
  EXPECT_EQ(summary.routines[0].routine, "A");
  // The fixed cost is the floor at the shortest text, here the empty one, so nothing is added for
  // the length.
  EXPECT_DOUBLE_EQ(summary.routines[0].fixed_cost, 10);
  EXPECT_EQ(summary.routines[0].longest, 1024u);
  EXPECT_DOUBLE_EQ(summary.routines[1].bytes_per_cycle, 1024.0 / (20 + 256));
  // 0-16: A; 257-1024 and beyond: B; bands with no cell are left out.
  std::vector<std::string> fastest;
  for (const Fastest& best : summary.fastest) fastest.push_back(best.where + " " + best.routine);
  EXPECT_EQ(fastest, (std::vector<std::string>{"0-16 aligned A", "0-16 unaligned A",
                                               "257-1024 aligned B", "257-1024 unaligned B"}));
  // The margin is the next routine's cost over the fastest one's: 522 / 276, or about 1.89.
  EXPECT_NEAR(summary.fastest[2].margin, (10 + 512.0) / (20 + 256), 1e-12);
  // Pairs alone give no comparison: the cells already hold theirs, yet this part of the summary
  // stays empty until CompareWithBaseline has named a baseline.
  EXPECT_TRUE(summary.baseline.empty());
  CompareWithBaseline(cells, "A", kDefaultThreshold);
  const SweepSummary against = SummarizeSweep(TestContext(), cells);
  // The baseline gets no row against itself, so only B is left, with three lengths at two offsets.
  ASSERT_EQ(against.baseline.size(), 1u);
  EXPECT_EQ(against.baseline[0].routine, "B");
  EXPECT_EQ(against.baseline[0].changes.Cells(), 6u);
  EXPECT_EQ(against.baseline[0].changes.Count(Verdict::Slower), 4u);  // 0 and 16
  EXPECT_EQ(against.baseline[0].changes.Count(Verdict::Faster), 2u);  // 1024
}

TEST(SweepResults, RankAWorkloadsAlignedOnlyRoutinesApartFromTheOthers) {
  // On one workload, two routines that take texts at any start and two
  // that take aligned ones only, measured on the same lengths at offset 0:
  // the cheapest of all is aligned-only, and is no choice for the mix's
  // own starts.
  std::vector<CellResult> cells;
  for (const auto& [routine, aligned, ticks] : {std::tuple{"Any", false, 12.0},
                                                {"Other", false, 10.0},
                                                {"Aligned", true, 4.0},
                                                {"Pairs", true, 6.0}}) {
    CellResult cell = TestCells().front();
    cell.routine = routine;
    cell.workload = WorkloadKey{"spec2017", 16384, Dependence::Independent, aligned, 12.9};
    cell.judgement.summary.min = ticks;
    cells.push_back(cell);
  }
  const SweepSummary summary = SummarizeSweep(TestContext(), cells);
  ASSERT_EQ(summary.fastest.size(), 2u);
  EXPECT_EQ(summary.fastest[0].where, "spec2017 16K independent");
  EXPECT_EQ(summary.fastest[0].routine, "Other");
  EXPECT_EQ(summary.fastest[0].next, "Any");
  EXPECT_EQ(summary.fastest[1].where, "spec2017 16K independent aligned");
  EXPECT_EQ(summary.fastest[1].routine, "Aligned");
  EXPECT_EQ(summary.fastest[1].next, "Pairs");
}

TEST(SweepResults, SayTheFastestIsAboutTheSameWhereItsMarginLiesWithinALevelReachOrPlacement) {
  // One workload, the faster at 10 ticks (20 cycles), the next a margin
  // above it, against the spread of the faster one's placements' floors,
  // and how far each one's forks' floors lay apart.
  struct Case {
    double next_ticks;
    double highest;  // of the faster's placements' floors, at 10 ticks
    double reach;    // each routine's, half the range of its forks' floors
    bool within_placement;
    bool about_the_same;
    const char* line;
  };
  const Case cases[] = {
      {11.0, 10.5, 0, false, false, " 20.00 1.10 times faster than Next\n"},
      {11.0, 12.5, 0, true, true, " 20.00 about the same as Next *\n"},
      {10.2, 10.1, 0, false, true, " 20.00 about the same as Next\n"},
      {10.4, 10.1, 0, false, false, " 20.00 1.04 times faster than Next\n"},
      {11.0, 10.5, 0.06, false, true, " 20.00 about the same as Next\n"},
      {11.0, 10.5, 0.04, false, false, " 20.00 1.10 times faster than Next\n"},
  };
  for (const Case& test : cases) {
    std::vector<CellResult> cells;
    for (const auto& [routine, ticks] :
         {std::pair{"Faster", 10.0}, std::pair{"Next", test.next_ticks}}) {
      CellResult cell = TestCells().front();
      cell.routine = routine;
      cell.workload = WorkloadKey{"spec2017", 16384, Dependence::Independent, false, 12.9};
      cell.judgement.summary.min = ticks;
      cell.fork_placements = {0, 1};
      cell.placements = JudgePlacements(std::vector<double>{ticks, ticks * test.highest / 10},
                                        cell.fork_placements);
      cell.fork_floors = {ticks, ticks * (1 + 2 * test.reach)};
      cells.push_back(cell);
    }
    const SweepSummary summary = SummarizeSweep(TestContext(), cells);
    ASSERT_EQ(summary.fastest.size(), 1u);
    EXPECT_EQ(summary.fastest[0].routine, "Faster");
    EXPECT_EQ(summary.fastest[0].within_placement, test.within_placement) << test.line;
    EXPECT_NEAR(summary.fastest[0].placement_spread.value(), test.highest / 10 - 1, 1e-12);
    EXPECT_EQ(summary.fastest[0].about_the_same, test.about_the_same) << test.line;
    const std::string table = SummaryTable(summary);
    EXPECT_NE(table.find(test.line), std::string::npos) << table;
    EXPECT_EQ(table.find("about the same: less than 3 % apart") != std::string::npos,
              test.about_the_same)
        << table;
    // An unconfirmed floor is no result to crown.
    cells[0].judgement.confirmed = false;
    EXPECT_EQ(SummarizeSweep(TestContext(), cells).fastest.at(0).routine, "Next") << test.line;
  }
}

TEST(SweepResults, TableAndCsvGiveEveryCellWithItsSpreadConfirmationAndLevels) {
  const std::vector<CellResult> cells = TestCells();
  const std::string table = FormatTable(DetailedContext(), cells);
  EXPECT_NE(table.find("0.500 ticks per core cycle, 2.0000 ticks per ns"), std::string::npos);
  EXPECT_NE(table.find("\na call that only returns: 2.50 ticks (stdcall); 4 measurements below "
                       "50 % of that refused as impossible\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("7 passes in 9.5 s (at least 3 repetitions a cell, at most 25 s), ended at "
                       "the time limit with 1 confirmed cells unsettled; 1 of 3 cells unconfirmed; "
                       "25.0 % "
                       "of the measurements more than 5 % above"),
            std::string::npos);
  // The cells' rows, then the summary.
  const std::size_t summary_start = table.find("\nper routine: the fixed cost");
  ASSERT_NE(summary_start, std::string::npos);
  // QorbStrLen1A's shortest text: 76 ticks, two cycles a tick.
  EXPECT_NE(table.find("\nQorbStrLen1A   152.00     191    1.28    1024\n"), std::string::npos)
      << table;
  const std::vector<std::string> table_lines = Lines(table.substr(0, summary_start));
  ASSERT_GE(table_lines.size(), 3u);
  // The floor in ticks, cycles and ns; the median and quartiles in ticks;
  // then what is to be said of the cell.
  EXPECT_EQ(table_lines[table_lines.size() - 3],
            "QorbStrLen1A             191      1       76.0      152.0      38.00       78.0"
            "       77.0       79.0    2.6%");
  const std::string& second = table_lines[table_lines.size() - 2];
  EXPECT_EQ(second.substr(second.size() - 26), " 0.5% levels 400.0 / 430.2");
  EXPECT_EQ(table_lines.back().substr(0, 8), "StrSizeA");
  EXPECT_EQ(table_lines.back().substr(table_lines.back().size() - 17),
            " wide unconfirmed");  // 5, 6, 9

  // A sweep of three forks: how each fork ended, the rule of its floors,
  // and a cell's states with the forks' median.
  SweepContext forked = DetailedContext();
  forked.forks = {forked.forks[0], forked.forks[0], forked.forks[0]};
  forked.forks[1].ended_settled = true;
  std::vector<CellResult> forked_cells = cells;
  forked_cells[0].states = {{76, 2}, {80, 1}};
  forked_cells[0].fork_floors = {76, 80, 76};
  forked_cells[0].fork_median = 76;
  // Placement moved it: 76 at placements 0 and 4, 80 at 1. The system's
  // function has one address.
  forked_cells[0].fork_placements = {4, 1, 0};
  forked_cells[0].placements =
      JudgePlacements(forked_cells[0].fork_floors, forked_cells[0].fork_placements);
  forked_cells[1].fork_placements.clear();
  forked_cells[1].placements.reset();
  const std::string forked_table = FormatTable(forked, forked_cells);
  for (const char* text : {"ended at the time limit with", "a floor not found by 3 measurements"}) {
    EXPECT_EQ(forked_table.find(text), std::string::npos) << text;
  }
  for (const char* text :
       {"), 2 of 3 forks ended at their share of the time limit; 1 of 3 cells unconfirmed",
        "the floor is the lowest cost that 2 forks' floors found within 3 %, marked unconfirmed "
        "where no 2 did;\nstates:",
        "    2.6% states 76.0 (2 of 3) / 80.0 (1 of 3); median 76.0 placed 76.0-80.0\n",
        "    0.5% one address\n"}) {
    EXPECT_NE(forked_table.find(text), std::string::npos) << text << "\n" << forked_table;
  }

  const std::vector<std::string> rows = Lines(FormatCsv(TestContext(), cells));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 27), "routine,length,offset,calls");
  const std::string last_columns =
      ",confirmed,settled,levels,forks,fork_median_ticks,states,placements,"
      "placement_low_ticks,placement_high_ticks";
  EXPECT_EQ(rows[0].substr(rows[0].size() - last_columns.size()), last_columns);
  EXPECT_EQ(rows[1],
            "QorbStrLen1A,191,1,1000,3,76.000,77.000,78.000,79.000,80.000,152.000,156.000,"
            "38.0000,39.0000,0.0256,0,1,1,76.000,1,76.000,76.000:1,2:76.000,76.000,76.000");
  EXPECT_EQ(rows[2].substr(rows[2].size() - 68),
            ",0,1,1,400.000;430.250,1,400.000,400.000:1,2:400.000,400.000,400.000");
  EXPECT_EQ(rows[3].substr(0, 20), "StrSizeA,0,1,1000,3,");
  EXPECT_EQ(rows[3].substr(rows[3].size() - 48),
            ",1,0,0,5.000,1,5.000,5.000:1,2:5.000,5.000,5.000");
  // A routine without placements: none of their fields.
  std::vector<CellResult> system_cells = cells;
  system_cells[0].fork_placements.clear();
  system_cells[0].placements.reset();
  const std::vector<std::string> system_rows = Lines(FormatCsv(TestContext(), system_cells));
  EXPECT_EQ(system_rows[1].substr(system_rows[1].size() - 12), ",76.000:1,,,");
}

TEST(SweepResults, WrapLongLinesAtTheirLastSpaceWithinTheWidthAndKeepTheRest) {
  const struct {
    std::string text;
    std::size_t width;
    std::string wrapped;
  } cases[] = {
      {"short line\n\nnext\n", 20, "short line\n\nnext\n"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"a wordlongerthanthewidth b", 8, "a\nwordlongerthanthewidth\nb"},
      {"first line is long enough\nsecond", 10, "first line\nis long\nenough\nsecond"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Wrapped(test.text, test.width), test.wrapped) << test.text;
  }
}

// ---- Results file -----------------------------------------------------------

std::string ReadAll(const std::string& path) {
  // Opened as binary so that line ends are compared as they were written. A file that cannot be
  // opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SweepResultsFile, ReplacesAnExistingFileOnlyWithACompleteResult) {
  const std::string path = ScratchPath("sweep_results_file_test.json");
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // a destination is made for the same path.
  std::ofstream(path, std::ios::binary) << "old results";
  {
    // Going out of scope without Deliver stands for a sweep that failed. The file is read both
    // while the destination exists and after it is gone, as opening the place and giving it up
    // must each leave the old results alone.
    ResultsDestination destination(path);
    EXPECT_EQ(ReadAll(path), "old results");  // a failed sweep leaves it as it was
  }
  EXPECT_EQ(ReadAll(path), "old results");
  {
    // The destination is gone before the file is read, so the new text is complete by then,
    // whether it was put in place on delivery or on destruction.
    ResultsDestination destination(path);
    destination.Deliver("new results\n");
  }
  EXPECT_EQ(ReadAll(path), "new results\n");
  std::remove(path.c_str());
}

TEST(SweepResultsFile, CallsResultsThatCannotBeWrittenWholeAWriteError) {
  // A device whose every write fails, where the system has one.
  std::error_code error;
  // The overload with an error code does not throw if the path cannot be examined, so such a
  // system skips the test instead of failing it.
  if (!std::filesystem::exists("/dev/full", error)) GTEST_SKIP() << "no /dev/full here";
  // Made outside the check on purpose: the device can be opened, and only writing to it fails. The
  // error must come from Deliver, as a WriteError and not the UsageError that a bad path gives.
  ResultsDestination destination("/dev/full");
  EXPECT_THROW(destination.Deliver("results\n"), WriteError);
}

TEST(SweepResultsFile, RefusesAPlaceThatCannotBeWrittenBeforeAnySweep) {
  // Nothing is delivered here, so the refusal has to come from the constructor, before a long
  // sweep has been run for nothing. The first path lies in a folder that does not exist; the
  // second is itself a folder.
  EXPECT_THROW(ResultsDestination(::testing::TempDir() + "no/such/folder/results.json"),
               UsageError);
  EXPECT_THROW(ResultsDestination{::testing::TempDir()}, UsageError);
}

}  // namespace
