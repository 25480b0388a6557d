#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/machine.h"
#include "sweep/files/fork_report.h"
#include "sweep/fork_run.h"
#include "sweep/judging/forks.h"
#include "sweep/judging/pairs.h"
#include "sweep/judging/placements.h"
#include "sweep/judging/rank_tests.h"
#include "sweep/judging/rules.h"
#include "sweep/judging/states.h"
#include "sweep/judging/verdict.h"
#include "sweep/measured/placements.h"
#include "sweep/measuring/pair_runs.h"
#include "sweep/results/cell_result.h"

namespace {

TEST(SweepRankTests, GiveTheExactShareOfSplitsAtLeastAsFarApart) {
  struct Case {
    const char* what;
    std::vector<double> first;
    std::vector<double> second;
    double p;
  };
  const Case cases[] = {
      // 2 of the C(10, 5) = 252 splits lie as far apart as a full one.
      {"five against five, apart", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 2.0 / 252},
      {"the same, the other way", {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, 2.0 / 252},
      {"three against three, apart", {1, 2, 3}, {4, 5, 6}, 2.0 / 20},
      // Rank sums 1+2+4 = 7 and its mirror 14: 2 splits each way of 20.
      {"one swap", {1, 2, 4}, {3, 5, 6}, 4.0 / 20},
      // Rank sum 9, 1.5 below its middle: 7 of the 20 sums are 9 or less,
      // and 7 are 12 or more.
      {"interleaved", {1, 3, 5}, {2, 4, 6}, 14.0 / 20},
      {"all tied", {4, 4, 4}, {4, 4, 4}, 1},
      {"one side empty", {1, 2}, {}, 1},
  };
  for (const Case& test : cases) {
    EXPECT_NEAR(RankSumPValue(test.first, test.second), test.p, 1e-12) << test.what;
  }
  // Ties count half: one tie across a complete split still separates it
  // but for that pair.
  EXPECT_GT(RankSumPValue(std::vector<double>{1, 2, 3, 4, 6}, std::vector<double>{6, 7, 8, 9, 10}),
            2.0 / 252);
}

TEST(SweepRankTests, SignedRanksGiveTheExactShareOfSigns) {
  struct Case {
    const char* what;
    std::vector<double> differences;
    double p;
  };
  const Case cases[] = {
      {"five of one sign", {0.1, 0.2, 0.3, 0.4, 0.5}, 2.0 / 32},
      {"eight of one sign", {-1, -2, -3, -4, -5, -6, -7, -8}, 2.0 / 256},
      // Positive ranks 2..5 sum to 14 of 15: the sums 14, 15 and their
      // mirrors 1, 0 come in 2 ways each of 32.
      {"all but the smallest", {-0.1, 0.2, 0.3, 0.4, 0.5}, 4.0 / 32},
      {"zeros left out", {0, 0, 0.1, 0.2, 0.3, 0.4, 0.5}, 2.0 / 32},
      {"nothing left", {0, 0}, 1},
  };
  for (const Case& test : cases) {
    EXPECT_NEAR(SignedRankPValue(test.differences), test.p, 1e-12) << test.what;
  }
}

TEST(SweepRankTests, CallFiguresOfOneDistributionApartAtTheirNominalRateAtMost) {
  // Many pairs of seven figures a side from one distribution: the share
  // with p below 0.01 stays below 0.01, since no split is likelier than
  // another.
  std::mt19937_64 generator(7);
  std::normal_distribution<double> noise(100, 3);
  int below = 0;
  constexpr int kTrials = 4000;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::vector<double> first(7);
    std::vector<double> second(7);
    for (double& figure : first) figure = noise(generator);
    for (double& figure : second) figure = noise(generator);
    if (RankSumPValue(first, second) < 0.01) ++below;
  }
  EXPECT_LT(below, kTrials / 100);
}

TEST(SweepForks, GiveTheLowestStateTwoForksFoundTheMedianAndTheStatesWithTheirForks) {
  struct Case {
    const char* what;
    std::vector<double> floors;
    AcrossForks judged;
  };
  const Case cases[] = {
      {"all forks alike", {10, 10.02, 10.01}, {10.01, true, 10.01, {{10.01, 3}}}},
      {"two states", {4.7, 3.8, 3.81, 4.72, 3.8}, {3.8, true, 3.81, {{3.8, 3}, {4.7, 2}}}},
      {"a lone low fork is no floor",
       {9, 10, 10.01, 10.02},
       {10.01, true, 10.005, {{9, 1}, {10.01, 3}}}},
      {"one fork", {5}, {5, false, 5, {{5, 1}}}},
      {"no two forks alike", {5, 6, 7}, {5, false, 6, {{5, 1}, {6, 1}, {7, 1}}}},
      {"states 3 % apart, measured from each state's lowest floor",
       {100, 102.9, 103.1, 106},
       {100, true, 103, {{100, 2}, {103.1, 2}}}},
      // Chained from the first state's lowest floor, the second state's
      // median would lie 1.7 % above the first's: one state.
      {"no two states closer than 3 %",
       {15.0, 15.2, 15.4, 15.46, 15.5},
       {15.4, true, 15.4, {{15.4, 5}}}},
  };
  for (const Case& test : cases) {
    const AcrossForks judged = JudgeAcrossForks(test.floors);
    EXPECT_DOUBLE_EQ(judged.floor, test.judged.floor) << test.what;
    EXPECT_EQ(judged.confirmed, test.judged.confirmed) << test.what;
    EXPECT_DOUBLE_EQ(judged.median, test.judged.median) << test.what;
    ASSERT_EQ(judged.states.size(), test.judged.states.size()) << test.what;
    for (std::size_t i = 0; i < judged.states.size(); ++i) {
      EXPECT_DOUBLE_EQ(judged.states[i].floor, test.judged.states[i].floor) << test.what;
      EXPECT_EQ(judged.states[i].forks, test.judged.states[i].forks) << test.what;
    }
  }
  // However the floors fall, neighbouring states lie 3 % apart at least.
  std::mt19937_64 generator(191);
  std::uniform_real_distribution<double> floor(15, 16);
  for (int sweep = 0; sweep < 500; ++sweep) {
    std::vector<double> floors(6);
    for (double& fork : floors) fork = floor(generator);
    const std::vector<State> states = JudgeAcrossForks(floors).states;
    for (std::size_t i = 1; i < states.size(); ++i) {
      EXPECT_GE(states[i].floor, states[i - 1].floor * (1 + kLevelSeparation)) << sweep;
    }
  }
}

ForkReport SampleReport() {
  ForkReport report;
  report.conditions = {11, true};
  Measurement& measurement = report.measurement;
  measurement.calibration = {0.7531234567891234, true, 2.44512, false};
  measurement.passes = 123456789012;
  measurement.seconds = 4.75;
  measurement.ended_settled = true;
  measurement.cells.resize(2);
  measurement.call_probe_ticks = {0, 2.4375, 2.25};
  measurement.impossible = 2;
  measurement.cells[0] = {1000, {{3.1415926535897931, true, 0}, {1e-300, false, 7}}, 12, 2, true,
                          false};
  measurement.cells[1] = {7, {{-2.5, true, 3}}, 4, 0, false, false};
  measurement.cells[1].pairs = {{0.0123456789f, 3e38f, 0, true, 8, 65535},
                                {0.5f, -2, 2, false, 0, 3}};
  measurement.sizes = {{1000, 31234}, {7, 0}};
  return report;
}

TEST(SweepForkReports, ReadBackExactlyWhatTheForkWrote) {
  const ForkReport sent = SampleReport();
  const ReadFork read = ReadForkReport(WriteForkReport(sent), 2);
  ASSERT_FALSE(read.failed);
  const Measurement& got = read.report.measurement;
  EXPECT_EQ(read.report.conditions.pinned_processor, 11);
  EXPECT_TRUE(read.report.conditions.priority_raised);
  EXPECT_EQ(got.calibration.ticks_per_core_cycle, 0.7531234567891234);
  EXPECT_TRUE(got.calibration.confirmed);
  EXPECT_EQ(got.calibration.ticks_per_ns, 2.44512);
  EXPECT_EQ(got.passes, 123456789012);
  EXPECT_EQ(got.seconds, 4.75);
  EXPECT_TRUE(got.ended_settled);
  EXPECT_EQ(got.call_probe_ticks, sent.measurement.call_probe_ticks);
  EXPECT_EQ(got.impossible, 2u);
  ASSERT_EQ(got.cells.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const CellFigures& cell = got.cells[i];
    const CellFigures& was = sent.measurement.cells[i];
    EXPECT_EQ(cell.calls, was.calls);
    EXPECT_EQ(got.sizes[i].calls, was.calls);
    EXPECT_EQ(got.sizes[i].framing, sent.measurement.sizes[i].framing);
    EXPECT_EQ(cell.measurements, was.measurements);
    EXPECT_EQ(cell.impossible, was.impossible);
    EXPECT_EQ(cell.confirmed, was.confirmed);
    EXPECT_EQ(cell.settled, was.settled);
    ASSERT_EQ(cell.repetitions.size(), was.repetitions.size());
    for (std::size_t r = 0; r < cell.repetitions.size(); ++r) {
      EXPECT_EQ(cell.repetitions[r].ticks, was.repetitions[r].ticks);
      EXPECT_EQ(cell.repetitions[r].counts, was.repetitions[r].counts);
      EXPECT_EQ(cell.repetitions[r].pass, was.repetitions[r].pass);
    }
    ASSERT_EQ(cell.pairs.size(), was.pairs.size());
    for (std::size_t r = 0; r < cell.pairs.size(); ++r) {
      EXPECT_EQ(cell.pairs[r].own, was.pairs[r].own);
      EXPECT_EQ(cell.pairs[r].partner, was.pairs[r].partner);
      EXPECT_EQ(cell.pairs[r].own_first, was.pairs[r].own_first);
      EXPECT_EQ(cell.pairs[r].pass, was.pairs[r].pass);
      EXPECT_EQ(cell.pairs[r].own_placement, was.pairs[r].own_placement);
      EXPECT_EQ(cell.pairs[r].partner_placement, was.pairs[r].partner_placement);
    }
  }
  const ReadFork failed = ReadForkReport(WriteForkFailure(1, "X gave 6\nfor 5"), 2);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.message, "X gave 6 for 5");
}

