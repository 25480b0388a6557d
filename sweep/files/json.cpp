/*
 * Builds a whole sweep's results as one JSON document in memory, then turns it into indented text
 * with a closing newline. The context comes first, then a flat list of benchmark entries made cell
 * by cell, then a summary worked out by SummarizeSweep from the same context and cells. Per-call
 * figures arrive in ticks, and FigureEntry writes each in nanoseconds and core cycles too, using
 * the sweep's context. The ordered JSON type keeps keys as they were inserted, so the order of the
 * statements is the order of the output.
 */
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sweep/files/formats.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/summary.h"
#include "sweep/telling/tallies.h"

namespace {

using Json = nlohmann::ordered_json;

// Made to be merged into a larger entry with update(), which overwrites a key that is already
// there, so an entry must not use these five names for anything else.
Json FigureEntry(const SweepContext& context, double ticks) {
  const double nanoseconds = Nanoseconds(context, ticks);
  return Json{{"real_time", nanoseconds},
              {"cpu_time", nanoseconds},
              {"time_unit", "ns"},
              {"ticks", ticks},
              {"core_cycles", CoreCycles(context, ticks)}};
}

// A cell's pairs with its partner: the ratio, its interval, how many pairs
// and each fork's ratio; nulls where it has no pair.
Json PairedEntry(const std::optional<PairedRatio>& paired) {
  // Both branches give the same keys, so a reader can look one up without first asking whether
  // pairs exist. Without pairs the count is 0 and the list is empty, not null.
  if (!paired) {
    return Json{{"ratio", nullptr},
                {"ratio_low", nullptr},
                {"ratio_high", nullptr},
                {"pairs", 0},
                {"fork_ratios", Json::array()}};
  }
  return Json{{"ratio", paired->ratio},
              {"ratio_low", paired->low},
              {"ratio_high", paired->high},
              {"pairs", paired->pairs},
              {"fork_ratios", paired->fork_ratios}};
}

}  // namespace

