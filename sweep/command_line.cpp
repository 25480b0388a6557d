/*
 * Turns the sweep's argument vector into a SweepOptions, or throws UsageError with one line on
 * what is wrong. CLI11 first checks each flag by itself and stores plain numbers straight into the
 * options and everything else as text in FlagTexts. The Resolve functions then turn those texts
 * into options in a fixed order, because later ones read what earlier ones filled in: the fork
 * role decides how mixes are handled, the routines bound the grid and the baseline, and the
 * footprints are needed to read texts. The threshold, format and output flags work on SharedFlags
 * alone, so another command line can declare them too. ForkRoleText writes the text that
 * ResolveFork reads back, and the two must change together.
 */
#include "sweep/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "sweep/basics/number_text.h"
#include "sweep/files/texts_input.h"
#include "sweep/judging/pairs.h"
#include "sweep/measured/grid.h"
#include "sweep/texts_flags.h"

namespace {

// Reads all of `text` as one decimal number; `list` and `what` serve only the error message, which
// quotes the whole list rather than the item. std::from_chars skips no spaces and takes no sign
// for an unsigned type, so " 5", "+5" and "-5" are all refused.
std::size_t ParseNumber(std::string_view text, std::string_view list, std::string_view what) {
  std::size_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // `stop != end` refuses trailing characters: "12x" parses as 12 without an error but stops at
  // the x. A number too large for std::size_t sets `error` and gets the same message.
  if (text.empty() || error != std::errc{} || stop != end) {
    throw UsageError("malformed " + std::string(what) + " list '" + std::string(list) +
                     "': expected numbers and ranges like 0-64,191");
  }
  return value;
}

// A check that a flag's value is a finite number from `least` to `most`.
// CLI::Range alone lets NaN through: it compares false with both bounds.
CLI::Validator FiniteNumberFrom(double least, double most) {
  // Built once and copied into the lambda, which runs during app.parse, after this function has
  // returned.
  const std::string range = NumberText(least) + " to " + NumberText(most);
  return CLI::Validator(
      [least, most, range](std::string& text) -> std::string {
        double value = 0;
        // A CLI11 validator returns an empty string to accept; other text becomes a ParseError,
        // which ParseCommandLine rethrows as a UsageError.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < least ||
            value > most) {
          return "'" + text + "' is not a number from " + range;
        }
        return "";
      },
      "FLOAT in [" + NumberText(least) + " - " + NumberText(most) + "]");
}

// A check that --forks is a count whose cells can be judged: one process,
// or enough forks for the rank test to reach its level however they lie.
CLI::Validator ForkCountThatDecides() {
  const std::string counts =
      "1, or " + std::to_string(kFewestForksToDecide) + " to " + std::to_string(kMostForks);
  return CLI::Validator(
      [counts](std::string& text) -> std::string {
        // Read in a wide type and bounded before the cast to std::size_t below, so that a negative
        // count is refused here instead of wrapping round to a huge one.
        long long forks = 0;
        if (!CLI::detail::lexical_cast(text, forks) || forks < 1 ||
            forks > static_cast<long long>(kMostForks)) {
          return "'" + text + "' is not a count of forks from " + counts;
        }
        // The limit of the unpaired rank test only. The limit for runs with --baseline depends on
        // a second flag, which a validator cannot see, so ResolveBaseline checks it after parsing.
        if (!ForksCanDecide(static_cast<std::size_t>(forks))) {
          return text + " forks can never call a change: the rank test of their floors needs " +
                 std::to_string(kFewestForksToDecide) + " a side to reach its " +
                 NumberText(kUnpairedForkSignificance * 100) + " % level; give " + counts;
        }
        return "";
      },
      "INT in {" + counts + "}");
}

// The names in the order of the span, joined by ", "; used in the help of --routines and in the
// error for an unknown name.
std::string RoutineNames(std::span<const SweepRoutine> routines) {
  std::string names;
  for (const SweepRoutine& routine : routines) {
    if (!names.empty()) names += ", ";
    names += routine.facts.name;
  }
  return names;
}

