#include "sweep/telling/summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "sweep/judging/placements.h"
#include "sweep/judging/rules.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/tallies.h"

namespace {

struct Band {
  std::size_t first;
  std::size_t last;
  const char* name;
};
// Both ends belong to the band and each band starts one past the end of the one before, so a
// length falls in exactly one: 16 in the first, 17 in the second.
constexpr Band kBands[] = {{0, 16, "0-16"},
                           {17, 64, "17-64"},
                           {65, 256, "65-256"},
                           {257, 1024, "257-1024"},
                           {1025, SIZE_MAX, "1025-"}};

// Whether a cell's floor costs anything: a floor of no cost or below is
// left out of every mean, where it would make one of no cost or no number.
bool HasCost(const CellResult& cell) { return cell.judgement.summary.min > 0; }

// The routines in the cells' order.
std::vector<std::string> RoutinesOf(std::span<const CellResult> cells) {
  std::vector<std::string> routines;
  for (const CellResult& cell : cells) {
    // Looks at the last name only, so a routine's cells must stand together: one that came back
    // after another routine would be listed twice.
    if (routines.empty() || routines.back() != cell.routine) routines.emplace_back(cell.routine);
  }
  return routines;
}

// A cell as the ranking takes it: its floor in core cycles and how far its
// placements' floors lay apart, if it has placements.
struct Ranked {
  double cycles;
  std::optional<double> spread;
  std::optional<double> reach;  // FloorReach
};

Ranked RankedOf(const SweepContext& context, const CellResult& cell) {
  return {CoreCycles(context, cell.judgement.summary.min), SpreadOf(cell), FloorReach(cell)};
}

// Whether a cell's floor takes part in a ranking: one of no cost or below
// would make a mean of no cost or no number, and an unconfirmed one is no
// result to crown.
bool Ranks(const CellResult& cell) { return HasCost(cell) && cell.judgement.confirmed; }

// The mean over `keys` of `floors`' `share` (their placements' spread or
// how far they may move), averaged as MeanSpread averages spreads.
template <class Key>
std::optional<double> MeanOver(const std::map<Key, Ranked>& floors, const std::set<Key>& keys,
                               std::optional<double> Ranked::*share) {
  std::vector<std::optional<double>> shares;
  for (const Key& key : keys) shares.push_back(floors.at(key).*share);
  return MeanSpread(shares);
}

// The fastest of `groups` (each routine's floors, keyed by what they
// measured, every one above zero): over the keys every routine holds.
template <class Key>
void AddFastest(const std::string& where,
                const std::map<std::string, std::map<Key, Ranked>>& groups,
                std::vector<Fastest>& fastest) {
  if (groups.empty()) return;
  std::set<Key> common;
  for (const auto& [key, cycles] : groups.begin()->second) common.insert(key);
  for (const auto& [routine, floors] : groups) {
    std::set<Key> kept;
    for (const Key& key : common) {
      if (floors.count(key) != 0) kept.insert(key);
    }
    common = std::move(kept);
  }
  if (common.empty()) return;
  std::vector<std::pair<double, std::string>> ranked;
  for (const auto& [routine, floors] : groups) {
    double logs = 0;
    for (const Key& key : common) logs += std::log(floors.at(key).cycles);
    ranked.emplace_back(std::exp(logs / static_cast<double>(common.size())), routine);
  }
  std::sort(ranked.begin(), ranked.end());
  Fastest best{where, ranked[0].second, ranked[0].first, 1, ""};
  if (ranked.size() > 1) {
    best.margin = ranked[1].first / ranked[0].first;
    best.next = ranked[1].second;
    const std::optional<double> spreads[] = {
        MeanOver(groups.at(best.routine), common, &Ranked::spread),
        MeanOver(groups.at(best.next), common, &Ranked::spread)};
    best.placement_spread = WidestSpread(spreads);
    best.within_placement = PlacementCoversMargin(best.margin, spreads);
    const std::optional<double> reaches[] = {
        MeanOver(groups.at(best.routine), common, &Ranked::reach),
        MeanOver(groups.at(best.next), common, &Ranked::reach)};
    best.within_reach = MarginWithinReach(best.margin, reaches);
    best.about_the_same =
        best.within_placement || best.within_reach || MarginWithinLevel(best.margin);
  }
  fastest.push_back(std::move(best));
}

}  // namespace

