#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sweep/judging/forks.h"
#include "sweep/judging/rank_tests.h"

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

}  // namespace