// The items of a comma-separated list, empty ones included.
std::vector<std::string_view> SplitList(std::string_view list) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  // `<=` rather than `<` keeps the empty item after a trailing comma: for "a," the second turn
  // starts at 2, the list's size, and adds "". An empty list likewise gives one empty item, so the
  // result is never empty and the item parsers get to refuse the gap.
  while (start <= list.size()) {
    // With no comma left, find gives npos, which the minimum turns into the end of the list. The
    // items are views into `list`, so its characters must outlive them.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// Returns indices into `routines`, ascending and each once, whatever the order or repetition in
// the list: with a at 0 and b at 1, "b,a,b" gives 0, 1. Names must match exactly, spaces and case
// included.
std::vector<std::size_t> ParseRoutineList(std::string_view list,
                                          std::span<const SweepRoutine> routines) {
  std::vector<bool> chosen(routines.size(), false);
  for (const std::string_view name : SplitList(list)) {
    const auto found =
        std::find_if(routines.begin(), routines.end(),
                     [&](const SweepRoutine& routine) { return routine.facts.name == name; });
    if (found == routines.end()) {
      throw UsageError("unknown routine '" + std::string(name) +
                       "' (known: " + RoutineNames(routines) + ")");
    }
    // Marking a slot instead of collecting the index is what sorts the result and drops
    // duplicates.
    chosen[static_cast<std::size_t>(found - routines.begin())] = true;
  }
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i]) indices.push_back(i);
  }
  return indices;
}

}  // namespace

// Gives the numbers ascending and each once, by parsing the items into ranges, sorting those and
// merging them: "5-7,0-2,6-9" becomes 0, 1, 2, 5, 6, 7, 8, 9. Every range is checked against
// `largest` before any is expanded, so an absurd upper end costs no memory.
std::vector<std::size_t> ParseNumberList(std::string_view list, std::size_t largest,
                                         std::string_view what) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const std::string_view item : SplitList(list)) {
    // Only the first dash splits. Without one, substr(0, npos) is the whole item and the range is
    // a single number. "3-" and "-3" leave an empty side and "1-2-3" leaves "2-3", all of which
    // ParseNumber refuses.
    const std::size_t dash = item.find('-');
    const std::size_t first = ParseNumber(item.substr(0, dash), list, what);
    const std::size_t last =
        dash == std::string_view::npos ? first : ParseNumber(item.substr(dash + 1), list, what);
    if (last < first) {
      throw UsageError("malformed " + std::string(what) + " list '" + std::string(list) +
                       "': range " + std::string(item) + " runs backwards");
    }
    // Checking the upper end is enough, as `first` is known by now to be no larger.
    if (last > largest) {
      throw UsageError(std::string(what) + " " + std::to_string(last) +
                       " is beyond the largest supported, " + std::to_string(largest));
    }
    ranges.emplace_back(first, last);
  }
  // Each number once, however often the ranges name it: a list that names
  // every length many times over holds no more than every length.
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::size_t> numbers;
  for (const auto& [first, last] : ranges) {
    // Starts after the last number already written, which is the largest so far because the ranges
    // are sorted. After 2-5, the range 3-4 would start at max(3, 6) = 6, beyond its end, and adds
    // nothing.
    const std::size_t from = numbers.empty() ? first : std::max(first, numbers.back() + 1);
    for (std::size_t number = from; number <= last; ++number) numbers.push_back(number);
  }
  return numbers;
}

namespace {

// The flags that measure workloads instead of the grid, and the words
// "--mix, --texts or --texts0" that name them in the help and in errors.
constexpr const char* kWorkloadFlags[] = {"--mix", "--texts", "--texts0"};

std::string WorkloadFlagsText() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kWorkloadFlags); ++i) {
    // The separator goes before each flag but the first, with " or " before the last, so a flag
    // added to kWorkloadFlags reaches the help and the errors without further change.
    text += (i == 0 ? "" : i + 1 == std::size(kWorkloadFlags) ? " or " : ", ");
    text += kWorkloadFlags[i];
  }
  return text;
}