// A fork's input: two mixes, one of them named as a file may be, and the
// first fork's sizes of two cells.
ForkInput SampleInput() {
  OffsetWeights any(kOffsetCount, 1);
  OffsetWeights seven(kOffsetCount, 0);
  seven[7] = 3;
  return {{{"spec2017", {{0, 79, any}, {12, 22671, any}}},
           {"my 100% mix\n", {{1048576, 4611686018427387903ull, seven}}}},
          {{1, -5}, {262144, 31234}}};
}

TEST(SweepForkReports, PassTheSweepsInputsOnExactly) {
  const ForkInput sent = SampleInput();
  const ForkInput read = ReadForkInput(WriteForkInput(sent));
  ASSERT_EQ(read.mixes.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m) {
    EXPECT_EQ(read.mixes[m].name, sent.mixes[m].name);
    ASSERT_EQ(read.mixes[m].entries.size(), sent.mixes[m].entries.size());
    for (std::size_t e = 0; e < sent.mixes[m].entries.size(); ++e) {
      EXPECT_EQ(read.mixes[m].entries[e].length, sent.mixes[m].entries[e].length);
      EXPECT_EQ(read.mixes[m].entries[e].weight, sent.mixes[m].entries[e].weight);
      EXPECT_EQ(read.mixes[m].entries[e].offsets, sent.mixes[m].entries[e].offsets);
    }
  }
  ASSERT_EQ(read.sizes.size(), 2u);
  EXPECT_EQ(read.sizes[1].calls, 262144u);
  EXPECT_EQ(read.sizes[0].framing, -5);
  // A grid's input: no mix, and for the first fork no sizes.
  EXPECT_TRUE(ReadForkInput(WriteForkInput({})).mixes.empty());

  const std::string whole = WriteForkInput(sent);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_THROW(ReadForkInput(whole.substr(0, size)), std::runtime_error) << size;
  }
  const std::pair<const char*, const char*> bad[] = {
      {"\n1 -5", "\n0 -5"},                      // a cell of no calls
      {"mix 2 spec2017", "mix 0 spec2017"},      // a mix of no entries
      {"100%25", "100%2"},                       // an escape cut short
      {"100%25", "100%zz"},                      // an escape of no hex digits
      {"entry 0 79", "entry 0 0"},               // a weight of zero
      {"entry 1048576", "entry 1048577"},        // beyond the longest text
      {" 0 0 0 0 0 0 0 3", " 0 0 0 0 0 0 0 0"},  // no offset to start at
      {"mixes 2", "mixes 3"},
      {"sizes 2", "sizes 1"},
  };
  for (const auto& [from, to] : bad) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::strlen(from), to);
    EXPECT_THROW(ReadForkInput(text), std::runtime_error) << to;
  }
}

TEST(SweepForkReports, RefuseAReportCutShortOrOutOfShape) {
  const std::string whole = WriteForkReport(SampleReport());
  // Cut anywhere short of its end.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_THROW(ReadForkReport(whole.substr(0, size), 2), std::runtime_error) << size;
  }
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::size_t cells;
  };
  const Case cases[] = {
      {"another program's output", "strlen_sweep fork report 3", "hello", 2},
      {"a report of another version", "strlen_sweep fork report 3", "strlen_sweep fork report 2",
       2},
      {"a number that is not one", "4.75", "4.75x", 2},
      {"a flag that is not one", " 1 2.44512", " 2 2.44512", 2},
      {"fewer repetitions than it says", "cell 7 0 4 0 0 0 1 ", "cell 7 0 4 0 0 0 2 ", 2},
      {"more on a line", "end\n", "end now\n", 2},
      {"lines after its end", "end\n", "end\nmore\n", 2},
      {"not the sweep's cells", "", "", 3},
      {"a calibration of no ticks", "calibration 0.753", "calibration -0.753", 2},
      {"a calibration of infinite ticks", "calibration 0.753", "calibration inf", 2},
      {"a figure that is not finite", "4.75", "nan", 2},
      // Sized from the count, before its figures are read: memory no fork
      // keeps.
      {"more repetitions than a fork keeps", "cell 7 0 4 0 0 0 1 ",
       "cell 7 0 4000000000 0 0 0 2000000000 ", 2},
      // 2^32 + 1, which a 32-bit size would read as 1.
      {"more repetitions than a size holds", "cell 7 0 4 0 0 0 1 ",
       "cell 7 0 9000000000 0 0 0 4294967297 ", 2},
      // A visit's pairs for each of its four measurements, at most.
      {"more pairs than its visits took", "pairs 2 ", "pairs 18 ", 2},
      {"a pair cut short", " -2 0 2 0 3\n", " -2 0 2 0\n", 2},
      {"a pair's figure beyond a float", " 0.5 -2 0 2", " 0.5 -2e39 0 2", 2},
      {"a pair's order neither", " -2 0 2 0 3\n", " -2 2 2 0 3\n", 2},
      {"a pair's placement beyond a build's", " -2 0 2 0 3\n", " -2 0 2 0 65536\n", 2},
      {"a pair's placement below any", " -2 0 2 0 3\n", " -2 0 2 -1 3\n", 2},
  };
  for (const Case& bad : cases) {
    std::string text = whole;
    if (!bad.from.empty()) {
      const std::size_t at = text.find(bad.from);
      ASSERT_NE(at, std::string::npos) << bad.what;
      text.replace(at, bad.from.size(), bad.to);
    }
    EXPECT_THROW(ReadForkReport(text, bad.cells), std::runtime_error) << bad.what;
  }
  // One pair, well formed, but of one order alone: a fork keeps its pairs
  // two by two.
  std::string odd = whole;
  odd.replace(odd.find("pairs 2 "), 8, "pairs 1 ");
  odd.replace(odd.find(" 0.5 -2 0 2 0 3\n"), 16, "\n");
  EXPECT_THROW(ReadForkReport(odd, 2), std::runtime_error);
  // A failure's exit code: one a failed process ends with, never success,
  // nor one that ends a POSIX process as success (256) or as a signal.
  for (const int code : {0, 256, -1, 100000}) {
    EXPECT_THROW(ReadForkReport(WriteForkFailure(code, "it went wrong"), 2), std::runtime_error)
        << code;
  }
  EXPECT_EQ(ReadForkReport(WriteForkFailure(255, "it went wrong"), 2).exit_code, 255);
}

