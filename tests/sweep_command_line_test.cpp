/*
 * Feeds argument lists to the sweep's command-line parser and checks either the options that come
 * back or the complaint that is thrown. Accepted lines go through ParseValid, which wraps Parse;
 * refused ones are parsed inside a try block, where getting past the call is itself the failure
 * and a UsageError must contain an expected piece of text. Mix files are written to scratch files
 * that last as long as their object, so the object must outlive the parse that reads it. No sweep
 * is run here: parsing is as far as the tests go, apart from RunCompare, which is called with flag
 * values it must refuse.
 */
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

#include "sweep/basics/usage_error.h"
#include "sweep/command_line.h"
#include "sweep/compare_run.h"
#include "sweep/measured/grid.h"
#include "sweep/measured/mix.h"
#include "sweep/measured/texts.h"
#include "sweep/measured/workload.h"
#include "sweep/telling/output_format.h"
#include "tests/support/sweep_fixtures.h"

namespace {

using namespace sweep_fixtures;

// Takes the arguments by value because it puts the program name in front, where a real argv has
// it; the caller's list stays as it was. An empty result means help was asked for, and a bad line
// leaves as a UsageError.
std::optional<SweepOptions> Parse(std::vector<const char*> arguments, std::ostream& help) {
  arguments.insert(arguments.begin(), "strlen_sweep");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), SweepRoutines(),
                          help);
}

// The expectation is not fatal, so a missing result is recorded as a failure and the test goes on
// with default options instead of reading an empty optional. A UsageError is not caught here and
// fails the calling test.
SweepOptions ParseValid(std::vector<const char*> arguments) {
  std::ostringstream help;
  std::optional<SweepOptions> options = Parse(std::move(arguments), help);
  EXPECT_TRUE(options.has_value());
  return options.value_or(SweepOptions{});
}

struct BadCommandLine {
  // Without the program name, which Parse adds. Must not be empty, since the failure message reads
  // its first element.
  std::vector<const char*> arguments;
  const char* complaint;  // a part of the one-line message
};

// Complaints are matched as substrings, so a row pins down just the part that tells its fault from
// others. The cell counts are lengths times offsets times routines: 0-1024 is 1025 lengths, and at
// 16 offsets that makes 16400, just over 16384; 1-16384 at one offset for two routines makes
// 32768. The fork rows mark two thresholds: 5 forks are enough for the rank test alone, but with a
// baseline the same 5 are refused because the interval needs 6.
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
    // The conflict is the first thing wrong, before what either flag holds.
    {{"--mix", "spec2017", "--lengths", "9-3"}, "--mix measures workloads instead"},
    {{"--mix", "nosuchmix", "--offsets", "99"}, "--mix measures workloads instead"},
    {{"--footprint", "16K"}, "give them with --mix"},
    {{"--dependence", "chained"}, "give them with --mix"},
    {{"--baseline", "nope"}, "unknown routine 'nope'"},
    {{"--routines", "_strlen,StrSizeA", "--baseline", "QorbStrLen1A"},
     "--baseline 'QorbStrLen1A' is not one routine of the run"},
    {{"--baseline", "_strlen,StrSizeA"}, "is not one routine of the run"},
    {{"--threshold", "3"}, "--threshold judges against a --baseline"},
    {{"--all-repetitions"}, "--all-repetitions lists the repetitions in JSON"},
    {{"--all-repetitions", "--format", "csv"}, "--all-repetitions lists the repetitions in JSON"},
    // More cells than a sweep can hold, refused before any is made.
    {{"--lengths", "0-1048576", "--offsets", "all"}, "more than the 16384 a sweep can hold"},
    {{"--routines", "_strlen", "--lengths", "0-1024", "--offsets", "all"},
     "16400 cells, more than the 16384"},
    {{"--routines", "StrSizeA,_strlen", "--lengths", "1-16384", "--offsets", "0"}, "32768 cells"},
    {{"--baseline", "_strlen", "--threshold", "0"}, "--threshold"},
    // Forks whose floors no rank test can ever tell apart.
    {{"--forks", "2"}, "2 forks can never call a change: the rank test of their floors needs 5"},
    {{"--forks", "4"}, "give 1, or 5 to 30"},
    {{"--forks", "31"}, "'31' is not a count of forks from 1, or 5 to 30"},
    {{"--forks", "0"}, "not a count of forks"},
    {{"--forks", "5", "--baseline", "_strlen"},
     "--baseline with 5 forks can never call a change: the interval of the forks' ratios needs 6"},
};