// The flags' texts as given, before they are resolved into SweepOptions.
struct FlagTexts {
  // What ForkRoleText made, when this process was started as a fork.
  std::string fork;
  std::string routines;
  std::string lengths;
  std::string offsets;
  std::string mixes;
  std::string footprints;
  // The default has to be a real value, since ResolveWorkloads reads this text without asking
  // whether the flag was given.
  std::string dependence = "both";
  std::string baseline;
  SharedFlags shared;
  // The files of texts, each flag's in its order; which flag came when is
  // the parse order of these two options.
  std::vector<std::string> line_texts;
  // Kept apart from `line_texts` because the two flags end their texts differently; TextsFlags
  // joins the two lists again in command-line order.
  std::vector<std::string> nul_texts;
  // Set by DeclareFlags; TextsFlags compares these pointers with the entries of CLI11's parse
  // order.
  CLI::Option* line_texts_option = nullptr;
  CLI::Option* nul_texts_option = nullptr;
  std::vector<std::string> save_mixes;
};

// Declares every flag of the sweep on `app`: the numbers and the flag of
// the options straight into `options`, the rest into `texts`.
void DeclareFlags(CLI::App& app, std::span<const SweepRoutine> routines, FlagTexts& texts,
                  SweepOptions& options) {
  app.get_formatter()->column_width(34);
  // Paths like /tmp/sweep.json are files, not Windows-style options.
  app.allow_windows_style_options(false);
  // CLI11 keeps references to the fields bound here and fills them in app.parse, so `texts` and
  // `options` must stay in place until it returns. Defaults quoted in the help are read from
  // `options` now, before parsing can change them.
  app.add_option("--routines", texts.routines,
                 "Routines to measure, comma-separated (default: all): " + RoutineNames(routines))
      ->type_name("NAME,...");
  app.add_option("--lengths", texts.lengths,
                 "Text lengths: numbers and ranges A-B, comma-separated, up to " +
                     std::to_string(kLongestLength) +
                     " (default: 0-64, then four steps per "
                     "doubling up to 4096, and 191)")
      ->type_name("LIST");
  app.add_option("--offsets", texts.offsets,
                 "Start offsets modulo 16 as a list like --lengths, or 'all' for 0-15 (default: "
                 "0,1,4,7); routines that need aligned texts run at offset 0 only")
      ->type_name("LIST|all");
  app.add_option("--mix", texts.mixes,
                 "Measure workloads instead of the grid: texts drawn from these mixes, "
                 "comma-separated: spec2017, uniform:A-B, or a file of lines 'LENGTH WEIGHT "
                 "[OFFSET]'")
      ->type_name("NAME,...");
  // allow_extra_args(false) makes each --texts take exactly one file. A vector option would
  // otherwise swallow the words after it, and TextsFlags relies on one entry in the parse order
  // for each file.
  texts.line_texts_option =
      app.add_option("--texts", texts.line_texts,
                     "Measure a workload of your own texts: the lines of FILE (ending at LF or CR "
                     "LF; '-': standard input) make a mix named texts:NAME, each length weighted by "
                     "how often it came, each text at any start offset 0-15 alike; only the "
                     "lengths are kept. May be given again, and beside --mix")
          ->type_name("FILE")
          ->allow_extra_args(false);
  texts.nul_texts_option =
      app.add_option("--texts0", texts.nul_texts,
                     "As --texts, the texts of FILE separated by NUL bytes, as find -print0 "
                     "writes them")
          ->type_name("FILE")
          ->allow_extra_args(false);
  app.add_option("--save-mix", texts.save_mixes,
                 "With --texts or --texts0: write the mix derived from the texts to FILE, once "
                 "read, for --mix to read back: lengths and counts, never a text. One for each "
                 "--texts and --texts0, in their order; a file is replaced only by a complete mix")
      ->type_name("FILE")
      ->allow_extra_args(false);
  // Kept as text because of the K and M suffixes. The 16K named here is applied in
  // ResolveWorkloads, so both places must change together.
  app.add_option("--footprint", texts.footprints,
                 "With workloads (" + WorkloadFlagsText() +
                     "): the bytes the texts are spread over, comma-separated, with K and M "
                     "suffixes (default: 16K)")
      ->type_name("SIZE,...");
  app.add_option("--dependence", texts.dependence,
                 "With workloads (" + WorkloadFlagsText() +
                     "): independent calls (throughput), chained ones (each waits for the result "
                     "before: latency) or both (default)")
      ->type_name("KIND")
      ->check(CLI::IsMember({"independent", "chained", "both"}));
  app.add_option("--repetitions", options.repetitions,
                 "The fewest measurements of each cell in all forks, each fork's in passes over "
                 "all the cells, at least " +
                     std::to_string(kConfirmingRepetitions) +
                     " in each; cells whose floor has not settled are measured on, within the "
                     "time limit (default: " +
                     std::to_string(options.repetitions) + ")")
      ->type_name("K")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--forks", options.forks,
                 "The processes the sweep runs as, one after another, each measuring every cell "
                 "in its share of the time; with --baseline 1 or " +
                     std::to_string(kFewestUnitsToDecide) + " to " + std::to_string(kMostForks) +
                     " (default: " + std::to_string(kDefaultForks) + ")")
      ->type_name("N")
      ->check(ForkCountThatDecides());
  app.add_option("--jobs", options.jobs,
                 "Forks side by side, J at a time after the first (which sizes the cells) has run "
                 "alone, each pinned to processors of its own, at most one a processor: each "
                 "fork measures for longer in the same time limit; on a host with processors to "
                 "spare, their floors repeated from sweep to sweep more often than those of "
                 "forks one after another, and agreed with those as well as those with each "
                 "other (default: 1)")
      ->type_name("J")
      ->check(CLI::Range(1, static_cast<int>(kMostForks)));
  // How the sweep starts its own forks; no one else gives it.
  app.add_option("--fork", texts.fork)->group("");
  // The default depends on the kind of run: a grid keeps the field's initial value, and
  // ResolveWorkloads replaces it when the flag is absent.
  app.add_option("--time-limit", options.time_limit_seconds,
                 "The most seconds the sweep takes, unless its fewest repetitions take longer "
                 "(default: " +
                     NumberText(kGridTimeLimitSeconds) + ", with workloads " +
                     NumberText(kWorkloadTimeLimitSeconds) + ")")
      ->type_name("SECONDS")
      ->check(FiniteNumberFrom(0.001, 1e6));
  AddFormatFlag(app, texts.shared,
                "The table with every figure of each cell (ticks, ns, median and quartiles, "
                "states, placements, the twin's noise) and every reason in words, in rows wider "
                "than 100 columns; refused beside --format csv or json, which hold them all "
                "(default: the table within 100 columns: the floor, how far it may move and the "
                "verdict)");
  app.add_option("--baseline", texts.baseline,
                 "A routine of the run with which every other routine's cells are measured in "
                 "pairs, back to back, and against itself as its twin: each cell gets its ratio "
                 "to the baseline's cell of the same texts and a verdict: faster, slower, same "
                 "or unsure")
      ->type_name("NAME");
  AddThresholdFlag(app, texts.shared, "With --baseline: the");
  app.add_flag("--all-repetitions", options.all_repetitions,
               "With --format json: every repetition that counts as an iteration entry before "
               "its cell's aggregates (default: the aggregates alone)");
  AddOutputFlag(app, texts.shared,
                "Write the results to FILE (default: standard output): a file is replaced only "
                "by a complete result, a device or FIFO is written in place, a link is followed");
}

