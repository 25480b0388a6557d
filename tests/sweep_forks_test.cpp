#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <stdexcept>
#include <string>

#include "sweep/judging/forks.h"
#include "sweep/judging/rank_tests.h"
#include "sweep/telling/fork_report.h"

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

TEST(SweepForks, GiveTheLeastFloorTheMedianAndTheStatesWithTheirForks) {
  struct Case {
    const char* what;
    std::vector<double> floors;
    AcrossForks judged;
  };
  const Case cases[] = {
      {"all forks alike", {10, 10.02, 10.01}, {10, true, 10.01, {{10, 3}}}},
      {"two states", {4.7, 3.8, 3.81, 4.72, 3.8}, {3.8, true, 3.81, {{3.8, 3}, {4.7, 2}}}},
      {"a lone low fork is not confirmed",
       {9, 10, 10.01, 10.02},
       {9, false, 10.005, {{9, 1}, {10, 3}}}},
      {"one fork", {5}, {5, false, 5, {{5, 1}}}},
      {"states 3 % apart, measured from each state's floor",
       {100, 102.9, 103.1, 106},
       {100, false, 103, {{100, 2}, {103.1, 2}}}},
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
  }
  const ReadFork failed = ReadForkReport(WriteForkFailure(1, "X gave 6\nfor 5"), 2);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.message, "X gave 6 for 5");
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
      {"another program's output", "strlen_sweep fork report 1", "hello", 2},
      {"a number that is not one", "4.75", "4.75x", 2},
      {"a flag that is not one", " 1 2.44512", " 2 2.44512", 2},
      {"fewer repetitions than it says", "cell 7 4 0 0 0 1 ", "cell 7 4 0 0 0 2 ", 2},
      {"more on a line", "end\n", "end now\n", 2},
      {"lines after its end", "end\n", "end\nmore\n", 2},
      {"not the sweep's cells", "", "", 3},
      {"a calibration of no ticks", "calibration 0.753", "calibration -0.753", 2},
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
}

}  // namespace
