// The run from entry to exit: one fixed sequence of writes and measurements,
// every text written at the moment it is produced.
#include <tuple>
#include <utility>

#include "console/print_text.h"
#include "harness/cycle_timer.h"
#include "harness/roster.h"

namespace {

inline constexpr uint32_t kPauseMilliseconds = 3000;

char number_text[kNumberTextSize];

void PrintNumber(uint32_t value) { PrintText(NumberText(value, number_text)); }

constexpr bool IsLastRow(std::size_t row) { return row + 1 == kRosterSize; }

// Calls the row's routine once on str1k, then writes its label and result.
template <std::size_t Row>
void ReturnValueRow() {
  constexpr const RosterRow& row = kRoster[Row];
  const auto length = static_cast<uint32_t>(std::get<Row>(kBuiltInRoutines).routine(str1k));
  PrintText(row.return_label);
  if constexpr (row.return_label_more != nullptr) PrintText(row.return_label_more);
  PrintNumber(length);
  PrintText(IsLastRow(Row) ? "\r\n\r\n" : "\r\n");
}

// Writes the row's label, measures its routine on its text for this
// section, then writes the figure. Nothing is written while measuring.
template <std::size_t Section, std::size_t Row>
void TimingRow() {
  constexpr const RosterRow& row = kRoster[Row];
  constexpr auto& entry = std::get<Row>(kBuiltInRoutines);
  constexpr std::size_t text_offset =
      MeasuredTextOffset(row.measured_on, kSections[Section].text_offset);
  PrintText(row.timing_label);
  const uint32_t cycles =
      MeasureCycles<entry.facts.convention, entry.routine, &TestBlock.bytes[text_offset]>();
  PrintNumber(cycles);
  PrintText(IsLastRow(Row) ? " cycles\r\n\r\n" : " cycles\r\n");
}

template <std::size_t... Rows>
void ReturnValueReport(std::index_sequence<Rows...>) {
  (ReturnValueRow<Rows>(), ...);
}

template <std::size_t Section, std::size_t... Rows>
void TimingSectionReport(std::index_sequence<Rows...>) {
  constexpr TimingSection section = kSections[Section];
  PrintText(section.header);
  PrintText("\n\r\n\r");
  const char* const text = &TestBlock.bytes[section.text_offset];
  PrintText("lstrlenA return value: ");
  PrintNumber(static_cast<uint32_t>(lstrlenA(text)));
  PrintText("\r\n");
  (TimingRow<Section, Rows>(), ...);
}

template <std::size_t... Sections>
void TimingReport(std::index_sequence<Sections...>) {
  (TimingSectionReport<Sections>(std::make_index_sequence<kRosterSize>{}), ...);
}

}  // namespace

extern "C" [[noreturn]] void RunBenchmark() {
  ReturnValueReport(std::make_index_sequence<kRosterSize>{});
  Sleep(kPauseMilliseconds);
  TimingReport(std::make_index_sequence<kSectionCount>{});
  ExitProcess(0);
}
