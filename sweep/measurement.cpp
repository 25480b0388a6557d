#include "sweep/measurement.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>

namespace {

// A probe at least this long sizes the measurement well enough.
constexpr int64_t kSizingTicks = kTargetNetTicks / 8;
constexpr uint32_t kFirstProbeCalls = 16;
constexpr uint32_t kProbeGrowth = 8;
// The passes' orders are shuffled, the same way in every sweep.
constexpr unsigned kPassOrderSeed = 20261222;

constexpr std::uintptr_t kPageSize = 4096;

// Runs `work` with the stack moved down to the same place within its page
// in every run of the program, half a page from the texts' start, whatever
// the system's stack randomisation and the size of the environment made of
// it. A load whose address matches that of a store still in flight (a
// measured call's push) in its low 12 bits waits for the store on some
// processors: where the stack sits against the text decides whether a cell
// meets that stall, and it must decide it the same way in every run.
__attribute__((noinline)) void AtTheSameStackPlace(const std::function<void()>& work) {
  const char here = 0;
  const auto address = reinterpret_cast<std::uintptr_t>(&here);
  const auto wanted = reinterpret_cast<std::uintptr_t>(TextArea.bytes + kTextLead) + kPageSize / 2;
  const std::uintptr_t drop = (address - wanted) % kPageSize;
  // The stack keeps its 16-byte alignment, and the randomisation moves it
  // in steps of 16 bytes: the place reached is the same in every run.
  char* volatile padding = static_cast<char*>(__builtin_alloca(drop + 1));
  padding[0] = here;
  work();
}

}  // namespace

uint32_t ChooseCalls(const SweepRoutine& routine, const char* text) {
  uint32_t calls = kFirstProbeCalls;
  auto net_ticks = [&] {
    const RunTicks runs = routine.run_ticks(text, calls);
    return runs.timed - runs.empty;
  };
  int64_t ticks = net_ticks();
  while (ticks < kSizingTicks && calls < kMostCalls) {
    calls = std::min(calls * kProbeGrowth, kMostCalls);
    ticks = net_ticks();
  }
  const double ticks_per_call = static_cast<double>(std::max<int64_t>(ticks, 1)) / calls;
  const double wanted = static_cast<double>(kTargetNetTicks) / ticks_per_call;
  return static_cast<uint32_t>(
      std::clamp(wanted, static_cast<double>(kFewestCalls), static_cast<double>(kMostCalls)));
}

std::vector<CellFigures> MeasureGrid(std::span<const SweepRoutine> routines,
                                     std::span<const Cell> cells, int repetitions,
                                     const ProgressReport& progress) {
  const std::size_t total = cells.size() * (1 + static_cast<std::size_t>(repetitions));
  std::size_t done = 0;
  std::vector<CellFigures> figures(cells.size());
  std::vector<std::vector<RunTicks>> runs(cells.size());
  AtTheSameStackPlace([&] {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Cell& cell = cells[i];
      figures[i].calls = ChooseCalls(routines[cell.routine], PlaceText(cell.length, cell.offset));
      runs[i].reserve(static_cast<std::size_t>(repetitions));
      progress(++done, total);
    }
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffler(kPassOrderSeed);
    for (int pass = 0; pass < repetitions; ++pass) {
      std::shuffle(order.begin(), order.end(), shuffler);
      for (const std::size_t i : order) {
        const Cell& cell = cells[i];
        const char* const text = PlaceText(cell.length, cell.offset);
        runs[i].push_back(routines[cell.routine].run_ticks(text, figures[i].calls));
        progress(++done, total);
      }
    }
  });
  // Whatever else the machine does only adds ticks to a run, so the
  // cleanest empty run is the loop's own cost; subtracting a disturbed one
  // instead would make that repetition's figure too low.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int64_t empty =
        std::min_element(runs[i].begin(), runs[i].end(), [](const RunTicks& a, const RunTicks& b) {
          return a.empty < b.empty;
        })->empty;
    for (const RunTicks& run : runs[i]) {
      figures[i].ticks.push_back(static_cast<double>(run.timed - empty) / figures[i].calls);
    }
  }
  return figures;
}