// The first flag given that measures workloads, or nullptr for a grid.
const char* WorkloadFlag(const CLI::App& app) {
  // Goes by the order of kWorkloadFlags, not of the command line: for "--texts f --mix m" the
  // answer is --mix. Counts are known only after parsing.
  for (const char* flag : kWorkloadFlags) {
    if (app.count(flag) != 0) return flag;
  }
  return nullptr;
}

// Grid flags and workload flags together: the first thing wrong, whatever
// either of them holds.
void CheckOneKindOfRun(const CLI::App& app) {
  // Looks only at which flags were given, never at their values, so a wrong combination is
  // reported before a malformed list.
  if (WorkloadFlag(app) == nullptr) {
    if (app.count("--footprint") != 0 || app.count("--dependence") != 0) {
      throw UsageError("--footprint and --dependence describe workloads: give them with " +
                       WorkloadFlagsText());
    }
    if (app.count("--save-mix") != 0) {
      throw UsageError("--save-mix writes the mix of --texts or --texts0: give one");
    }
  } else if (app.count("--lengths") != 0 || app.count("--offsets") != 0) {
    throw UsageError("--lengths and --offsets lay out the grid; " +
                     std::string(WorkloadFlag(app)) + " measures workloads instead");
  }
}

// The files of texts in the order the command line gives them.
std::vector<TextsFlag> TextsFlags(const CLI::App& app, const FlagTexts& texts) {
  std::vector<TextsFlag> flags;
  std::size_t line = 0;
  std::size_t nul = 0;
  // CLI11 stores the values of each option separately, which loses how the two flags were
  // interleaved. Replaying the parse order restores it: "--texts a --texts0 b --texts c" is stored
  // as {a, c} and {b}, and comes out as a, b, c.
  for (const CLI::Option* option : app.parse_order()) {
    if (option == texts.line_texts_option && line < texts.line_texts.size()) {
      flags.push_back({"--texts", texts.line_texts[line++], TextEnd::Line});
    } else if (option == texts.nul_texts_option && nul < texts.nul_texts.size()) {
      flags.push_back({"--texts0", texts.nul_texts[nul++], TextEnd::Nul});
    }
  }
  return flags;
}