TEST(SweepForks, SayHowFarAFloorMayMoveByTheRangeOfTheForksFloorsOrOfOneProcesssLevels) {
  struct Case {
    const char* what;
    double floor;
    std::vector<double> fork_floors;
    std::vector<double> levels;
    std::optional<double> reach;
  };
  const Case cases[] = {
      {"forks' floors 10-12", 10, {10, 12, 11}, {10}, 0.1},
      {"their range, not the levels", 10, {10, 10.4}, {10, 15}, 0.02},
      {"one process's levels", 10, {}, {10, 13}, 0.15},
      {"one fork's floor and one level", 10, {10}, {10}, std::nullopt},
      {"a floor of no cost", 0, {0, 2}, {0}, std::nullopt},
  };
  for (const Case& test : cases) {
    ForkedCell cell;
    cell.judgement.summary.min = test.floor;
    cell.fork_floors = test.fork_floors;
    cell.judgement.levels = test.levels;
    const std::optional<double> reach = FloorReach(cell);
    ASSERT_EQ(reach.has_value(), test.reach.has_value()) << test.what;
    if (reach) EXPECT_NEAR(*reach, *test.reach, 1e-12) << test.what;
  }
  // A margin within the two routines' reaches added may be passed in the
  // next sweep; none where neither says how far it moves.
  const std::optional<double> reaches[] = {0.04, 0.07};
  EXPECT_TRUE(MarginWithinReach(1.10, reaches));
  EXPECT_FALSE(MarginWithinReach(1.12, reaches));
  const std::optional<double> none[] = {std::nullopt, std::nullopt};
  EXPECT_FALSE(MarginWithinReach(1.0, none));
}

}  // namespace

namespace {

// ---- A sweep of several forks ----------------------------------------------

// Stand-in forks of a sweep of two cells: each fork's cells' floors, in
// ticks at a clock of its own; or a failure.
struct StandInFork {
  std::vector<double> floors;  // one per cell
  double ticks_per_core_cycle = 0.5;
  enum { Reports, Fails, Crashes, CutShort } kind = Reports;
};

ForkReport StandInReport(const StandInFork& fork) {
  ForkReport report;
  report.conditions = {3, true};
  Measurement& measurement = report.measurement;
  measurement.calibration = {fork.ticks_per_core_cycle, true, 2.5, false};
  measurement.passes = 9;
  measurement.seconds = 4;
  for (const double floor : fork.floors) {
    // Three measurements at the floor, confirmed, and one above.
    measurement.cells.push_back(
        {1000,
         {{floor, true, 0}, {floor, true, 1}, {floor, true, 2}, {floor * 1.2, true, 3}},
         4,
         0,
         true,
         true});
    measurement.sizes.push_back({1000, 30000});
  }
  return report;
}

// Runs the stand-in forks through RunForks, recording what each was given.
struct StandInStarter {
  std::vector<StandInFork> forks;
  std::vector<std::vector<std::string>> arguments;
  std::vector<std::string> inputs;

