/*
 * Builds the constant table of routines, each row pairing a checked single call with a timed run.
 * Routines are template arguments, so every row gets functions of its own that call its routine
 * directly, not through a pointer.
 */
#include "sweep/routine_table.h"

#include <array>
#include <utility>

#include "platform/platform.h"
#include "routines/routines.h"
#include "sweep/grid.h"

namespace {

template <auto Routine>
uint32_t CallOnce(const char* text) {
  const auto length = static_cast<uint32_t>(Routine(text));
  // StringLength_Mmx_Min returns in MMX state; for the others EMMS does
  // nothing.
  asm volatile("emms");
  return length;
}

// One measurement per start offset, each with its own text's address as a
// constant in its loop.
template <CallConvention Convention, auto Routine, std::size_t... Offsets>
constexpr std::array<RunTicks (*)(uint32_t), kOffsetCount> MeasurementsAt(
    std::index_sequence<Offsets...>) {
  // An address used as a template argument must be known at compile time, so the pack expands to
  // one function per offset, entry i for the text at kTextLead + i.
  return {&MeasureRunTicks<Convention, Routine, &TextArea.bytes[kTextLead + Offsets]>...};
}

template <CallConvention Convention, auto Routine>
RunTicks RunTicksOf(const char* text, uint32_t calls) {
  static constexpr std::array measurements =
      MeasurementsAt<Convention, Routine>(std::make_index_sequence<kOffsetCount>{});
  // The text's address only selects the entry, whose own constant address is then measured. `text`
  // must therefore lie in TextArea at one of the kOffsetCount offsets.
  return measurements[OffsetOfPlacedText(text)](calls);
}

template <CallConvention Convention, auto Routine>
constexpr SweepRoutine Row(std::string_view name, std::size_t start_alignment) {
  return {name, start_alignment, &CallOnce<Routine>, &RunTicksOf<Convention, Routine>};
}

constexpr SweepRoutine kSweepRoutines[] = {
    Row<kLstrlenAConvention, lstrlenA>(kSystemLengthFunctionName, 1),
    Row<CallConvention::Fastcall, strlen64Tavex>("strlen64Tavex", 16),
    Row<CallConvention::Stdcall, QorbStrLen1A>("QorbStrLen1A", 1),
    Row<CallConvention::Stdcall, QorbStrLen2A>("QorbStrLen2A", 1),
    Row<CallConvention::Stdcall, quorv_szlen>("quorv_szlen", 1),
    Row<CallConvention::Stdcall, StringLength_Mmx_Min>("StringLength_Mmx_Min", 1),
    Row<CallConvention::Stdcall, StrSizeA>("StrSizeA", 16),
    Row<CallConvention::Stdcall, _strlen>("_strlen", 1),
};

}  // namespace

std::span<const SweepRoutine> SweepRoutines() { return kSweepRoutines; }
