// Calls a routine the way a compiler would, with known values in the
// registers the routine must preserve, and records what it left behind.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCanaryEbx = 0xB0B0B0B0;
inline constexpr uint32_t kCanaryEsi = 0x51515151;
inline constexpr uint32_t kCanaryEdi = 0xD1D1D1D1;
inline constexpr uint32_t kCanaryEbp = 0xBEBEBEBE;

struct AbiReport {
  uint32_t ebx, esi, edi, ebp;  // after the call; each must still be its canary
  int32_t esp_change;           // ESP after the call minus ESP before the argument
  uint32_t result;              // EAX
  uint32_t fpu_environment[7];  // FNSTENV right after the call; [2] is the tag word
  uint32_t eflags;              // right after the call
};

// EFLAGS' direction flag, which the calling convention has clear on entry
// and on return.
inline constexpr uint32_t kDirectionFlag = 1u << 10;

// Calls `routine` on `text`, with the direction flag clear: in ECX when
// `fastcall` is nonzero, else pushed on the stack (stdcall: the routine
// must remove it; cdecl: it must leave it). Executes EMMS and CLD before
// returning, so the caller's work is safe whatever the routine left.
extern "C" uint32_t AbiProbeCall(const void* routine, const char* text, int fastcall,
                                 AbiReport* report);

// The x87 tag word of an empty register stack: no MMX state either.
inline constexpr uint32_t kEmptyTagWord = 0xFFFF;