  ForkStarter Starter() {
    return [this](const std::vector<std::string>& given, const std::string& input) {
      arguments.push_back(given);
      inputs.push_back(input);
      const StandInFork fork = forks[arguments.size() - 1];
      return ForkFinisher([fork] {
        switch (fork.kind) {
          case StandInFork::Fails:
            return ForkOutcome{WriteForkFailure(1, "Miscount gave 6 for a text of length 5"),
                               {true, 1, "exit code 1"}};
          case StandInFork::Crashes:
            return ForkOutcome{"", {false, 11, "signal 11 (Segmentation fault)"}};
          case StandInFork::CutShort: {
            const std::string whole = WriteForkReport(StandInReport(fork));
            return ForkOutcome{whole.substr(0, whole.size() / 2), {true, 0, "exit code 0"}};
          }
          case StandInFork::Reports:
            break;
        }
        return ForkOutcome{WriteForkReport(StandInReport(fork)), {true, 0, "exit code 0"}};
      });
    };
  }
};

TEST(SweepForkRuns, GatherEveryForksReportOrStopAtTheFirstThatFailed) {
  struct Case {
    const char* what;
    std::vector<StandInFork> forks;
    const char* failure;  // the start of the message, or nullptr when all report
    int exit_code;
    bool exited;
  };
  const Case cases[] = {
      {"all forks alike", {{{10, 20}}, {{10, 20}}, {{10, 20}}}, nullptr, 0, true},
      {"two states", {{{10, 20}}, {{12, 20}}, {{10, 20}}}, nullptr, 0, true},
      {"one fork failing",
       {{{10, 20}}, {{10, 20}, 0.5, StandInFork::Fails}, {{10, 20}}},
       "fork 2 of 3: Miscount gave 6",
       1,
       true},
      {"one fork crashing",
       {{{10, 20}}, {{10, 20}}, {{10, 20}, 0.5, StandInFork::Crashes}},
       "fork 3 of 3 was ended by signal 11",
       11,
       false},
      {"a report cut short",
       {{{10, 20}, 0.5, StandInFork::CutShort}, {{10, 20}}},
       "fork 1 of 2 gave a report that cannot be read: it is cut short",
       1,
       true},
  };
  const long long parent = CurrentProcessId();
  for (const Case& test : cases) {
    for (const int jobs : {1, 2}) {
      StandInStarter starter{test.forks, {}, {}};
      double clock = 0;
      const int count = static_cast<int>(test.forks.size());
      try {
        const std::vector<ForkReport> reports = RunForks(
            {count, jobs, {0, 1, 2, 3}}, 2, 30, [&] { return clock += 4; }, {"--mix", "/dev/fd/63"},
            SampleInput().mixes, starter.Starter());
        EXPECT_EQ(test.failure, nullptr) << test.what;
        ASSERT_EQ(reports.size(), test.forks.size()) << test.what;
        for (std::size_t fork = 0; fork < reports.size(); ++fork) {
          EXPECT_EQ(reports[fork].measurement.cells[0].repetitions[0].ticks,
                    test.forks[fork].floors[0]);
        }
      } catch (const ForkFailed& failed) {
        ASSERT_NE(test.failure, nullptr) << test.what << ": " << failed.what();
        EXPECT_EQ(std::string(failed.what()).rfind(test.failure, 0), 0u) << failed.what();
        EXPECT_EQ(failed.End().code, test.exit_code) << test.what;
        EXPECT_EQ(failed.End().exited, test.exited) << test.what;
      }
      // Each fork the sweep's flags, which it is and its parent, and on its
      // input the mixes the sweep read, whatever its flags name; the first
      // sizes the cells, the others get its sizes.
      for (std::size_t fork = 0; fork < starter.arguments.size(); ++fork) {
        const std::vector<std::string>& given = starter.arguments[fork];
        ASSERT_EQ(given.size(), 4u) << test.what;
        EXPECT_EQ(given[0], "--mix");
        EXPECT_EQ(given[2], "--fork");
        const ForkInput input = ReadForkInput(starter.inputs[fork]);
        ASSERT_EQ(input.mixes.size(), 2u) << test.what;
        EXPECT_EQ(input.mixes[1].name, SampleInput().mixes[1].name) << test.what;
        EXPECT_EQ(input.sizes.empty(), fork == 0) << test.what;
      }
      if (jobs == 1) {
        // One after another: each an equal share of what is left.
        for (std::size_t fork = 0; fork < starter.arguments.size(); ++fork) {
          const double left = 30 - 4 * static_cast<double>(fork + 1);
          EXPECT_EQ(starter.arguments[fork][3],
                    ForkRoleText({static_cast<int>(fork) + 1, count,
                                  left / static_cast<double>(count - fork), parent}))
              << test.what;
        }
      } else if (starter.arguments.size() == 3) {
        // The first alone with every processor, then two side by side, each
        // with half of them and the same share of the time.
        EXPECT_EQ(starter.arguments[0][3], ForkRoleText({1, 3, 26.0 / 2, parent}));
        EXPECT_EQ(starter.arguments[1][3], ForkRoleText({2, 3, 22.0, parent, {0, 2}}));
        EXPECT_EQ(starter.arguments[2][3], ForkRoleText({3, 3, 22.0, parent, {1, 3}}));
      }
    }
  }
  // No more forks side by side than there are processors, each with one
  // of its own: three at a time asked of two processors run two at a
  // time, and the last alone.
  StandInStarter starter{{{{10, 20}}, {{10, 20}}, {{10, 20}}, {{10, 20}}}, {}, {}};
  double clock = 0;
  RunForks(
      {4, 3, {5, 7}}, 2, 30, [&] { return clock += 4; }, {"--lengths", "5"}, {}, starter.Starter());
  // A wait for a fork that fails leaves none of its batch measuring.
  int finished = 0;
  const ForkStarter failing_wait = [&](const std::vector<std::string>& given, const std::string&) {
    const bool second = given.back().rfind("2/", 0) == 0;
    return ForkFinisher([&finished, second] {
      if (second) throw std::runtime_error("cannot wait for a child: No child processes");
      ++finished;
      return ForkOutcome{WriteForkReport(StandInReport({{10, 20}})), {true, 0, "exit code 0"}};
    });
  };
  EXPECT_THROW(RunForks(
                   {3, 2, {0, 1}}, 2, 30, [] { return 0.0; }, {}, {}, failing_wait),
               std::runtime_error);
  EXPECT_EQ(finished, 2);  // the first, and the third beside the second
  // Nor does a fork that cannot be started: those of its batch started
  // before it are waited for.
  finished = 0;
  const ForkStarter failing_start = [&](const std::vector<std::string>& given, const std::string&) {
    if (given.back().rfind("3/", 0) == 0) throw std::runtime_error("cannot start a fork");
    return ForkFinisher([&finished] {
      ++finished;
      return ForkOutcome{WriteForkReport(StandInReport({{10, 20}})), {true, 0, "exit code 0"}};
    });
  };
  EXPECT_THROW(RunForks(
                   {3, 2, {0, 1}}, 2, 30, [] { return 0.0; }, {}, {}, failing_start),
               std::runtime_error);
  EXPECT_EQ(finished, 2);  // the first, and the second started beside the third

  // Three batches, each a third of what is left: 26 s, then 22 s in two.
  ASSERT_EQ(starter.arguments.size(), 4u);
  EXPECT_EQ(starter.arguments[0][3], ForkRoleText({1, 4, 26.0 / 3, parent}));
  EXPECT_EQ(starter.arguments[1][3], ForkRoleText({2, 4, 11.0, parent, {5}}));
  EXPECT_EQ(starter.arguments[2][3], ForkRoleText({3, 4, 11.0, parent, {7}}));
  EXPECT_EQ(starter.arguments[3][3].rfind("4/4/", 0), 0u);
}

TEST(SweepForkRuns, PlanTheFirstForkAloneThenBatchesEachMemberWithProcessorsOfItsOwn) {
  struct Case {
    ForkPlan plan;
    std::vector<std::vector<std::vector<int>>> batches;  // each member's processors
  };
  const Case cases[] = {
      {{3, 1, {0, 1, 2}}, {{{}}, {{}}, {{}}}},
      {{6, 5, {0, 1, 2, 3, 4, 5, 6}}, {{{}}, {{0, 5}, {1, 6}, {2}, {3}, {4}}}},
      // No more side by side than there are processors: two at a time.
      {{4, 3, {5, 7}}, {{{}}, {{5}, {7}}, {{}}}},
      // Told nothing of the processors, as many as asked.
      {{3, 2, {}}, {{{}}, {{}, {}}}},
  };
  for (const Case& test : cases) {
    const std::vector<ForkBatch> batches = PlanForkBatches(test.plan);
    ASSERT_EQ(batches.size(), test.batches.size()) << test.plan.forks << "/" << test.plan.jobs;
    int first = 1;
    for (std::size_t b = 0; b < batches.size(); ++b) {
      EXPECT_EQ(batches[b].first, first);
      EXPECT_EQ(batches[b].processors, test.batches[b]) << b;
      first += static_cast<int>(batches[b].processors.size());
    }
    EXPECT_EQ(first, test.plan.forks + 1);
  }
}

TEST(SweepForkRuns, JudgeACellFromItsForksFloorsAtTheFastestClock) {
  // Three forks of one cell, the second at a slower clock: its 11 ticks
  // are 10 at the fastest.
  const std::vector<ForkReport> reports = {StandInReport({{10, 20}, 0.5}),
                                           StandInReport({{11, 22}, 0.55}),
                                           StandInReport({{12, 20}, 0.5})};
  std::vector<ForkFigures> forks;
  for (const ForkReport& report : reports) {
    forks.push_back(
        {&report.measurement.cells[0], 0.5 / report.measurement.calibration.ticks_per_core_cycle});
  }
  const CellResult cell = CellResultOf("r", Cell{0, 5, 0}, forks);
  ASSERT_EQ(cell.fork_floors.size(), 3u);
  EXPECT_DOUBLE_EQ(cell.fork_floors[1], 10);
  EXPECT_DOUBLE_EQ(cell.judgement.summary.min, 10);
  EXPECT_TRUE(cell.judgement.confirmed);  // two forks at 10
  EXPECT_DOUBLE_EQ(cell.fork_median, 10);
  ASSERT_EQ(cell.states.size(), 2u);
  EXPECT_EQ(cell.states[0].forks, 2u);
  EXPECT_DOUBLE_EQ(cell.states[1].floor, 12);
  EXPECT_EQ(cell.judgement.levels, (std::vector<double>{10, 12}));
  // One fork's lone low floor is not the cell's.
  const ForkReport low = StandInReport({{8, 20}, 0.5});
  std::vector<ForkFigures> with_low = forks;
  with_low.push_back({&low.measurement.cells[0], 1});
  EXPECT_DOUBLE_EQ(CellResultOf("r", Cell{0, 5, 0}, with_low).judgement.summary.min, 10);
  EXPECT_EQ(cell.measurements, 12u);
  EXPECT_TRUE(cell.settled);
  // Across forks a floor two forks met is settled, whether or not each
  // fork's own revisits had settled it; one that no two forks met is not.
  std::vector<ForkReport> unsettled = reports;
  for (ForkReport& report : unsettled) report.measurement.cells[0].settled = false;
  std::vector<ForkFigures> unsettled_forks;
  for (std::size_t fork = 0; fork < unsettled.size(); ++fork) {
    unsettled_forks.push_back({&unsettled[fork].measurement.cells[0], forks[fork].scale});
  }
  EXPECT_TRUE(CellResultOf("r", Cell{0, 5, 0}, unsettled_forks).settled);
  const ForkReport higher = StandInReport({{14, 20}, 0.5});
  const std::vector<ForkFigures> apart{forks[0], forks[2], {&higher.measurement.cells[0], 1}};
  const CellResult each_its_own = CellResultOf("r", Cell{0, 5, 0}, apart);
  EXPECT_FALSE(each_its_own.judgement.confirmed);
  EXPECT_FALSE(each_its_own.settled);

  // A fork all of whose measurements of the cell were impossible gives it
  // no floor; when none gives one, the cell has a floor of no cost.
  CellFigures refused = reports[0].measurement.cells[0];
  refused.repetitions.clear();
  refused.impossible = refused.measurements;
  const std::vector<ForkFigures> some{{&refused, 1}, forks[1], forks[2]};
  const CellResult partly = CellResultOf("r", Cell{0, 5, 0}, some);
  EXPECT_EQ(partly.fork_floors, (std::vector<double>{10, 12}));
  EXPECT_EQ(partly.forks_of_floors, (std::vector<std::size_t>{1, 2}));
  EXPECT_DOUBLE_EQ(partly.judgement.summary.min, 10);
  // Where one fork of several gave a floor, no second process met it.
  const std::vector<ForkFigures> alone{{&refused, 1}, {&refused, 1}, forks[2]};
  const CellResult lone = CellResultOf("r", Cell{0, 5, 0}, alone);
  EXPECT_EQ(lone.fork_floors, (std::vector<double>{12}));
  EXPECT_FALSE(lone.judgement.confirmed);
  EXPECT_FALSE(lone.settled);
  // Nor does one most of whose measurements were: its few others are the
  // same faulty reading, less far below a call (here a third of the
  // others' floor).
  CellFigures mostly_refused = reports[0].measurement.cells[0];
  mostly_refused.repetitions = {{3.4, true, 0}, {3.4, true, 1}};
  mostly_refused.measurements = 7;
  mostly_refused.impossible = 4;
  const std::vector<ForkFigures> mostly{{&mostly_refused, 1}, forks[1], forks[2]};
  EXPECT_EQ(CellResultOf("r", Cell{0, 5, 0}, mostly).fork_floors, (std::vector<double>{10, 12}));
  mostly_refused.impossible = 3;  // three of seven: its floor stands
  EXPECT_DOUBLE_EQ(CellResultOf("r", Cell{0, 5, 0}, mostly).fork_floors.front(), 3.4);
  const std::vector<ForkFigures> none{{&refused, 1}, {&refused, 1}};
  const CellResult nothing = CellResultOf("r", Cell{0, 5, 0}, none);
  EXPECT_TRUE(nothing.fork_floors.empty());
  EXPECT_EQ(nothing.judgement.summary.min, 0);
  EXPECT_FALSE(nothing.judgement.confirmed);
  EXPECT_EQ(nothing.impossible, 8u);
}

}  // namespace

