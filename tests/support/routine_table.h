// Every hand-tuned routine with what it needs and promises: the one table
// that the routine tests walk, so adding a routine means adding a row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "routines/routines.h"
#include "tests/support/read_bounds.h"

struct RoutineUnderTest {
  const char* name;
  CallConvention convention;
  const void* address;          // for the ABI probe
  LengthCall call;              // a direct call in the routine's own convention
  std::size_t start_alignment;  // 1: any address; 16: 16-byte-aligned texts only
  std::size_t trailing_zeros;   // zero bytes needed after the terminator
  ReadEnd read_end;             // how far it may read, from the text's start
  bool leaves_mmx_state;        // returns without EMMS
};

template <auto Routine>
uint32_t DirectCall(const char* text) {
  return Routine(text);
}

// For a routine that leaves the processor in MMX state: clears it before
// the test's own code, which may use the x87 unit, runs again.
template <auto Routine>
uint32_t DirectCallThenEmms(const char* text) {
  const uint32_t length = Routine(text);
  asm volatile("emms");
  return length;
}

template <auto Routine>
const void* AddressOf() {
  return reinterpret_cast<const void*>(Routine);
}

inline const RoutineUnderTest kRoutines[] = {
    {"QorbStrLen1A", CallConvention::Stdcall, AddressOf<&QorbStrLen1A>(),
     &DirectCall<&QorbStrLen1A>, 1, 0, &EndOfGranuleFromText<4>, false},
    {"QorbStrLen2A", CallConvention::Stdcall, AddressOf<&QorbStrLen2A>(),
     &DirectCall<&QorbStrLen2A>, 1, 0, &EndOfGranuleFromText<4>, false},
    {"quorv_szlen", CallConvention::Stdcall, AddressOf<&quorv_szlen>(), &DirectCall<&quorv_szlen>,
     1, 3, &PastTerminator<15>, false},
    {"strlen64Tavex", CallConvention::Fastcall, AddressOf<&strlen64Tavex>(),
     &DirectCall<&strlen64Tavex>, 16, 0, &EndOfGranuleFromText<32>, false},
    {"StringLength_Mmx_Min", CallConvention::Stdcall, AddressOf<&StringLength_Mmx_Min>(),
     &DirectCallThenEmms<&StringLength_Mmx_Min>, 1, 0, &EndOfGranuleFromText<8>, true},
    {"StrSizeA", CallConvention::Stdcall, AddressOf<&StrSizeA>(), &DirectCall<&StrSizeA>, 16, 0,
     &EndOfAlignedGranule<16>, false},
    {"_strlen", CallConvention::Stdcall, AddressOf<&_strlen>(), &DirectCall<&_strlen>, 1, 0,
     &EndOfAlignedGranule<16>, false},
};
