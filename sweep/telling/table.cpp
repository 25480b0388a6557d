/*
 * Prints a sweep's results as text for people, in one of two tables that FormatTable chooses
 * between by the context's `details`. Both open with the conditions of the run, write a row per
 * cell and end with the summary of all cells. MarksOf decides for both what a cell's figures leave
 * unsaid: the detailed table writes the marks out in the row, while the narrow one turns them into
 * single characters through NoteCodes and explains those it used through NoteMeaning. Whether the
 * cells are workloads or a grid of lengths and offsets is read from the first cell, so one call
 * must not mix the two.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "sweep/judging/forks.h"
#include "sweep/judging/rules.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/summary.h"
#include "sweep/telling/table.h"
#include "sweep/telling/table_marks.h"
#include "sweep/telling/texts_source.h"

namespace {

// Writes the calibration first and then adds the processors, in one of two forms. With several
// forks the clocks may differ, so the line also gives the slowest; with one process the single
// calibration says it all.
std::string ConditionsLine(const SweepContext& context) {
  std::string line = Printed("calibration: %.3f ticks per core cycle%s, %.4f ticks per ns; ",
                             context.calibration.ticks_per_core_cycle,
                             context.calibration.confirmed ? "" : " (unconfirmed)",
                             context.calibration.ticks_per_ns);
  if (context.forks.size() > 1) {
    // Each fork's processor and clock: the figures are at the fastest.
    const std::string order = context.jobs > 1
                                  ? Printed("after the first %d side by side", context.jobs)
                                  : std::string("one after another");
    // Put in front of the calibration already written, so that the reader knows whose clock it is
    // before reading the figure.
    line = Printed("%zu forks %s, each at its own clock, the figures at the fastest: ",
                   context.forks.size(), order.c_str()) +
           line;
    std::string processors;
    // Starts at the sweep's own calibration, the lowest of the forks', and rises to the highest:
    // more ticks per core cycle mean a slower clock.
    double slowest = context.calibration.ticks_per_core_cycle;
    for (const ForkRun& fork : context.forks) {
      if (!processors.empty()) processors += ", ";
      // A negative number means the fork was not pinned; it still takes its place in the list, so
      // the list keeps the forks' order.
      processors += fork.pinned_processor >= 0 ? Printed("%d", fork.pinned_processor) : "none";
      slowest = std::max(slowest, fork.calibration.ticks_per_core_cycle);
    }
    line += Printed("the slowest fork's %.3f ticks per core cycle; pinned to processors %s",
                    slowest, processors.c_str());
  } else {
    line += context.pinned_processor >= 0
                ? Printed("pinned to processor %d", context.pinned_processor)
                : std::string("not pinned to a processor");
  }
  line += context.priority_raised ? ", priority raised" : ", priority not raised";
  return line;
}

std::string CallLine(const SweepContext& context) {
  std::string costs;
  for (std::size_t convention = 0; convention < context.call_probe_ticks.size(); ++convention) {
    // A convention that no cell took has a cost of 0 and is left out; its index also picks its
    // name, so the costs and kConventionNames must keep the same order.
    if (!(context.call_probe_ticks[convention] > 0)) continue;
    if (!costs.empty()) costs += ", ";
    costs += Printed("%.2f ticks (%s)", context.call_probe_ticks[convention],
                     kConventionNames[convention]);
  }
  if (costs.empty()) costs = "not measured";
  return Printed(
      "a call that only returns: %s; %llu measurements below %.0f %% of that refused as "
      "impossible",
      costs.c_str(), static_cast<unsigned long long>(context.impossible_measurements),
      kPossibleShare * 100);
}

// Tells how long the sweep measured, why it stopped and how noisy it was. The reason for stopping
// is worded apart for forks and for one process, because settling means something different in
// each.
std::string NoiseLine(const SweepContext& context) {
  std::string ended;
  if (context.forks.size() > 1) {
    // Across forks a floor is settled when a second fork met it: how each
    // fork ended says how long it measured.
    const auto at_limit = static_cast<std::size_t>(
        std::count_if(context.forks.begin(), context.forks.end(),
                      [](const ForkRun& fork) { return !fork.ended_settled; }));
    // With 2 of 6 forks out of time this reads "2 of 6 forks ended at their share of the time
    // limit".
    ended = at_limit == 0 ? std::string("every fork ended when its cells had settled")
                          : Printed("%zu of %zu forks ended at their share of the time limit",
                                    at_limit, context.forks.size());
  } else {
    ended = context.ended_settled
                ? std::string("ended when every cell had settled")
                : Printed("ended at the time limit with %zu confirmed cells unsettled",
                          context.noise.unsettled_cells);
  }
  // Shares are held as fractions and printed as percentages, hence the factors of 100: 0.031
  // prints as 3.1 %.
  return Printed(
      "%lld passes in %.1f s (at least %d repetitions a cell, at most %.0f s), %s; %zu of %zu "
      "cells unconfirmed; %.1f %% of the measurements more than %.0f %% above their cell's floor",
      static_cast<long long>(context.passes), context.seconds, context.repetitions,
      context.time_limit_seconds, ended.c_str(), context.noise.unconfirmed_cells,
      context.noise.cells, context.noise.noisy_measurements * 100, kNoisyExcess * 100);
}

// The marks `cell` has, in the order the table with every figure writes
// them: what its figures alone do not say.
std::vector<std::string_view> MarksOf(const SweepContext& context, const CellResult& cell) {
  // The order of the pushes is the order the detailed table prints, so a new mark belongs where it
  // should be read.
  std::vector<std::string_view> marks;
  if (cell.versus_baseline && cell.versus_baseline->judged_at_noise) marks.push_back(kNoiseMark);
  if (IsWideSpread(cell.judgement.summary)) marks.push_back(kWideMark);
  if (cell.workload && cell.workload->aligned_starts) marks.push_back(kAlignedMark);
  // At most one of these three is given, the gravest first: a cell without a floor is not also
  // called unconfirmed, and only a confirmed floor can be called unsettled.
  if (cell.fork_floors.empty() && cell.measurements != 0) {
    marks.push_back(kNoFloorMark);
  } else if (!cell.judgement.confirmed) {
    marks.push_back(kUnconfirmedMark);
  } else if (!cell.settled) {
    marks.push_back(kUnsettledMark);
  }
  // States come from comparing forks and levels from within one process, so a cell gets one kind
  // or the other. A single state or level is the normal case and gets no mark. The median goes
  // with the states, because several states leave open which of them is typical.
  if (context.forks.size() > 1) {
    if (cell.states.size() > 1) marks.insert(marks.end(), {kStatesMark, kMedianMark});
  } else if (cell.judgement.levels.size() > 1) {
    marks.push_back(kLevelsMark);
  }
  // No placements recorded means the code was measured at one address; a single placement floor
  // has no range to show, so it gets no mark either.
  if (cell.fork_placements.empty()) {
    marks.push_back(kOneAddressMark);
  } else if (cell.placements && cell.placements->floors.size() > 1) {
    marks.push_back(kPlacedMark);
  }
  return marks;
}

// "strlen_sweep on HOST (SYSTEM, PROCESSOR), DATE": what ran where, when.
std::string TitleLine(const SweepContext& context) {
  return "strlen_sweep on " + context.host_name + " (" + context.system + ", " +
         ProcessorText(context.processor, context.processor_signature) + "), " + context.date +
         "\n";
}

// Where a user's texts came from, a line each. A file's texts have no
// address worth keeping: each is measured at any start offset alike.
std::string TextsLines(const SweepContext& context) {
  std::string lines;
  for (const TextsSource& source : context.texts) {
    lines += TextsSourceLine(source) + "; each text at any start offset 0-15 alike\n";
  }
  return lines;
}

// The table with every figure of each cell: rows wider than 100 columns.
std::string DetailedTable(const SweepContext& context, std::span<const CellResult> cells) {
  // An empty sweep counts as a grid, and then just the headings and the summary are written.
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  std::string table = TitleLine(context);
  table += ConditionsLine(context) + "\n" + CallLine(context) + "\n" + NoiseLine(context) + "\n";
  // What confirms a floor depends on the kind of run: with forks, separate processes have to agree
  // within kLevelSeparation, while a single process has to repeat its own measurement within the
  // narrower words of kConfirmingBand. The heading states the rule that applied.
  const std::string confirming =
      context.forks.size() > 1
          ? Printed(
                "the floor is the lowest cost that %zu forks' floors found within %.0f %%, "
                "marked unconfirmed where no %zu did;\nstates: the costs the forks' floors "
                "gather at, each with how many found it, and the median of all forks' floors;\n"
                "placed: the lowest and highest floor of the placements (the same code at other\n"
                "addresses) the forks measured it at",
                kForksToConfirm, kLevelSeparation * 100, kForksToConfirm)
          : Printed(
                "a floor not found by %zu measurements within %.1f %% is marked unconfirmed;\n"
                "one process: each routine's floors measured at one placement of its code, "
                "its pairs' sides at each placement in turn",
                kConfirmingRepetitions, kConfirmingBand * 100);
  table += Printed(
      "per call: the floor in ticks, core cycles and ns%s; the median and quartiles in ticks;\n"
      "spread: (Q3 - Q1) / median, marked wide above %.0f %%; %s%s\n",
      workloads ? ", and the texts' mean length per core cycle" : "", kWideSpread * 100,
      confirming.c_str(),
      workloads ? ";\naligned: the routine takes aligned texts only, all measured at offset 0"
                : "");
  // The threshold is optional and is dereferenced below, so the verdict's rules are explained just
  // when one was given. The interval's level is the complement of the significance: 0.05 would
  // print as 95 %.
  if (context.threshold) {
    table += Printed(
        "ratio: against the baseline's cell of the same texts, from pairs of runs back to back: "
        "the centre of all the forks' pairs' ratios, less the twin's lean [the forks' interval "
        "at %.0f %%, widened to hold it]; the baseline's own: its twin's, the baseline beside "
        "itself;\nverdict: the same where the interval and the twin's noise lie within %.1f %%, "
        "faster or slower where the whole interval lies beyond it and the twin's noise\n",
        (1 - kPairedSignificance) * 100, *context.threshold * 100);
  }
  table += TextsLines(context) + "\n";
  if (workloads) {
    // The widths here and in the rows below have to match column by column, or the headings drift
    // from their figures.
    table += Printed("%-20s %-14s %9s %-11s %9s %9s %9s %6s %9s %9s %9s %7s\n", "routine", "mix",
                     "footprint", "dependence", "ticks", "cycles", "ns", "B/cyc", "median", "Q1",
                     "Q3", "spread");
  } else {
    table += Printed("%-20s %7s %6s %10s %10s %10s %10s %10s %10s %7s\n", "routine", "length",
                     "offset", "ticks", "cycles", "ns", "median", "Q1", "Q3", "spread");
  }
  const bool baseline = HasBaseline(cells);
  // The table ends in the newline of the column headings, so inserting one place before the end
  // puts the baseline's heading on that same line.
  if (baseline) table.insert(table.size() - 1, "  ratio [interval] verdict");
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.judgement.summary;
    // The baseline's text comes before the marks, under the heading inserted above. The marks have
    // no column, being of any length.
    std::string marks = baseline ? "  " + BaselineText(cell) : "";
    // The optional parts read in this loop need no check of their own: MarksOf gives the noise
    // mark just for a cell with a baseline comparison, and the placed mark just for one with
    // placements.
    for (const std::string_view mark : MarksOf(context, cell)) {
      marks += ' ';
      marks += mark;
      // Where the twin's noise in the run lay above the threshold asked
      // for, the verdict was judged at the noise.
      if (mark == kNoiseMark) marks += Printed(" %.1f %%", *cell.versus_baseline->noise * 100);
      // Each state is written with how many forks found it, out of all of them, such as "40.0 (4
      // of 6) / 44.0 (2 of 6)".
      if (mark == kStatesMark) {
        marks += " " +
                 StatesText(cell.states, context.forks.size(), "%.1f", " (%zu of %zu)", " / ") +
                 ";";
      }
      if (mark == kMedianMark) marks += Printed(" %.1f", cell.fork_median);
      if (mark == kLevelsMark) marks += " " + LevelsText(cell.judgement.levels, "%.1f", " / ");
      if (mark == kPlacedMark) {
        marks += Printed(" %.1f-%.1f", cell.placements->lowest, cell.placements->highest);
      }
    }
    const int name_size = static_cast<int>(cell.routine.size());
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      // The routine is a view with no promised terminator, so its size is passed as the precision.
      // A routine longer than 20 characters is printed whole and pushes its row to the right,
      // while a mix is cut at 14.
      table += Printed(
          "%-20.*s %-14.14s %9s %-11s %9.1f %9.1f %9.2f %6.2f %9.1f %9.1f %9.1f %6.1f%%%s\n",
          name_size, cell.routine.data(), key.mix.c_str(), FootprintText(key.footprint).c_str(),
          DependenceName(key.dependence), summary.min, CoreCycles(context, summary.min),
          Nanoseconds(context, summary.min), BytesPerCoreCycle(context, key, summary.min),
          summary.median, summary.q1, summary.q3, Spread(summary) * 100, marks.c_str());
    } else {
      table +=
          Printed("%-20.*s %7zu %6zu %10.1f %10.1f %10.2f %10.1f %10.1f %10.1f %6.1f%%%s\n",
                  name_size, cell.routine.data(), cell.length, cell.offset, summary.min,
                  CoreCycles(context, summary.min), Nanoseconds(context, summary.min),
                  summary.median, summary.q1, summary.q3, Spread(summary) * 100, marks.c_str());
    }
  }
  // The summary is worked out from the same cells, so the table and its closing lines cannot
  // disagree.
  return table + SummaryTable(SummarizeSweep(context, cells));
}

// What each narrow row's note means, by its mark (kNoteCodes).
std::string NoteMeaning(const SweepContext& context, std::string_view mark) {
  // Forks and one process confirm a floor by different rules, so the sentence names the one that
  // applied.
  if (mark == kUnconfirmedMark) {
    return "unconfirmed: " +
           (context.forks.size() > 1
                ? Printed("no %zu forks' floors met within %.0f %%", kForksToConfirm,
                          kLevelSeparation * 100)
                : Printed("no %zu measurements met the floor within %.1f %%",
                          kConfirmingRepetitions, kConfirmingBand * 100));
  }
  if (mark == kUnsettledMark) return "unsettled: the floor still fell when the time ran out";
  if (mark == kWideMark) {
    return Printed(
        "wide: the middle half of the measurements spread over more than %.0f %% of their median",
        kWideSpread * 100);
  }
  if (mark == kStatesMark) {
    return "states: the forks' floors gather at several costs (--details gives them)";
  }
  if (mark == kLevelsMark) {
    return "levels: the process met several steady costs (--details gives them)";
  }
  if (mark == kAlignedMark) {
    return "aligned: the routine takes aligned texts only, all measured at offset 0";
  }
  if (mark == kNoiseMark) {
    return "noise: the twin strays beyond the threshold in this run: the verdict was judged at "
           "its noise (--details)";
  }
  if (mark == kOneAddressMark) {
    return "one address: the system's own function, measured where the system put it";
  }
  // A mark with no sentence above is explained by its own text.
  return std::string(mark);
}

// The marks of `cell` the narrow table notes, as their codes in the order
// of kNoteCodes. With one process every routine lies at one address, which
// the heading says once.
std::string NoteCodes(const SweepContext& context, const CellResult& cell) {
  // Walks kNoteCodes rather than the marks, so the characters keep the same order in each row and
  // in the legend. A mark without a code there is dropped from the narrow table.
  const std::vector<std::string_view> marks = MarksOf(context, cell);
  std::string codes;
  for (const NoteCode& note : kNoteCodes) {
    if (note.mark == kOneAddressMark && context.forks.size() <= 1) continue;
    if (std::find(marks.begin(), marks.end(), note.mark) != marks.end()) codes += note.code;
  }
  return codes;
}

// "2.9 %", or "-" where the sweep has nothing to tell it by (FloorReach).
std::string ReachText(const CellResult& cell) {
  const std::optional<double> reach = FloorReach(cell);
  // The reach is a fraction of the floor: 0.029 prints as 2.9%.
  return reach ? Printed("%.1f%%", *reach * 100) : std::string("-");
}

// The table a user reads at a glance, every line within 100 columns: per
// cell the floor in core cycles, how far it may move, bytes per core cycle
// (without a baseline) or else the ratio, its interval and the verdict,
// and notes in one character each, explained once under the table.
std::string NarrowTable(const SweepContext& context, std::span<const CellResult> cells) {
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  const bool baseline = HasBaseline(cells);
  // The heading is gathered with long lines and wrapped once at the end, so its sentences can vary
  // with the run without anyone counting columns.
  std::string heading = TitleLine(context) + NoiseLine(context) + "\n";
  heading += context.forks.size() > 1
                 ? Printed(
                       "per call: the floor (the lowest cost %zu of the %zu forks found) in core "
                       "cycles; +/-: half the range of the forks' floors (each fork measured the "
                       "code at one of its placements), as a share of the floor",
                       kForksToConfirm, context.forks.size())
                 : std::string(
                       "per call: the floor (the lowest cost measured again) in core cycles; "
                       "+/-: half the range of the process's levels, '-' where it met one: "
                       "one process measures each routine's floors at one address and cannot "
                       "say how far a figure moves (run forks for that)");
  heading += baseline ? "" : "; B/cyc: bytes per core cycle";
  heading += "\n";
  if (context.threshold) {
    heading += Printed(
        "ratio: to the baseline's cell of the same texts, from pairs of runs back to back, with "
        "the forks' interval at %.0f %%, widened to hold it; verdict: same where the interval "
        "and the baseline's twin's noise lie within %.1f %%, faster or slower where the whole "
        "interval lies beyond it and the noise, else unsure (why, under the table)\n",
        (1 - kPairedSignificance) * 100, *context.threshold * 100);
  }
  heading += TextsLines(context);
  heading +=
      "--details: ticks, ns, quartiles, states, placements and the twin's noise; CSV and JSON "
      "hold them all\n\n";
  // Just the heading goes through Wrapped; the rows are added afterwards, as wrapping would break
  // their columns.
  std::string table = Wrapped(heading, 100);

  // 7 is the width of the word "routine", the least the column can have.
  int name_width = 7;
  for (const CellResult& cell : cells) {
    name_width = std::max(name_width, static_cast<int>(cell.routine.size()));
  }
  // Workload rows have no length or offset; their texts are named once above each group instead.
  const std::string place = workloads ? "" : Printed(" %6s %6s", "length", "offset");
  // These widths are repeated in row_of, and the two have to change together. The interval's 11
  // characters fit two ratios with three decimals, such as 0.987-1.013.
  table += Printed("%-*s%s %8s %6s", name_width, "routine", place.c_str(), "cycles", "+/-");
  table += baseline ? Printed(" %6s %-11s %-19s", "ratio", "interval", "verdict")
                    : Printed(" %6s", "B/cyc");
  table += " notes\n";
  std::vector<Reason> reasons;
  std::string codes_used;
  // Besides returning a row, this records the reasons and note codes it used. The legend is built
  // from those, so every row has to be written before it.
  const auto row_of = [&](const CellResult& cell) {
    const double floor = cell.judgement.summary.min;
    const double cycles = CoreCycles(context, floor);
    const std::string where =
        cell.workload ? std::string() : Printed(" %6zu %6zu", cell.length, cell.offset);
    std::string row =
        Printed("%-*.*s%s %8.2f %6s", name_width, static_cast<int>(cell.routine.size()),
                cell.routine.data(), where.c_str(), cycles, ReachText(cell).c_str());
    if (baseline) {
      const std::string interval =
          cell.paired ? Printed("%.3f-%.3f", cell.paired->low, cell.paired->high) : "-";
      // A cell whose texts the baseline did not measure (an aligned-only
      // baseline's at other offsets, or the other way round) has none.
      std::string verdict = "no baseline cell";
      // The baseline's own cells come first, as they are what the others are compared with and get
      // a mark in place of a verdict.
      if (cell.is_baseline) {
        verdict = kBaselineMark;
      } else if (cell.versus_baseline) {
        const Change& change = cell.versus_baseline->change;
        verdict = VerdictLabel(change);
        // Each reason is kept once, in the order the rows first gave it, and explained under the
        // table.
        if (change.reason != Reason::None &&
            std::find(reasons.begin(), reasons.end(), change.reason) == reasons.end()) {
          reasons.push_back(change.reason);
        }
      }
      // The ratio and interval come from `paired` and the verdict from `versus_baseline`; each is
      // optional by itself, and a missing pair shows as "-".
      row += Printed(" %6s %-11s %-19s",
                     cell.paired ? Printed("%.3f", cell.paired->ratio).c_str() : "-",
                     interval.c_str(), verdict.c_str());
    } else {
      // A workload has texts of many lengths, so their mean stands in for the single length of a
      // grid cell.
      const double length =
          cell.workload ? cell.workload->mean_length : static_cast<double>(cell.length);
      // 64 bytes at 4 cycles print as 16.00. A floor of no cost or below has no meaningful
      // throughput, and neither has an empty text, so both print "-".
      row += cycles > 0 && length > 0 ? Printed(" %6.2f", length / cycles) : Printed(" %6s", "-");
    }
    const std::string codes = NoteCodes(context, cell);
    // Gathers each code once over all rows, so the legend explains just the notes that appear.
    for (const char code : codes) {
      if (codes_used.find(code) == std::string::npos) codes_used += code;
    }
    // A row without notes ends in this blank and perhaps in padding from the last column, which
    // the loop below strips.
    row += " " + codes;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row + "\n";
  };
  if (workloads) {
    // Each workload's routines together, under the workload's name, in
    // the order the workloads came.
    std::vector<std::string> order;
    for (const CellResult& cell : cells) {
      // Routines that take aligned texts only share the group of their workload here, told apart
      // by their note; the summary ranks them separately.
      const std::string where = WorkloadText(*cell.workload);
      if (std::find(order.begin(), order.end(), where) == order.end()) order.push_back(where);
    }
    for (const std::string& where : order) {
      // Comparing addresses finds the first workload, which gets no blank line before it.
      table += (&where == &order.front() ? "" : "\n") + where + "\n";
      for (const CellResult& cell : cells) {
        // Goes through all cells again for each workload, so those of one workload need not lie
        // side by side.
        if (WorkloadText(*cell.workload) == where) table += row_of(cell);
      }
    }
  } else {
    for (const CellResult& cell : cells) table += row_of(cell);
  }
  std::string legend;
  // Walking kNoteCodes again lists the legend in the order the codes have within a row.
  for (const NoteCode& note : kNoteCodes) {
    if (codes_used.find(note.code) != std::string::npos) {
      legend += Printed("%c %s\n", note.code, NoteMeaning(context, note.mark).c_str());
    }
  }
  legend += ReasonsLegend(reasons);
  // The blank line and the legend appear just when some row had a note or a reason.
  if (!legend.empty()) table += "\n" + Wrapped(legend, 100);
  return table + SummaryTable(SummarizeSweep(context, cells));
}

}  // namespace

std::string FormatTable(const SweepContext& context, std::span<const CellResult> cells) {
  return context.details ? DetailedTable(context, cells) : NarrowTable(context, cells);
}