namespace {

// ---- Verdicts on forks ------------------------------------------------------

FloorEvidence Forked(std::vector<double> floors) {
  const double least = *std::min_element(floors.begin(), floors.end());
  return {least, true, true, {least}, std::move(floors)};
}

TEST(SweepForkVerdicts, CallADifferenceBetweenSweepsOnlyWhereTheForksFloorsShowIt) {
  struct Case {
    const char* what;
    std::vector<double> old_floors;
    std::vector<double> new_floors;
    Verdict verdict;
    Reason reason = Reason::None;
  };
  const std::vector<double> six{10, 10.02, 10.01, 10.03, 10, 10.04};
  std::vector<double> slower(six);
  for (double& floor : slower) floor *= 1.1;
  const std::vector<double> twice_four{20, 20.04, 20.02, 20.06};
  const std::vector<double> twice_five{20, 20.04, 20.02, 20.06, 20};
  const Case cases[] = {
      {"all six forks ten percent slower", six, slower, Verdict::Slower},
      {"the mirror", slower, six, Verdict::Faster},
      // Four against four can never reach 1 %, however far apart: not an
      // overlap, too few forks. Five against five can.
      {"four forks a side, twice as slow",
       {10, 10.02, 10.01, 10.03},
       twice_four,
       Verdict::Unsure,
       Reason::TooFewForks},
      {"five forks a side, twice as slow",
       {10, 10.02, 10.01, 10.03, 10},
       twice_five,
       Verdict::Slower},
      {"least floors within the threshold", six, {10.3, 11, 12, 12, 12, 12}, Verdict::Same},
      // Two states, drawn per process in other shares: the least floors
      // agree.
      {"states in other shares",
       {3.8, 3.8, 3.8, 4.7, 4.7, 4.7},
       {3.8, 4.7, 4.7, 4.7, 4.7, 4.7},
       Verdict::Same},
      // Four costs, two of them met by both sweeps, each fork of the
      // second a hair below the first's at those two: ranked floor by
      // floor every one lies below (p = 0.007), by the costs the forks met
      // they do not (p = 0.06). Taken from two default sweeps of one
      // routine.
      {"one sweep's forks a hair below the other's at the same costs",
       {3.96, 4.56, 4.56, 4.57, 5.09, 5.10},
       {3.42, 3.42, 3.42, 3.95, 4.55, 4.55},
       Verdict::Unsure,
       Reason::ForksOverlap},
      // The least floor moved, the typical fork did not.
      {"one low fork",
       {9, 10, 10, 10, 10, 10},
       {10, 10, 10, 10, 10, 10},
       Verdict::Unsure,
       Reason::ForksOverlap},
      {"a floor of no cost", {0, 10, 10}, {10, 10, 10}, Verdict::Unsure, Reason::NoCost},
      // The rank-sum test must find it at 1 %: here p is 0.015.
      {"apart at 5 % but not at 1 %",
       {10, 10.1, 10.2, 10.3, 10.4, 10.9},
       {10.6, 10.7, 10.8, 11.2, 11.3, 11.4},
       Verdict::Unsure,
       Reason::ForksOverlap},
      // Every fork higher (p = 0.002) and the floors 6 % apart, but the
      // typical fork only 4 %.
      {"medians within the threshold",
       {10, 10.1, 10.2, 10.4, 10.5, 10.6},
       {10.61, 10.65, 10.7, 10.75, 10.8, 10.9},
       Verdict::Unsure,
       Reason::ForksOverlap},
  };
  for (const Case& test : cases) {
    const Change change =
        JudgeChange(Forked(test.old_floors), Forked(test.new_floors), kDefaultThreshold);
    EXPECT_EQ(change.verdict, test.verdict)
        << test.what << " (" << ReasonText(change.reason) << ")";
    EXPECT_EQ(change.reason, test.reason) << test.what << " (" << ReasonText(change.reason) << ")";
  }
  // Forks at one state tie whichever sweep they are of, floor by floor in
  // their orders; the states lie no further apart than the threshold, so
  // that a threshold below a cell's own separation of states still finds
  // a steady change just beyond it.
  const auto [first, second] = AtPooledStates(std::vector{10.0, 12.01, 10.01},
                                              std::vector{12.0, 10.02, 12.0}, kLevelSeparation);
  EXPECT_EQ(first, (std::vector{10.01, 12.0, 10.01}));
  EXPECT_EQ(second, (std::vector{12.0, 10.01, 12.0}));
  EXPECT_TRUE(AtPooledStates({}, std::vector{5.0}, kLevelSeparation).first.empty());
  std::vector<double> a_little_slower(six);
  for (double& floor : a_little_slower) floor *= 1.025;
  EXPECT_EQ(JudgeChange(Forked(six), Forked(a_little_slower), 0.02).verdict, Verdict::Slower);
  // A floor no two forks met is no floor to call the same as another,
  // however close: unsure, as of one process.
  FloorEvidence scattered = Forked({10, 10.5, 11, 11.6, 12.2, 12.9});
  scattered.confirmed = false;
  EXPECT_EQ(JudgeChange(Forked(six), scattered, kDefaultThreshold).reason, Reason::Unconfirmed);
  // The fewest forks that decide are the test's own: no split of fewer
  // lies below its level, and the most extreme split of so many does.
  for (std::size_t n = 1; n <= 8; ++n) {
    std::vector<double> low(n);
    std::vector<double> high(n);
    for (std::size_t i = 0; i < n; ++i) {
      low[i] = static_cast<double>(i);
      high[i] = static_cast<double>(n + i);
    }
    EXPECT_NEAR(RankSumPValue(low, high), LeastRankSumPValue(n, n), 1e-12) << n;
    EXPECT_NEAR(SignedRankPValue(high), LeastSignedRankPValue(n), 1e-12) << n;
    EXPECT_NEAR(SignTestPValue(high), LeastSignedRankPValue(n), 1e-12) << n;
    EXPECT_EQ(RankSumPValue(low, high) < kUnpairedForkSignificance, n >= kFewestForksToDecide) << n;
    EXPECT_EQ(SignTestPValue(high) < kPairedSignificance, n >= kFewestUnitsToDecide) << n;
  }
  // A sweep of one process on either side: the single process's rule.
  EXPECT_EQ(JudgeChange(Forked({10}), Forked({11, 11, 11}), kDefaultThreshold).verdict,
            Verdict::Slower);
}

// Six stand-in forks of a cell, each of two steady costs drawn per process
// (the lower one in `low_share` of them), each floor within 0.2 % of it.
std::vector<double> DrawForks(std::mt19937_64& generator, double low, double high, double low_share,
                              double factor) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> floors(6);
  for (double& floor : floors) {
    floor = (unit(generator) < low_share ? low : high) * factor * (1 + 0.002 * unit(generator));
  }
  return floors;
}