TEST(SweepCommandLine, RejectsABadMixFileNamingItsLine) {
  struct Case {
    const char* lines;
    const char* complaint;
  };
  const Case cases[] = {
      {"12 5\nseven 1\n", "line 2: expected 'LENGTH WEIGHT [OFFSET]'"},
      {"12\n", "line 1: expected 'LENGTH WEIGHT [OFFSET]'"},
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
    // Declared inside the loop so that the file exists while Parse reads it and is removed before
    // the next case writes its own.
    const MixFile file(bad.lines);
    std::ostringstream help;
    try {
      Parse({"--mix", file.Path().c_str()}, help);
      ADD_FAILURE() << "accepted " << bad.lines;
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.complaint), std::string::npos) << error.what();
    }
  }
  // ScratchPath makes up a name but creates nothing, so this path leads to no file.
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

TEST(SweepCommandLine, ReadsWorkloadsWithTheirDefaults) {
  const MixFile file("# length weight offset\n12 3\n100 1.5 7  # long ones\n");
  // The joined string is a temporary, but it lives until the end of the full expression, so its
  // c_str() stays valid throughout the parse.
  const SweepOptions options = ParseValid(
      {"--mix", ("spec2017,uniform:3-5," + file.Path()).c_str(), "--footprint", "4M,16K,1000,16K"});
  ASSERT_EQ(options.mixes.size(), 3u);
  EXPECT_EQ(options.mixes[0].name, "spec2017");
  EXPECT_EQ(options.mixes[1].name, "uniform:3-5");
  // The name is what follows the last slash or backslash. With neither, find_last_of gives npos,
  // and adding 1 wraps to 0, which takes the whole path.
  EXPECT_EQ(options.mixes[2].name, file.Path().substr(file.Path().find_last_of("/\\") + 1));
  // K and M are powers of two: 16K is 16384 and 4M is 4194304, while 1000 is plain bytes. The list
  // comes back ascending, with the repeated 16K held once.
  EXPECT_EQ(options.footprints, (std::vector<std::size_t>{1000, 16384, 4194304}));
  // With no --dependence given, both kinds are measured; naming one, as below, narrows it to that
  // one.
  EXPECT_EQ(options.dependences,
            (std::vector<Dependence>{Dependence::Independent, Dependence::Chained}));
  EXPECT_EQ(options.time_limit_seconds, kWorkloadTimeLimitSeconds);
  EXPECT_EQ(ParseValid({"--mix", "spec2017"}).footprints, std::vector<std::size_t>{16384});
  EXPECT_EQ(ParseValid({"--mix", "spec2017", "--dependence", "chained"}).dependences,
            std::vector<Dependence>{Dependence::Chained});
}

TEST(SweepCommandLine, RefusesTwoMixesOfOneNameWhoseCellsCouldNotBeToldApart) {
  // A mix file goes by its base name: the same file by another path is
  // another mix of the same name.
  const MixFile file("12 1\n");
  const std::string& path = file.Path();
  const std::size_t slash = path.find_last_of("/\\");
  // Puts a '.' directory before the base name, reusing the path's own separator: /tmp/mix becomes
  // /tmp/./mix. The two strings differ, yet they open the same file and end in the same name.
  const std::string elsewhere =
      path.substr(0, slash + 1) + "." + path[slash] + path.substr(slash + 1);
  for (const std::string& mixes :
       {std::string("spec2017,spec2017"), std::string("uniform:1-5,spec2017,uniform:1-5"),
        path + "," + elsewhere}) {
    std::ostringstream help;
    try {
      Parse({"--mix", mixes.c_str()}, help);
      ADD_FAILURE() << "accepted " << mixes;
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find("two mixes named '"), std::string::npos)
          << error.what();
    }
  }
  // The same file is accepted beside a mix of another name, so the refusals above come from the
  // clash and not from the file.
  EXPECT_EQ(ParseValid({"--mix", (path + ",spec2017").c_str()}).mixes.size(), 2u);
}

TEST(SweepCommandLine, RejectsBadInputWithOneLineNamingTheProblem) {
  for (const BadCommandLine& bad : kBadCommandLines) {
    std::ostringstream help;
    try {
      Parse(bad.arguments, help);
      ADD_FAILURE() << "accepted " << bad.arguments.front();
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(bad.complaint), std::string::npos) << message;
      // The message must stay on one line, whatever part of the input it quotes.
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // A refusal travels in the exception alone; nothing may have been written to the help stream
    // by then.
    EXPECT_TRUE(help.str().empty());
  }
}