std::string FormatJson(const SweepContext& context, std::span<const CellResult> cells,
                       bool all_repetitions) {
  Json json;
  // mhz_per_cpu is ticks per microsecond over ticks per core cycle, rounded to a whole number: 3
  // ticks per nanosecond and 0.75 ticks per cycle give 3 * 1000 / 0.75 = 4000. counter_mhz is the
  // same product before the division, 3000 here, and keeps its fraction.
  json["context"] = {
      {"date", context.date},
      {"host_name", context.host_name},
      {"executable", context.executable},
      {"num_cpus", context.processors},
      // The core's rate at the fastest clock the sweep saw, and whether the
      // core's clock moved while it measured.
      {"mhz_per_cpu", std::lround(context.calibration.ticks_per_ns * 1000 /
                                  context.calibration.ticks_per_core_cycle)},
      {"cpu_scaling_enabled", context.calibration.clock_moved},
      {"library_build_type", "release"},
      {"system", context.system},
      {"processor", context.processor},
      {"pinned_processor", context.pinned_processor},
      {"priority_raised", context.priority_raised},
      {"ticks_per_core_cycle", context.calibration.ticks_per_core_cycle},
      {"calibration_confirmed", context.calibration.confirmed},
      {"ticks_per_ns", context.calibration.ticks_per_ns},
      {"counter_mhz", context.calibration.ticks_per_ns * 1000},
      {"repetitions", context.repetitions},
      {"time_limit_seconds", context.time_limit_seconds},
      {"passes", context.passes},
      {"seconds", context.seconds},
      {"ended", context.ended_settled ? "settled" : "time limit"},
      {"cells", context.noise.cells},
      {"unconfirmed_cells", context.noise.unconfirmed_cells},
      {"unsettled_cells", context.noise.unsettled_cells},
      {"impossible_measurements", context.impossible_measurements},
      {"noisy_measurements", context.noise.noisy_measurements},
  };
  // What a call that only returns cost, in ticks, for each convention
  // measured.
  Json call_probes = Json::object();
  // A convention's index here is also its index in kConventionNames, so the two must keep the same
  // order.
  for (std::size_t convention = 0; convention < context.call_probe_ticks.size(); ++convention) {
    // A figure of zero leaves the convention's key out altogether; if none was measured, the
    // object is written empty, as {}.
    if (context.call_probe_ticks[convention] > 0) {
      call_probes[kConventionNames[convention]] = context.call_probe_ticks[convention];
    }
  }
  json["context"]["call_probe_ticks"] = std::move(call_probes);
  // The processes the sweep ran as, each with its own processor and clock.
  json["context"]["forks"] = context.forks.size();
  json["context"]["jobs"] = context.jobs;
  // Starting from an explicit array keeps a list with nothing in it as []; a default Json would be
  // written as null.
  Json fork_runs = Json::array();
  for (const ForkRun& fork : context.forks) {
    fork_runs.push_back({{"pinned_processor", fork.pinned_processor},
                         {"priority_raised", fork.priority_raised},
                         {"ticks_per_core_cycle", fork.calibration.ticks_per_core_cycle},
                         {"calibration_confirmed", fork.calibration.confirmed},
                         {"ticks_per_ns", fork.calibration.ticks_per_ns},
                         {"passes", fork.passes},
                         {"seconds", fork.seconds},
                         {"ended", fork.ended_settled ? "settled" : "time limit"},
                         {"impossible_measurements", fork.impossible_measurements}});
  }
  json["context"]["fork_runs"] = std::move(fork_runs);
  // Without a signature these keys are absent rather than null, and the same goes for the
  // threshold and the texts below.
  if (context.processor_signature) {
    json["context"]["processor_family"] = context.processor_signature->family;
    json["context"]["processor_model"] = context.processor_signature->model;
    json["context"]["processor_stepping"] = context.processor_signature->stepping;
  }
  if (context.threshold) json["context"]["threshold"] = *context.threshold;
  // Where each workload of texts came from: only how many, and their
  // lengths, never a text.
  if (!context.texts.empty()) {
    Json texts = Json::array();
    for (const TextsSource& source : context.texts) {
      // A path of "-" is told as standard input; another path is written as it stands.
      texts.push_back({{"mix", source.mix},
                       {"file", source.path == "-" ? "standard input" : source.path},
                       {"separated_by", source.end == TextEnd::Line ? "lines" : "NUL bytes"},
                       {"texts", source.texts},
                       {"mean_length", source.mean_length},
                       {"longest_length", source.longest},
                       {"start_offsets", "any of 0-15 alike"}});
    }
    json["context"]["texts"] = std::move(texts);
  }
  Json benchmarks = Json::array();
  std::size_t family = 0;
  std::size_t instance = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellResult& cell = cells[i];
    // A family is a run of neighbouring cells with the same routine, so a routine's cells must lie
    // together to share one index. Routines A, A, B get family and instance 0/0, 0/1 and 1/0.
    if (i > 0 && cells[i - 1].routine != cell.routine) {
      ++family;
      instance = 0;
    }
    const std::string name = CellName(cell);
    // Built once per cell, because instance++ moves on here: the cell's iteration and aggregate
    // entries must all carry the same instance index.
    Json common{{"family_index", family},
                {"per_family_instance_index", instance++},
                {"run_name", name},
                {"repetitions", cell.ticks.size()},
                {"measurements", cell.measurements},
                {"impossible_measurements", cell.impossible},
                {"threads", 1}};
    // A cell without a workload has none of these keys in its entries.
    if (cell.workload) {
      const WorkloadKey& key = *cell.workload;
      common.update({{"mix", key.mix},
                     {"footprint", key.footprint},
                     {"dependence", DependenceName(key.dependence)},
                     {"aligned_starts", key.aligned_starts},
                     {"mean_length", key.mean_length}});
    }
    // Without `all_repetitions` the condition fails at once, and the cell has aggregate entries
    // only.
    for (std::size_t repetition = 0; all_repetitions && repetition < cell.ticks.size();
         ++repetition) {
      // The name goes in before the common keys so that it heads the entry; update() then adds the
      // rest behind it.
      Json entry{{"name", name}};
      entry.update(common);
      entry["run_type"] = "iteration";
      entry["repetition_index"] = repetition;
      entry["iterations"] = cell.calls;
      entry.update(FigureEntry(context, cell.ticks[repetition]));
      benchmarks.push_back(std::move(entry));
    }
    const Summary& summary = cell.judgement.summary;
    const std::pair<const char*, double> aggregates[] = {{"min", summary.min},
                                                         {"q1", summary.q1},
                                                         {"median", summary.median},
                                                         {"q3", summary.q3},
                                                         {"max", summary.max}};
    for (const auto& [aggregate, ticks] : aggregates) {
      // Only `name` takes the suffix, as in "x_min" for a cell named "x"; run_name in the common
      // keys stays "x" and ties the cell's entries together.
      Json entry{{"name", name + "_" + aggregate}};
      entry.update(common);
      entry["run_type"] = "aggregate";
      entry["aggregate_name"] = aggregate;
      entry["aggregate_unit"] = "time";
      // In an aggregate this counts the repetitions behind the figure, while in an iteration entry
      // the same key holds the cell's calls.
      entry["iterations"] = cell.ticks.size();
      entry.update(FigureEntry(context, ticks));
      // Both come from the whole summary, so they are the same on all of a cell's aggregates.
      entry["spread"] = Spread(summary);
      entry["wide_spread"] = IsWideSpread(summary);
      // What is judged about the cell as a whole is written once, on its min entry, so a reader
      // after verdicts, states or placements must look there. The string_view makes this compare
      // text; two plain char pointers would compare addresses.
      if (aggregate == std::string_view("min")) {
        entry["confirmed"] = cell.judgement.confirmed;
        entry["settled"] = cell.settled;
        entry["levels"] = cell.judgement.levels;
        // Each fork's floor, their median, and the states they gather at.
        entry["fork_floors"] = cell.fork_floors;
        entry["fork_median"] = cell.fork_median;
        Json states = Json::array();
        for (const State& state : cell.states) {
          states.push_back({{"ticks", state.floor},
                            {"core_cycles", CoreCycles(context, state.floor)},
                            {"forks", state.forks}});
        }
        entry["states"] = std::move(states);
        // Where the routine's code lay in each fork, and each placement's
        // floor: null for a routine without placements.
        if (cell.fork_placements.empty()) {
          entry["fork_placements"] = nullptr;
          entry["placements"] = nullptr;
          entry["placement_spread"] = nullptr;
        } else {
          entry["fork_placements"] = cell.fork_placements;
          Json placements = Json::array();
          // A routine can have fork placements and yet no floors worked out for them; the list is
          // then empty, which differs from the null above.
          if (cell.placements) {
            for (const PlacementFloor& floor : cell.placements->floors) {
              placements.push_back({{"placement", floor.placement},
                                    {"ticks", floor.floor},
                                    {"core_cycles", CoreCycles(context, floor.floor)}});
            }
          }
          entry["placements"] = std::move(placements);
          const std::optional<double> spread = SpreadOf(cell);
          // Both arms are wrapped in Json because a double and nullptr have no common type for the
          // conditional to yield.
          entry["placement_spread"] = spread ? Json(*spread) : Json(nullptr);
        }
        // The baseline's pairs go into a nested "twin" object, while a compared cell has the same
        // keys directly in its entry. A cell that is neither gets no verdict key at all.
        if (cell.is_baseline) {
          entry["verdict"] = "baseline";
          // The baseline against itself in the same pairs: the noise.
          Json twin = PairedEntry(cell.paired);
          twin["noise"] = cell.twin_noise ? Json(*cell.twin_noise) : Json(nullptr);
          entry["twin"] = std::move(twin);
        } else if (cell.versus_baseline) {
          const PairedChange& change = *cell.versus_baseline;
          entry.update(PairedEntry(cell.paired));
          entry["verdict"] = VerdictName(change.change.verdict);
          entry["reason"] = ReasonText(change.change.reason);
          entry["threshold"] = change.threshold;
          entry["noise"] = change.noise ? Json(*change.noise) : Json(nullptr);
          entry["twin_lean"] = change.lean ? Json(*change.lean) : Json(nullptr);
          entry["paired_placement_spread"] =
              change.placement_spread ? Json(*change.placement_spread) : Json(nullptr);
        }
        // Still inside the min entry, so `ticks` is the cell's minimum and the rate is the one at
        // that figure.
        if (cell.workload) {
          entry["bytes_per_core_cycle"] = BytesPerCoreCycle(context, *cell.workload, ticks);
        }
      }
      benchmarks.push_back(std::move(entry));
    }
  }
  json["benchmarks"] = std::move(benchmarks);
  const SweepSummary summary = SummarizeSweep(context, cells);
  Json routines = Json::array();
  // The summary's figures are written as they stand: its costs are already in core cycles, so
  // nothing is converted here.
  for (const RoutineCosts& costs : summary.routines) {
    routines.push_back({{"routine", costs.routine},
                        {"fixed_cost_core_cycles", costs.fixed_cost},
                        {"at_length", costs.shortest},
                        {"bytes_per_core_cycle", costs.bytes_per_cycle},
                        {"at_longest_length", costs.longest}});
  }
  Json fastest = Json::array();
  for (const Fastest& best : summary.fastest) {
    fastest.push_back(
        {{"where", best.where},
         {"routine", best.routine},
         {"core_cycles", best.cycles},
         {"next", best.next},
         {"times_faster_than_next", best.margin},
         {"placement_spread", best.placement_spread ? Json(*best.placement_spread) : Json(nullptr)},
         {"within_placement", best.within_placement},
         {"within_reach", best.within_reach},
         {"about_the_same", best.about_the_same}});
  }
  Json baseline = Json::array();
  for (const BaselineCounts& counts : summary.baseline) {
    // The keys of these rows are set by TallyEntry, not here.
    baseline.push_back(TallyEntry(counts.routine, counts.changes));
  }
  json["summary"] = {{"routines", std::move(routines)},
                     {"fastest", std::move(fastest)},
                     {"against_baseline", std::move(baseline)}};
  // Strings must be valid UTF-8 by this point, since dump() throws on one that is not. A number
  // that is infinite or not a number is written as null.
  return json.dump(2) + "\n";
}