TEST(SweepForkVerdicts, CallIdenticalCodeApartSeldomAndAKnownDifferenceOften) {
  std::mt19937_64 generator(20261224);
  struct Cell {
    double low, high, low_share;
  };
  // One steady cost, two close ones, two far apart in even and uneven
  // shares.
  const Cell kinds[] = {{10, 10, 1}, {10, 10.5, 0.5}, {3.8, 4.7, 0.6}, {64, 84, 0.8}};
  constexpr int kCells = 2000;
  for (const Cell& kind : kinds) {
    int false_claims = 0;
    int found = 0;
    int wrong_way = 0;
    for (int cell = 0; cell < kCells; ++cell) {
      const std::vector<double> old_forks =
          DrawForks(generator, kind.low, kind.high, kind.low_share, 1);
      const std::vector<double> same_code =
          DrawForks(generator, kind.low, kind.high, kind.low_share, 1);
      const std::vector<double> slower =
          DrawForks(generator, kind.low, kind.high, kind.low_share, 1.1);
      const Verdict identical =
          JudgeChange(Forked(old_forks), Forked(same_code), kDefaultThreshold).verdict;
      false_claims += identical == Verdict::Faster || identical == Verdict::Slower;
      const Verdict changed =
          JudgeChange(Forked(old_forks), Forked(slower), kDefaultThreshold).verdict;
      found += changed == Verdict::Slower;
      wrong_way += changed == Verdict::Faster;
    }
    // Identical code is called apart in at most one cell in two hundred.
    EXPECT_LE(false_claims, kCells / 200) << kind.low << "/" << kind.high;
    // A cost ten percent higher in every process is never called faster,
    // and found in most cells of one steady cost.
    EXPECT_EQ(wrong_way, 0) << kind.low << "/" << kind.high;
    if (kind.low == kind.high) EXPECT_GE(found, kCells * 95 / 100);
  }
}

}  // namespace

// ---- Placements ---------------------------------------------------------------

