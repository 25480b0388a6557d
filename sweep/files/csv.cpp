/*
 * Builds a sweep's CSV in one string: a header line, then a row for each cell in the order given.
 * Two choices shape the columns, grid or workload and with or without a baseline. The header takes
 * the first from the front cell while each row looks at its own cell, so the two agree only when
 * all cells are of one kind. A figure that a cell lacks leaves its field empty but keeps its
 * comma, so that later columns stay in place.
 */
#include <string>

#include "sweep/files/formats.h"
#include "sweep/telling/figures.h"

std::string FormatCsv(const SweepContext& context, std::span<const CellResult> cells) {
  // Without cells there is no front to ask: the result is then the grid's header.
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  std::string csv = workloads ? "routine,mix,footprint,dependence,aligned_starts,mean_length,"
                              : "routine,length,offset,";
  csv +=
      "calls,repetitions,min_ticks,q1_ticks,median_ticks,q3_ticks,max_ticks,min_core_cycles,"
      "median_core_cycles,min_ns,median_ns,";
  csv += workloads ? "bytes_per_core_cycle,spread,wide_spread,confirmed,settled,levels"
                   : "spread,wide_spread,confirmed,settled,levels";
  csv += ",forks,fork_median_ticks,states,placements,placement_low_ticks,placement_high_ticks";
  const bool baseline = HasBaseline(cells);
  csv += baseline ? ",ratio,ratio_low,ratio_high,pairs,verdict,reason,threshold,noise,twin_lean,"
                    "paired_placement_spread\n"
                  : "\n";
  for (const CellResult& cell : cells) {
    const Summary& summary = cell.judgement.summary;
    csv.append(cell.routine);
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      csv += Printed(",%s,%zu,%s,%d,%.3f", key.mix.c_str(), key.footprint,
                     DependenceName(key.dependence), key.aligned_starts ? 1 : 0, key.mean_length);
    } else {
      csv += Printed(",%zu,%zu", cell.length, cell.offset);
    }
    csv += Printed(",%u,%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,",
                   static_cast<unsigned>(cell.calls), cell.ticks.size(), summary.min, summary.q1,
                   summary.median, summary.q3, summary.max, CoreCycles(context, summary.min),
                   CoreCycles(context, summary.median), Nanoseconds(context, summary.min),
                   Nanoseconds(context, summary.median));
    if (cell.workload) {
      // The workload header has this one column between the times and the spread, so it is written
      // apart from the fields both kinds share.
      csv += Printed("%.4f,", BytesPerCoreCycle(context, *cell.workload, summary.min));
    }
    csv += Printed("%.4f,%d,%d,%d,%s", Spread(summary), IsWideSpread(summary) ? 1 : 0,
                   cell.judgement.confirmed ? 1 : 0, cell.settled ? 1 : 0,
                   LevelsText(cell.judgement.levels, "%.3f", ";").c_str());
    csv += Printed(",%zu,%.3f,%s", context.forks.size(), cell.fork_median,
                   StatesText(cell.states, context.forks.size(), "%.3f", ":%zu", ";").c_str());
    // The placements' floors, each `placement:ticks`; empty for a routine
    // without placements.
    std::string placements;
    if (cell.placements) {
      for (const PlacementFloor& floor : cell.placements->floors) {
        if (!placements.empty()) placements += ';';
        // Floors of 12.5 at placement 0 and 13 at placement 1 give 0:12.500;1:13.000, which stays
        // one CSV field because it holds no comma.
        placements += Printed("%zu:%.3f", floor.placement, floor.floor);
      }
      csv += Printed(",%s,%.3f,%.3f", placements.c_str(), cell.placements->lowest,
                     cell.placements->highest);
    } else {
      csv += ",,,";
    }
    if (baseline) {
      // The pairs' ratio (the baseline's own: its twin's), then the verdict.
      const std::optional<PairedRatio>& paired = cell.paired;
      // Four fields either way: ratio, ratio_low, ratio_high and pairs.
      csv += paired ? Printed(",%.6f,%.6f,%.6f,%zu", paired->ratio, paired->low, paired->high,
                              paired->pairs)
                    : std::string(",,,,");
      if (cell.is_baseline) {
        // Six fields in each of the three branches, verdict to paired_placement_spread. The
        // baseline's row has the word baseline as its verdict and its twin's noise in the fourth;
        // reason, threshold, twin_lean and paired_placement_spread stay empty.
        csv += ",baseline,,," + OptionalText(cell.twin_noise, "%.6f", "") + ",,";
      } else if (cell.versus_baseline) {
        const PairedChange& change = *cell.versus_baseline;
        csv += Printed(",%s,%s,%.6f,%s,%s,%s", VerdictName(change.change.verdict),
                       ReasonText(change.change.reason), change.threshold,
                       OptionalText(change.noise, "%.6f", "").c_str(),
                       OptionalText(change.lean, "%.6f", "").c_str(),
                       OptionalText(change.placement_spread, "%.6f", "").c_str());
      } else {
        csv += ",,,,,,";
      }
    }
    csv += "\n";
  }
  return csv;
}
