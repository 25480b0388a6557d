#include "sweep/routine_table.h"

#include "harness/cycle_timer.h"
#include "platform/platform.h"
#include "routines/routines.h"

namespace {

template <auto Routine>
uint32_t CallOnce(const char* text) {
  const auto length = static_cast<uint32_t>(Routine(text));
  // StringLength_Mmx_Min returns in MMX state; for the others EMMS does
  // nothing.
  asm volatile("emms");
  return length;
}

template <CallConvention Convention, auto Routine>
constexpr SweepRoutine Row(std::string_view name, std::size_t start_alignment) {
  return {name, start_alignment, &CallOnce<Routine>, &MeasureNetTicks<Convention, Routine>};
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