namespace placements {

TEST(SweepPlacements, VisitEachPlacementOnceARoundInAnOrderOfEachRoutinesOwn) {
  std::set<std::vector<std::size_t>> orders;
  for (const char* routine : {"QorbStrLen1A", "QorbStrLen2A", "_strlen", "MyCopy"}) {
    for (int round = 0; round < 2; ++round) {
      std::vector<std::size_t> order;
      for (int fork = 1 + 6 * round; fork <= 6 + 6 * round; ++fork) {
        order.push_back(PlacementOfFork(routine, fork, 6));
        // Fixed by the seed: the same in every sweep.
        EXPECT_EQ(PlacementOfFork(routine, fork, 6), order.back());
      }
      std::vector<std::size_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << routine << " " << round;
      orders.insert(order);
    }
    // A single process measures where the first fork does.
    EXPECT_EQ(PlacementOfFork(routine, 0, 6), PlacementOfFork(routine, 1, 6));
    EXPECT_EQ(PlacementOfFork(routine, 3, 1), 0u);
  }
  // Each routine and each round an order of its own, not one for all.
  EXPECT_GE(orders.size(), 6u);
}

// Stand-in forks of two routines of identical code whose cost depends on
// where it lies: `cost` at the placement a fork measured it at (from
// PlacementOfFork, of `count`) for its floors, and for its pairs at the
// placements each visit draws (PlacementsOfVisit, 36 visits a fork; one
// of one address always there), the baseline measured beside itself, the
// other beside the baseline; each fork's figures of both times `state`
// of the fork, the state its process met.
struct PlacedRoutine {
  const char* name;
  std::vector<std::size_t> placements;  // one per fork
  std::function<double(std::size_t placement)> cost;
  std::size_t count = 6;  // 1: the routine has one address
};

using ForkState = std::function<double(std::size_t fork)>;

std::vector<CellFigures> StandInForks(const PlacedRoutine& routine, const PlacedRoutine& partner,
                                      const ForkState& state) {
  std::vector<CellFigures> forks;
  for (std::size_t fork = 0; fork < routine.placements.size(); ++fork) {
    const double own = routine.cost(routine.placements[fork]) * state(fork);
    CellFigures figures{1, {}, 3, 0, true, true};
    for (int pass = 0; pass < 3; ++pass) figures.repetitions.push_back({own, true, pass});
    for (uint64_t visit = 0; visit < 36; ++visit) {
      const VisitPlacements placed = PlacementsOfVisit(
          visit, routine.placements[fork], routine.count, partner.placements[fork], partner.count);
      const std::size_t own_at = routine.count == 1 ? routine.placements[fork] : placed.own;
      const std::size_t partner_at = partner.count == 1 ? partner.placements[fork] : placed.partner;
      for (const bool own_first : {true, false}) {
        figures.pairs.push_back({static_cast<float>(routine.cost(own_at) * state(fork)),
                                 static_cast<float>(partner.cost(partner_at) * state(fork)),
                                 static_cast<int64_t>(visit), own_first,
                                 static_cast<uint16_t>(routine.count == 1 ? 0 : own_at),
                                 static_cast<uint16_t>(partner.count == 1 ? 0 : partner_at)});
      }
    }
    forks.push_back(std::move(figures));
  }
  return forks;
}

const ForkState kEveryForkAlike = [](std::size_t) { return 1.0; };

CellResult PlacedCell(const PlacedRoutine& routine, const PlacedRoutine& partner,
                      const ForkState& state = kEveryForkAlike) {
  const std::vector<CellFigures> figures = StandInForks(routine, partner, state);
  std::vector<ForkFigures> forks;
  for (const CellFigures& fork : figures) forks.push_back({&fork, 1.0});
  return CellResultOf(routine.name, Cell{0, 5, 0}, forks, routine.placements);
}

Change ChangeAgainst(const PlacedRoutine& baseline, const PlacedRoutine& routine,
                     const ForkState& state = kEveryForkAlike) {
  // The baseline's twin of two cells, the second of another text, so that
  // it is not too thin to vouch.
  std::vector<CellResult> cells{PlacedCell(baseline, baseline, state),
                                PlacedCell(routine, baseline, state),
                                PlacedCell(baseline, baseline, state)};
  cells[2].length += 1;
  CompareWithBaseline(cells, baseline.name, kDefaultThreshold);
  return cells[1].versus_baseline->change;
}

Verdict VerdictAgainst(const PlacedRoutine& baseline, const PlacedRoutine& routine) {
  return ChangeAgainst(baseline, routine).verdict;
}

TEST(SweepPlacements, CallIdenticalCodeApartAtOneAddressAndNotAcrossItsPlacements) {
  // Identical code costs 25 % less at placements 1 and 5, 25 % more at 3.
  const auto by_placement = [](std::size_t placement) {
    constexpr double kCost[] = {10, 8, 10, 12.5, 10, 8};
    return kCost[placement];
  };
  const std::vector<std::size_t> at_one(6, 0);
  const std::vector<std::size_t> at_another(6, 1);
  std::vector<std::size_t> baseline_placements;
  std::vector<std::size_t> copy_placements;
  for (int fork = 1; fork <= 6; ++fork) {
    baseline_placements.push_back(PlacementOfFork("Original", fork, 6));
    copy_placements.push_back(PlacementOfFork("Copy", fork, 6));
  }
  // Each at one address, as every fork found it: the copy's address
  // passes for faster code.
  EXPECT_EQ(
      VerdictAgainst({"Original", at_one, by_placement, 1}, {"Copy", at_another, by_placement, 1}),
      Verdict::Faster);
  // Across their placements the same code is no change: each fork's floor
  // is one placement's, and its pairs meet both routines at all of theirs.
  const PlacedRoutine original{"Original", baseline_placements, by_placement};
  const PlacedRoutine copy{"Copy", copy_placements, by_placement};
  const std::vector<CellResult> cells{PlacedCell(original, original), PlacedCell(copy, original)};
  ASSERT_TRUE(cells[1].placements.has_value());
  EXPECT_DOUBLE_EQ(cells[1].placements->lowest, 8);
  EXPECT_DOUBLE_EQ(cells[1].placements->highest, 12.5);
  EXPECT_EQ(cells[1].placements->floors.size(), 6u);
  EXPECT_EQ(VerdictAgainst(original, copy), Verdict::Same);
  // Twice the cost at every placement lies beyond what placement does;
  // a fifth more lies within what it did to the floors (56 %), which
  // leaves the pairs' `slower` unsure.
  const PlacedRoutine slower{"Copy", copy_placements,
                             [&](std::size_t placement) { return 2 * by_placement(placement); }};
  EXPECT_EQ(VerdictAgainst(original, slower), Verdict::Slower);
  const Change within = ChangeAgainst(
      original, {"Copy", copy_placements,
                 [&](std::size_t placement) { return 1.2 * by_placement(placement); }});
  EXPECT_EQ(within.verdict, Verdict::Unsure);
  EXPECT_EQ(within.reason, Reason::Placement);
}

TEST(SweepPlacements, TakeWhatPlacementDoesFromThePairsNotFromOneForksState) {
  // A block loop that costs the same at every placement, its fork 4 in a
  // state a third slower for the whole process: the placements' floors
  // lie a third apart by that fork alone, while over all the forks' pairs
  // each placement costs what the others do.
  std::vector<std::size_t> baseline_placements;
  std::vector<std::size_t> routine_placements;
  for (int fork = 1; fork <= 9; ++fork) {
    baseline_placements.push_back(PlacementOfFork("Blocks", fork, 9));
    routine_placements.push_back(PlacementOfFork("BlocksPlus", fork, 9));
  }
  const ForkState fork_4_slow = [](std::size_t fork) { return fork == 4 ? 1.33 : 1.0; };
  const auto flat = [](double cost) {
    return [cost](std::size_t) { return cost; };
  };
  const PlacedRoutine blocks{"Blocks", baseline_placements, flat(10), 9};
  const PlacedRoutine plus{"BlocksPlus", routine_placements, flat(10.8), 9};
  const CellResult cell = PlacedCell(plus, blocks, fork_4_slow);
  ASSERT_TRUE(cell.placements.has_value());
  EXPECT_NEAR(cell.placements->Spread(), 0.33, 1e-6);
  ASSERT_TRUE(cell.paired_placements.own.has_value());
  ASSERT_TRUE(cell.paired_placements.partner.has_value());
  EXPECT_NEAR(*cell.paired_placements.own, 0, 1e-6);
  EXPECT_NEAR(*cell.paired_placements.partner, 0, 1e-6);
  // So 8 % slower is slower, not within placement's third.
  const Change change = ChangeAgainst(blocks, plus, fork_4_slow);
  EXPECT_EQ(change.verdict, Verdict::Slower);

  // Where a placement costs more in every fork, the pairs say so, however
  // the forks' states lie, and 8 % within its 25 % is unsure.
  const auto placement_3_dear = [](std::size_t placement) { return placement == 3 ? 12.5 : 10.0; };
  const PlacedRoutine dear{"Blocks", baseline_placements, placement_3_dear, 9};
  const CellResult dear_cell = PlacedCell(plus, dear, fork_4_slow);
  EXPECT_NEAR(dear_cell.paired_placements.partner.value(), 0.25, 1e-6);
  const Change within = ChangeAgainst(dear, plus, fork_4_slow);
  EXPECT_EQ(within.verdict, Verdict::Unsure);
  EXPECT_EQ(within.reason, Reason::Placement);

  // A side that met one placement only (the system's function) has no
  // spread from its pairs.
  const PlacedRoutine system{"system", std::vector<std::size_t>(9, 0), flat(10), 1};
  EXPECT_FALSE(PlacedCell(system, blocks).paired_placements.own.has_value());
  // A sweep of one process measures the floors at one placement: they say
  // nothing of how far placement moves them: no spread, where 0 would say
  // it moves them not at all.
  const PlacedRoutine alone{"Blocks", {3}, flat(10), 9};
  const CellResult one_process = PlacedCell(alone, alone);
  ASSERT_TRUE(one_process.placements.has_value());
  EXPECT_FALSE(SpreadOf(one_process).has_value());

  // The verdict takes the lesser of the two spreads, or the one there is:
  // pairs whose visits met states of their own spread wide where the
  // floors do not.
  struct Case {
    std::optional<double> pairs;
    std::optional<double> floors;
    std::optional<double> taken;
  };
  const Case cases[] = {{0.30, 0.01, 0.01},
                        {0.02, 0.33, 0.02},
                        {std::nullopt, 0.2, 0.2},
                        {0.1, std::nullopt, 0.1},
                        {std::nullopt, std::nullopt, std::nullopt}};
  for (const Case& test : cases) {
    EXPECT_EQ(PairedSideSpread(test.pairs, test.floors), test.taken)
        << test.pairs.value_or(-1) << " " << test.floors.value_or(-1);
  }
}

TEST(SweepPlacements, TakeEachPlacementsLowTenthOfAllTheForksPairsThereAtTheSweepsClock) {
  // Pairs of one side at `figure` ticks, `count` of them at `placement`.
  const auto at = [](std::vector<PairRatio>& fork, std::size_t placement, double figure,
                     std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      fork.push_back({static_cast<float>(figure), static_cast<float>(figure),
                      static_cast<int64_t>(i), i % 2 == 0, static_cast<uint16_t>(placement),
                      static_cast<uint16_t>(placement)});
    }
  };
  // One fork met placement 0 only, the other placement 1, at a clock twice
  // as fast: the same cost at the sweep's clock.
  std::vector<std::vector<PairRatio>> forks(2);
  at(forks[0], 0, 10, 20);
  at(forks[1], 1, 5, 20);
  const std::vector<double> scales{1, 2};
  EXPECT_NEAR(JudgePairedPlacements(forks, scales).own.value_or(-1), 0, 1e-9);
  EXPECT_NEAR(JudgePairedPlacements(forks, std::vector<double>{1, 1}).own.value_or(-1), 1, 1e-9);
  // A few pairs far below, of visits whose reference run met a slower state
  // than their timed run, move the least but not the low tenth; a placement
  // a fifth dearer in most of its pairs shows.
  std::vector<std::vector<PairRatio>> tails(1);
  at(tails[0], 0, 10, 95);
  at(tails[0], 0, 2, 5);
  at(tails[0], 1, 10, 100);
  EXPECT_NEAR(JudgePairedPlacements(tails, std::vector<double>{1}).own.value_or(-1), 0, 1e-9);
  at(tails[0], 2, 12, 95);
  at(tails[0], 2, 10, 5);
  EXPECT_NEAR(JudgePairedPlacements(tails, std::vector<double>{1}).partner.value_or(-1), 0.2,
              1e-9);
  // And the low tenth, not the median: a placement that costs its cleanest
  // 10 in a sixth of its visits, 12 in the rest, is no dearer.
  std::vector<std::vector<PairRatio>> mixed(1);
  at(mixed[0], 0, 10, 100);
  at(mixed[0], 1, 12, 85);
  at(mixed[0], 1, 10, 15);
  EXPECT_NEAR(JudgePairedPlacements(mixed, std::vector<double>{1}).own.value_or(-1), 0, 1e-9);
  // A placement met in fewer pairs than that says nothing of the side.
  std::vector<std::vector<PairRatio>> thin(1);
  at(thin[0], 0, 10, kFewestPairsAtAPlacement);
  at(thin[0], 1, 10, kFewestPairsAtAPlacement - 1);
  EXPECT_FALSE(JudgePairedPlacements(thin, std::vector<double>{1}).own.has_value());
  at(thin[0], 1, 10, 1);
  EXPECT_TRUE(JudgePairedPlacements(thin, std::vector<double>{1}).own.has_value());