SweepSummary SummarizeSweep(const SweepContext& context, std::span<const CellResult> cells) {
  SweepSummary summary;
  const bool workloads = !cells.empty() && cells.front().workload.has_value();
  if (!workloads) {
    for (const std::string& routine : RoutinesOf(cells)) {
      const CellResult* shortest = nullptr;
      const CellResult* longest = nullptr;
      // At offset 0, or at any offset when the routine measured none there.
      for (const bool aligned_only : {true, false}) {
        for (const CellResult& cell : cells) {
          if (cell.routine != routine || (aligned_only && cell.offset != 0)) continue;
          if (shortest == nullptr || cell.length < shortest->length) shortest = &cell;
          if (longest == nullptr || cell.length > longest->length) longest = &cell;
        }
        if (shortest != nullptr) break;
      }
      if (shortest == nullptr) continue;
      const double longest_cycles = CoreCycles(context, longest->judgement.summary.min);
      summary.routines.push_back(
          {routine, shortest->length, CoreCycles(context, shortest->judgement.summary.min),
           longest->length,
           longest_cycles > 0 ? static_cast<double>(longest->length) / longest_cycles : 0});
    }
    for (const Band& band : kBands) {
      for (const bool aligned : {true, false}) {
        std::map<std::string, std::map<std::pair<std::size_t, std::size_t>, Ranked>> groups;
        for (const CellResult& cell : cells) {
          if (cell.length < band.first || cell.length > band.last) continue;
          if ((cell.offset == 0) != aligned || !Ranks(cell)) continue;
          groups[std::string(cell.routine)][{cell.length, cell.offset}] = RankedOf(context, cell);
        }
        AddFastest(std::string(band.name) + (aligned ? " aligned" : " unaligned"), groups,
                   summary.fastest);
      }
    }
  } else {
    std::map<std::string, std::map<std::string, std::map<int, Ranked>>> workloads_seen;
    std::vector<std::string> order;
    for (const CellResult& cell : cells) {
      // A routine that takes aligned texts only is measured on the mix's
      // lengths all at offset 0: other texts, ranked apart.
      const WorkloadKey& key = *cell.workload;
      const std::string where = WorkloadText(key) + (key.aligned_starts ? " aligned" : "");
      if (workloads_seen.count(where) == 0) order.push_back(where);
      if (!Ranks(cell)) continue;
      workloads_seen[where][std::string(cell.routine)][0] = RankedOf(context, cell);
    }
    for (const std::string& where : order)
      AddFastest(where, workloads_seen[where], summary.fastest);
  }
  if (HasBaseline(cells)) {
    for (const std::string& routine : RoutinesOf(cells)) {
      ChangeTally changes;
      for (const CellResult& cell : cells) {
        if (cell.routine == routine && cell.versus_baseline) {
          changes.Add(cell.versus_baseline->change);
        }
      }
      if (changes.Cells() != 0) summary.baseline.push_back({routine, changes});
    }
  }
  return summary;
}

std::string SummaryTable(const SweepSummary& summary) {
  std::string text;
  int name_width = 7;
  for (const RoutineCosts& costs : summary.routines) {
    name_width = std::max(name_width, static_cast<int>(costs.routine.size()));
  }
  for (const Fastest& best : summary.fastest) {
    name_width = std::max(name_width, static_cast<int>(best.routine.size()));
  }
  if (!summary.routines.empty()) {
    text += Printed(
        "\nper routine: the fixed cost (the floor at the shortest text, offset 0) and the\n"
        "throughput (bytes per core cycle at the longest)\n%-*s %8s %7s %7s %7s\n",
        name_width, "routine", "cycles", "at", "B/cyc", "at");
    for (const RoutineCosts& costs : summary.routines) {
      text += Printed("%-*s %8.2f %7zu %7.2f %7zu\n", name_width, costs.routine.c_str(),
                      costs.fixed_cost, costs.shortest, costs.bytes_per_cycle, costs.longest);
    }
  }
  if (!summary.fastest.empty()) {
    int where_width = 5;
    bool any_the_same = false;
    bool any_placement = false;
    for (const Fastest& best : summary.fastest) {
      where_width = std::max(where_width, static_cast<int>(best.where.size()));
      any_the_same = any_the_same || best.about_the_same;
      any_placement = any_placement || best.within_placement;
    }
    text += Printed(
        "\nthe fastest: the geometric mean of the floors in core cycles over the texts all\n"
        "measured, against the next fastest\n%-*s %-*s %6s %s\n",
        where_width, "texts", name_width, "fastest", "cycles", "against the next");
    for (const Fastest& best : summary.fastest) {
      std::string row = Printed("%-*s %-*s %6.2f", where_width, best.where.c_str(), name_width,
                                best.routine.c_str(), best.cycles);
      std::string against;
      if (best.about_the_same) {
        against =
            Printed("about the same as %s%s", best.next.c_str(), best.within_placement ? " *" : "");
      } else if (!best.next.empty()) {
        against = Printed("%.2f times faster than %s", best.margin, best.next.c_str());
      }
      // A long workload's name and a long routine's: the comparison on a
      // line of its own, under its column, so that no line passes 100.
      if (against.empty()) {
        text += row + "\n";
      } else if (row.size() + 1 + against.size() <= 100) {
        text += row + " " + against + "\n";
      } else {
        const std::size_t indent =
            against.size() < 100 ? std::min(row.size() + 1, 100 - against.size()) : 0;
        text += row + "\n" + std::string(indent, ' ') + against + "\n";
      }
    }
    if (any_the_same) {
      text += Printed(
          "about the same: less than %.0f %% apart, or no farther than their two +/- together\n",
          kLevelSeparation * 100);
    }
    if (any_placement) {
      text +=
          "*: no farther apart than the same code at other addresses (placements) moved either\n";
    }
  }
  if (!summary.baseline.empty()) {
    text += Printed(
        "\nagainst the baseline, each routine's cells: how many, the geometric mean of their\n"
        "ratios to the baseline's, and how many of them each verdict\n"
        "%-30s %6s %9s %7s %7s %7s %7s\n",
        "routine", "cells", "geo mean", "faster", "slower", "same", "unsure");
    for (const BaselineCounts& counts : summary.baseline) {
      text += TallyRow(counts.routine, 30, counts.changes);
    }
  }
  return text;
}