// The routines to measure.
void ResolveRoutines(const CLI::App& app, const FlagTexts& texts,
                     std::span<const SweepRoutine> routines, SweepOptions& options) {
  // Both branches leave the indices ascending and without duplicates.
  if (app.count("--routines") == 0) {
    for (std::size_t i = 0; i < routines.size(); ++i) options.routines.push_back(i);
  } else {
    options.routines = ParseRoutineList(texts.routines, routines);
  }
}

// The grid's lengths and offsets, no more cells than a sweep can hold.
void ResolveGrid(const CLI::App& app, const FlagTexts& texts,
                 std::span<const SweepRoutine> routines, SweepOptions& options) {
  // Asks whether the flag was given, not whether its text is empty, so an explicitly empty list is
  // refused by ParseNumberList instead of quietly meaning the default.
  options.lengths = app.count("--lengths") == 0
                        ? DefaultLengths()
                        : ParseNumberList(texts.lengths, kLongestLength, "length");
  if (app.count("--offsets") == 0) {
    options.offsets = DefaultOffsets();
  } else if (texts.offsets == "all") {
    // Goes through the same parser as a user's list, so it too is bounded by kOffsetCount - 1.
    options.offsets = ParseNumberList("0-15", kOffsetCount - 1, "offset");
  } else {
    options.offsets = ParseNumberList(texts.offsets, kOffsetCount - 1, "offset");
  }
  // The limit is tested on the computed count, and needs the routines, lengths and offsets
  // resolved first.
  const uint64_t cells =
      GridCellCount(routines, options.routines, options.lengths.size(), options.offsets);
  if (cells > kMostGridCells) {
    throw UsageError("the grid has " + std::to_string(cells) + " cells, more than the " +
                     std::to_string(kMostGridCells) +
                     " a sweep can hold: measure fewer routines, lengths or offsets");
  }
}

// A fork's role, from the text ForkRoleText made.
void ResolveFork(const CLI::App& app, const FlagTexts& texts, SweepOptions& options) {
  // Without the flag `options.fork` stays empty, which later steps take to mean that this process
  // is not a fork.
  if (app.count("--fork") == 0) return;
  const UsageError not_ours("--fork is the sweep's own, and '" + texts.fork + "' is none of its");
  ForkRole role{};
  int used = 0;
  // %n stores how many characters were read and is not counted in sscanf's result, so 4 means that
  // every field matched and `used` is set. "2/3/10.500000/4242/3,7" gives fork 2 of 3, 10.5
  // seconds, parent 4242 and used = 18, leaving "/3,7". Forks are numbered from 1.
  if (std::sscanf(texts.fork.c_str(), "%d/%d/%lf/%lld%n", &role.index, &role.count, &role.seconds,
                  &role.parent, &used) != 4 ||
      role.count < 1 || role.count > static_cast<int>(kMostForks) || role.index < 1 ||
      role.index > role.count ||
      !std::isfinite(role.seconds) || role.seconds < 0 || role.parent < 0) {
    throw not_ours;
  }
  // The processors it may take, if named: "/3,7,11".
  const std::string_view rest = std::string_view(texts.fork).substr(static_cast<std::size_t>(used));
  if (!rest.empty()) {
    // A lone "/" names no processor and is refused like any other foreign text.
    if (rest.size() < 2 || rest.front() != '/') throw not_ours;
    // ParseNumberList sorts and drops duplicates, so the processors come out ascending; a
    // malformed list raises its own message instead of `not_ours`.
    for (const std::size_t processor : ParseNumberList(rest.substr(1), 1023, "processor")) {
      role.processors.push_back(static_cast<int>(processor));
    }
  }
  options.fork = role;
}