  // The verdict's spread of each side: the floors' only where they are of
  // two placements or more (one process's are of one, and say nothing of
  // the others), the lesser of the two where both tell, and the wider side.
  const Change faster{0.9, Verdict::Faster, Reason::None};
  const PlacementSpread one_placement{{{0, 10}}, 10, 10};
  const PlacementSpread a_third{{{0, 10}, {1, 13.3}}, 10, 13.3};
  struct Case {
    PairedPlacements pairs;
    std::optional<PlacementSpread> own_floors;
    std::optional<PlacementSpread> partner_floors;
    std::optional<double> spread;
    Verdict verdict;
  };
  const Case cases[] = {
      {{0.2, std::nullopt}, one_placement, std::nullopt, 0.2, Verdict::Unsure},
      {{0.0, 0.0}, a_third, a_third, 0.0, Verdict::Faster},
      {{std::nullopt, 0.01}, a_third, a_third, 0.33, Verdict::Unsure},
      {{std::nullopt, std::nullopt}, one_placement, std::nullopt, std::nullopt, Verdict::Faster},
  };
  for (const Case& test : cases) {
    const PlacedChange placed = PairedChangeBeyondPlacement(faster, kDefaultThreshold, test.pairs,
                                                            test.own_floors, test.partner_floors);
    EXPECT_EQ(placed.change.verdict, test.verdict) << test.spread.value_or(-1);
    ASSERT_EQ(placed.spread.has_value(), test.spread.has_value());
    if (test.spread) EXPECT_NEAR(*placed.spread, *test.spread, 1e-9);
  }
}

TEST(SweepPlacements, LeaveNoSameAndNoChangeWithinAPlacementSpreadBeyondTheThreshold) {
  const std::vector<double> floors{3.0, 2.5, 3.5, 2.4};
  const std::vector<std::size_t> placements{0, 1, 0, 1};
  const PlacementSpread spread = JudgePlacements(floors, placements).value();
  ASSERT_EQ(spread.floors.size(), 2u);
  EXPECT_DOUBLE_EQ(spread.floors[0].floor, 3.0);  // the lowest of its forks
  EXPECT_DOUBLE_EQ(spread.floors[1].floor, 2.4);
  EXPECT_NEAR(spread.Spread(), 0.25, 1e-12);
  EXPECT_FALSE(JudgePlacements({}, {}).has_value());

  struct Case {
    Change change;
    std::optional<double> spread;
    Change judged;
    bool baselines = false;  // the spread is the baseline's cell's
  };
  const Change faster{0.9, Verdict::Faster, Reason::None};
  const Change far_faster{0.7, Verdict::Faster, Reason::None};
  const Change same{1.01, Verdict::Same, Reason::None};
  const Change unsure{1.2, Verdict::Unsure, Reason::ForksDisagree};
  const Case cases[] = {
      {faster, std::nullopt, faster},  // no placements: nothing to say
      {faster, 0.04, faster},          // placement within the threshold
      {same, 0.04, same},
      {faster, 0.2, {0.9, Verdict::Unsure, Reason::Placement}},
      {same, 0.2, {1.01, Verdict::Unsure, Reason::Placement}},
      {far_faster, 0.2, far_faster},  // 1 / 0.7 lies beyond 20 %
      {unsure, 0.3, unsure},
      {faster, 0.2, {0.9, Verdict::Unsure, Reason::Placement}, true},
      {same, 0.2, {1.01, Verdict::Unsure, Reason::Placement}, true},
      {far_faster, 1 / 0.7 - 1, {0.7, Verdict::Unsure, Reason::Placement}, true},  // at it
  };
  for (const Case& test : cases) {
    std::optional<double> spreads[] = {std::nullopt, test.spread};
    if (test.baselines) std::swap(spreads[0], spreads[1]);
    const Change judged = WithPlacement(test.change, kDefaultThreshold, spreads);
    EXPECT_EQ(judged.verdict, test.judged.verdict) << *test.change.ratio;
    EXPECT_EQ(judged.reason, test.judged.reason) << *test.change.ratio;
  }

  // A ranking's margin within either routine's spread, never without one.
  const std::optional<double> none[] = {std::nullopt, std::nullopt};
  EXPECT_FALSE(PlacementCoversMargin(1.0, none));
  const std::optional<double> one[] = {std::nullopt, 0.1};
  EXPECT_TRUE(PlacementCoversMargin(1.09, one));
  EXPECT_FALSE(PlacementCoversMargin(1.11, one));
  const std::optional<double> cells[] = {0.0, std::nullopt, 0.21};
  EXPECT_NEAR(MeanSpread(cells).value(), 0.1, 1e-12);  // 1.1 the geometric mean of 1 and 1.21
  EXPECT_FALSE(MeanSpread(none).has_value());
}

TEST(SweepPlacements, TellTheParentTheSamePlacementsEachForkMeasuredAt) {
  // What a fork measures (PlaceRoutines in the fork) and what its parent
  // says it measured (PlacementsOfForks) are one draw.
  const RoutineFacts facts{"QorbStrLen1A", CallConvention::Stdcall, 1, 0, kReadsExact, false};
  const std::vector<RoutineCalls> placements(6, RoutineCalls{nullptr, nullptr});
  const SweepRoutine routine{facts, nullptr, nullptr, placements};
  for (const std::size_t forks : {1u, 6u, 12u}) {
    const std::vector<std::size_t> told = PlacementsOfForks(routine, forks);
    ASSERT_EQ(told.size(), forks);
    for (std::size_t fork = 0; fork < forks; ++fork) {
      const int index = forks == 1 ? 0 : static_cast<int>(fork) + 1;
      EXPECT_EQ(PlaceRoutines(std::span(&routine, 1), index).front().placement, told[fork])
          << forks << " " << fork;
    }
  }
  // The system's function has none: measured where it lies, told as none.
  const SweepRoutine system{facts, nullptr, nullptr};
  EXPECT_TRUE(PlacementsOfForks(system, 6).empty());
  EXPECT_FALSE(PlaceRoutines(std::span(&system, 1), 3).front().placement.has_value());
}

}  // namespace placements