TEST(SweepCommandLine, RefusesEveryNumberThatIsNotFiniteForEachFloatingFlag) {
  struct Flag {
    // Starts with argv[0], unlike the lists given to Parse, because the compare command expects
    // its own word there.
    std::vector<const char*> before;  // what the flag needs beside it
    const char* name;
  };
  // The files are read only once the flags have been: none is needed here.
  const Flag flags[] = {
      {{"strlen_sweep"}, "--time-limit"},
      {{"strlen_sweep", "--baseline", "_strlen"}, "--threshold"},
      {{"compare", "old.json", "new.json"}, "--threshold"},
  };
  for (const Flag& flag : flags) {
    // 1e999 is spelled as an ordinary number but is too large for a double, so it has to be
    // refused along with the spelled-out infinities.
    for (const char* value : {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999"}) {
      std::vector<const char*> arguments = flag.before;
      arguments.insert(arguments.end(), {flag.name, value});
      const std::string what = std::string(arguments.front()) + " " + flag.name + " " + value;
      const int count = static_cast<int>(arguments.size());
      std::ostringstream help;
      try {
        // Comparing with a string_view compares the characters; two const char pointers would
        // compare addresses.
        if (arguments.front() == std::string_view("compare")) {
          RunCompare(count, arguments.data(), help);
        } else {
          ParseCommandLine(count, arguments.data(), SweepRoutines(), help);
        }
        ADD_FAILURE() << "accepted " << what;
      } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(flag.name), std::string::npos)
            << what << ": " << error.what();
      }
    }
  }
}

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

TEST(SweepCommandLine, ReadsListsRangesAndChoices) {
  const SweepOptions options = ParseValid(
      {"--routines", "_strlen,QorbStrLen1A,_strlen", "--lengths", "191,3-5,0,4", "--offsets", "all",
       "--repetitions", "3", "--format", "json", "--output", "out.json"});
  // _strlen is named twice but appears once.
  EXPECT_EQ(options.routines, (std::vector<std::size_t>{2, 7}));  // in the table's order
  // The 4 already lies within 3-5, so it adds nothing, and the result is sorted whatever order the
  // list had.
  EXPECT_EQ(options.lengths, (std::vector<std::size_t>{0, 3, 4, 5, 191}));
  EXPECT_EQ(options.offsets.size(), 16u);
  EXPECT_EQ(options.offsets.back(), 15u);
  EXPECT_EQ(options.repetitions, 3);
  EXPECT_EQ(options.format, OutputFormat::Json);
  EXPECT_EQ(options.output_path, "out.json");
  // The upper limit is inclusive: 1048576 passes here, while 1048577 is among the refused lines.
  EXPECT_EQ(ParseValid({"--lengths", "1048576"}).lengths.back(), kLongestLength);
}

TEST(SweepCommandLine, TakesAGridOfAsManyCellsAsASweepCanHold) {
  // 1,024 lengths at 16 offsets; an aligned-only routine at offset 0 alone.
  EXPECT_EQ(ParseValid({"--routines", "_strlen", "--lengths", "0-1023", "--offsets", "all"})
                .lengths.size(),
            1024u);
  EXPECT_EQ(ParseValid({"--routines", "StrSizeA", "--lengths", "1-16384", "--offsets", "all"})
                .lengths.size(),
            kMostGridCells);
  EXPECT_EQ(ParseValid({"--all-repetitions", "--format", "json"}).all_repetitions, true);
  // A list that names every length many times over holds each of them once.
  std::string every_length_often;
  for (int i = 0; i < 1000; ++i) every_length_often += "0-1048576,";
  // The text names over a billion numbers, but the result has 1048577 entries, 0 to 1048576
  // inclusive, which is why 1 is added. The final 5 follows the loop's last comma and is itself a
  // repeat.
  EXPECT_EQ(ParseNumberList(every_length_often + "5", kLongestLength, "length").size(),
            kLongestLength + 1);
}

TEST(SweepCommandLine, HelpIsWrittenAndNoSweepRuns) {
  std::ostringstream help;
  // An empty result, not an exception, is what tells the caller to stop after help.
  EXPECT_FALSE(Parse({"--help"}, help).has_value());
  EXPECT_NE(help.str().find("--repetitions"), std::string::npos);
}

}  // namespace