// The output's format and where it goes.
void ResolveOutput(const CLI::App& app, const FlagTexts& texts, SweepOptions& options) {
  // The name of the format was limited to the known ones by the flag's own check during parsing,
  // so only combinations of flags are left to test here.
  CheckOutputFlags(app, texts.shared);
  options.format = OutputFormatNamed(texts.shared.format);
  options.details = texts.shared.details;
  options.output_path = texts.shared.output_path;
  if (options.all_repetitions && options.format != OutputFormat::Json) {
    throw UsageError("--all-repetitions lists the repetitions in JSON: give it with --format json");
  }
}

// The routine every other is judged against, and the threshold.
void ResolveBaseline(const CLI::App& app, const FlagTexts& texts,
                     std::span<const SweepRoutine> routines, SweepOptions& options) {
  // From percent to a fraction: 5 becomes 0.05. It is set without a baseline too, from the
  // default.
  options.threshold = texts.shared.threshold_percent / 100;
  if (app.count("--baseline") != 0) {
    const std::vector<std::size_t> named = ParseRoutineList(texts.baseline, routines);
    // Needs `options.routines`, so ResolveRoutines must have run. Duplicates are already merged,
    // so "a,a" passes as one routine while "a,b" is refused. The size is tested before front() is
    // used.
    if (named.size() != 1 || std::find(options.routines.begin(), options.routines.end(),
                                       named.front()) == options.routines.end()) {
      throw UsageError("--baseline '" + texts.baseline + "' is not one routine of the run");
    }
    options.baseline = named.front();
    // Against a baseline each fork is a unit of the interval.
    if (!ForksCanPair(static_cast<std::size_t>(options.forks))) {
      throw UsageError("--baseline with " + std::to_string(options.forks) +
                       " forks can never call a change: the interval of the forks' ratios "
                       "needs " + std::to_string(kFewestUnitsToDecide) + " to reach its " +
                       NumberText(kPairedSignificance * 100) + " % level; give --forks 1, or " +
                       std::to_string(kFewestUnitsToDecide) + " to " + std::to_string(kMostForks));
    }
  } else if (app.count("--threshold") != 0) {
    throw UsageError("--threshold judges against a --baseline: give one");
  }
}

// Adds `mix` to the workloads' mixes, unless one of its name is there.
void AddMix(SweepOptions& options, Mix mix) {
  // The results name a workload's cells by its mix's name.
  for (const Mix& earlier : options.mixes) {
    // Covers the mixes made from the user's texts as well, since ResolveTexts adds them through
    // here: two files that yield the same mix name are refused.
    if (earlier.name == mix.name) {
      throw UsageError("--mix: two mixes named '" + mix.name +
                       "', whose cells could not be told apart");
    }
  }
  options.mixes.push_back(std::move(mix));
}

// The workloads of the user's texts, after the mixes named, read once every
// other flag has been checked, at the smallest footprint: a fork counts
// them, its parent gives it what it read.
void ResolveTexts(const CLI::App& app, const FlagTexts& texts, SweepOptions& options) {
  const std::vector<TextsFlag> sources = TextsFlags(app, texts);
  // Standard input, for one, can be used up by the first process to read it. The count is added to
  // the one ResolveWorkloads began for --mix, so it must not be overwritten.
  if (options.fork) {
    options.fork_mixes += sources.size();
    return;
  }
  // Comes before the first read, so that a wrong combination of files is reported without waiting
  // for a long input.
  CheckTextsFlags(sources, texts.save_mixes, texts.shared.output_path);
  for (const TextsFlag& source : sources) {
    // front() is the smallest footprint because ResolveWorkloads has sorted them, and it exists
    // because SplitList never returns an empty list.
    TextsMix read =
        ReadTextsShowingProgress(source.flag, source.path, source.end, options.footprints.front());
    AddMix(options, std::move(read.mix));
    // Sources are added in step with their mixes, and after those of --mix: the entries of
    // `options.texts` belong, in order, to the last entries of `options.mixes`.
    options.texts.push_back(std::move(read.source));
  }
  options.save_mix_paths = texts.save_mixes;
}

// The workloads: every mix at every footprint and dependence.
void ResolveWorkloads(const CLI::App& app, const FlagTexts& texts, SweepOptions& options) {
  // An absent --mix needs a list of its own with nothing in it, because SplitList of an empty text
  // gives one empty name, which would count as a mix.
  for (const std::string_view name : app.count("--mix") == 0 ? std::vector<std::string_view>{}
                                                             : SplitList(texts.mixes)) {
    // A fork reads no mix of the user's: its parent gives it the mixes it
    // read.
    if (options.fork) {
      ++options.fork_mixes;
      continue;
    }
    AddMix(options, ParseMix(name, kLongestLength));
  }
  // A named string, not a temporary, since the items SplitList returns point into it during the
  // loop.
  const std::string footprints = app.count("--footprint") == 0 ? "16K" : texts.footprints;
  for (const std::string_view footprint : SplitList(footprints)) {
    options.footprints.push_back(ParseFootprint(footprint));
  }
  // Sorted by size in bytes so that equal footprints written differently merge: "16K,16384" leaves
  // one. ResolveTexts also relies on the ascending order.
  std::sort(options.footprints.begin(), options.footprints.end());
  options.footprints.erase(std::unique(options.footprints.begin(), options.footprints.end()),
                           options.footprints.end());
  // Covers the mixes of --mix only: those made from texts are added later, and a fork has none at
  // this point.
  for (const Mix& mix : options.mixes) {
    for (const std::size_t footprint : options.footprints) CheckFootprint(mix, footprint);
  }
  // "both" differs from either word and so passes both tests, adding independent and then chained.
  // The flag's check admits only the three words, so at least one kind is always added.
  if (texts.dependence != "chained") options.dependences.push_back(Dependence::Independent);
  if (texts.dependence != "independent") options.dependences.push_back(Dependence::Chained);
  // Tests whether the flag was given, so that a limit the user chose is kept.
  if (app.count("--time-limit") == 0) options.time_limit_seconds = kWorkloadTimeLimitSeconds;
}

}  // namespace

// `lead` opens the help sentence, which goes on with " smallest change". The value is stored in
// percent, while kDefaultThreshold is a fraction, hence the factor of 100.
void AddThresholdFlag(CLI::App& app, SharedFlags& flags, const std::string& lead) {
  app.add_option("--threshold", flags.threshold_percent,
                 lead + " smallest change, in percent, that is one (default: " +
                     NumberText(kDefaultThreshold * 100) + ")")
      ->type_name("PCT")
      ->check(FiniteNumberFrom(0.01, 1000));
}

void AddFormatFlag(CLI::App& app, SharedFlags& flags, const std::string& details_help) {
  app.add_option("--format", flags.format, "Output format: table (default), csv or json")
      ->type_name("FORMAT")
      ->check(CLI::IsMember(
          std::vector<std::string>(kOutputFormatNames.begin(), kOutputFormatNames.end())));
  app.add_flag("--details", flags.details, details_help);
}

void AddOutputFlag(CLI::App& app, SharedFlags& flags, const std::string& help) {
  app.add_option("--output", flags.output_path, help)->type_name("FILE");
}

// Call it after parsing, since it needs to know which flags were given.
void CheckOutputFlags(const CLI::App& app, const SharedFlags& flags) {
  // An empty path is also the default, standing for standard output, so only the count tells
  // `--output ""` from no flag at all.
  if (flags.output_path.empty() && app.count("--output") != 0) {
    throw UsageError("--output needs a file name");
  }
  if (flags.details && flags.format != "table") {
    throw UsageError("--details widens the table: CSV and JSON hold every figure already");
  }
}

// Returns nothing when help was asked for and written to `help`; the caller then has no sweep to
// run. Every parse error leaves as a UsageError, so no CLI11 parse exception needs handling
// outside.
std::optional<SweepOptions> ParseCommandLine(int argc, const char* const* argv,
                                             std::span<const SweepRoutine> routines,
                                             std::ostream& help) {
  CLI::App app{
      "Measures string-length routines over text lengths and start offsets, or on workloads of "
      "texts drawn from a mix, each cell repeatedly, in several processes, until its floor "
      "settles or the time limit ends the sweep, whose results count the floors it could not "
      "confirm; and gives each cell's floor, median and quartiles in ticks (counts of the "
      "time-stamp counter), core cycles (the processor's own clock, found by calibration) and "
      "nanoseconds per call.",
      "strlen_sweep"};
  FlagTexts texts;
  SweepOptions options;
  DeclareFlags(app, routines, texts, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler must stay first, or --help would be
    // reported as bad input.
    help << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  CheckOneKindOfRun(app);
  // Comes before the workloads and the texts, both of which only count their mixes when this
  // process is a fork.
  ResolveFork(app, texts, options);
  ResolveRoutines(app, texts, routines, options);
  if (WorkloadFlag(app) == nullptr) {
    ResolveGrid(app, texts, routines, options);
  } else {
    ResolveWorkloads(app, texts, options);
  }
  ResolveBaseline(app, texts, routines, options);
  ResolveOutput(app, texts, options);
  if (WorkloadFlag(app) != nullptr) ResolveTexts(app, texts, options);
  if (options.fork) {
    // A fork measures its share as one process, in the time it is given.
    options.forks = 1;
    // ResolveFork accepts a share of 0 seconds, so it is raised to the least that --time-limit
    // allows. This must follow ResolveWorkloads, which would otherwise put the workload default
    // over the share.
    options.time_limit_seconds = std::max(options.fork->seconds, 0.001);
  }
  return options;
}

// Writes the fields in the order that ResolveFork's format string reads them. Fork 2 of 3 with
// 10.5 seconds, parent 4242 and processors 3 and 7 becomes "2/3/10.500000/4242/3,7".
std::string ForkRoleText(const ForkRole& role) {
  // Room for two ints of 11 characters, a long long of 20, three slashes and 1e6 seconds, the
  // largest --time-limit, at 14: 59 and the terminator. The processors are appended to a
  // std::string, as their number has no bound here.
  char text[80];
  std::snprintf(text, sizeof text, "%d/%d/%.6f/%lld", role.index, role.count, role.seconds,
                role.parent);
  std::string spec = text;
  for (std::size_t i = 0; i < role.processors.size(); ++i) {
    // The first processor is set off by a slash and the rest by commas; with none, nothing is
    // added and ResolveFork finds an empty rest.
    spec += (i == 0 ? "/" : ",") + std::to_string(role.processors[i]);
  }
  return spec;
}

// Gives the size in bytes for decimal digits with at most one suffix, K for 1024 or M for 1024 *
// 1024: "16K" is 16384.
std::size_t ParseFootprint(std::string_view text) {
  const std::string what = "footprint '" + std::string(text) + "'";
  std::size_t unit = 1;
  std::string_view digits = text;
  // The suffix must be a capital: "16k" keeps its k and is refused below as trailing text. "K"
  // alone leaves no digits and is refused as well.
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'M')) {
    unit = digits.back() == 'K' ? 1024 : 1024 * 1024;
    digits.remove_suffix(1);
  }
  std::size_t number = 0;
  const char* const end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, number);
  if (digits.empty() || error != std::errc{} || stop != end) {
    throw UsageError("malformed " + what + ": expected bytes like 16K, 4M or 65536");
  }
  if (number == 0) throw UsageError(what + " holds nothing");
  // Divides the limit instead of multiplying the number, whose product with `unit` could wrap
  // round and look small. Rounding down is exact here: a whole number above the quotient always
  // gives a product above the limit, so the multiplication below cannot overflow.
  if (number > kLargestFootprint / unit) {
    throw UsageError(what + " is beyond the largest supported, " +
                     std::to_string(kLargestFootprint / (1024 * 1024)) + "M");
  }
  return number * unit;
}
