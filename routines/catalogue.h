// The catalogue of routines: each routine the programs measure and the tests
// check, with the facts about it written once. The report takes its eight
// rows from kBuiltInRoutines; the sweep and the routine tests walk the whole
// catalogue (routines/all_routines.h), which adds a user's own routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "platform/platform.h"
#include "routines/routines.h"

// How far a routine may read around its text.
enum class ReadLimit {
  Exact,           // nothing past the terminator
  PastTerminator,  // at most `bytes` bytes past it
  Granule,         // within the `bytes`-byte granule, counted from the text's
                   // first byte, that holds the terminator
  AlignedBlock,    // within the aligned `bytes`-byte blocks that hold the
                   // text's first byte and its terminator: it may read
                   // before the text
};

struct ReadBound {
  ReadLimit limit;
  std::size_t bytes;
};

// The offset from the text's first byte (at address `text`) of the first
// byte the bound allows to be read: 0, or before the text for an aligned
// block.
constexpr std::ptrdiff_t ReadStart(ReadBound bound, std::uintptr_t text) {
  if (bound.limit != ReadLimit::AlignedBlock) return 0;
  return -static_cast<std::ptrdiff_t>(text % bound.bytes);
}

// The offset from the text's first byte of one past the last byte the bound
// allows to be read, for a text of `length` characters at address `text`.
constexpr std::size_t ReadEnd(ReadBound bound, std::uintptr_t text, std::size_t length) {
  switch (bound.limit) {
    case ReadLimit::Exact:
      break;
    case ReadLimit::PastTerminator:
      return length + 1 + bound.bytes;
    case ReadLimit::Granule:
      return (length / bound.bytes + 1) * bound.bytes;
    case ReadLimit::AlignedBlock:
      return static_cast<std::size_t>(((text + length) / bound.bytes + 1) * bound.bytes - text);
  }
  return length + 1;
}

// The most bytes past the terminator a routine with `bound` may read, over
// every address and length.
constexpr std::size_t MostBytesReadPast(ReadBound bound) {
  switch (bound.limit) {
    case ReadLimit::Exact:
      break;
    case ReadLimit::PastTerminator:
      return bound.bytes;
    case ReadLimit::Granule:
    case ReadLimit::AlignedBlock:
      return bound.bytes - 1;
  }
  return 0;
}

// Everything a caller must know of a routine to call it on a text and to
// give it what it needs.
struct RoutineFacts {
  // As results show it and --routines takes it. Row 1, the system's own
  // function, is named after the function really measured: lstrlenA on
  // Windows, strlen elsewhere.
  std::string_view name;
  CallConvention convention;
  // 1: texts at any address; 16: 16-byte-aligned texts only.
  std::size_t start_alignment;
  // Zero bytes it needs after the terminator, beyond the terminator itself.
  std::size_t zeros_after_terminator;
  ReadBound reads;
  // Returns with the processor in MMX state (no EMMS): the caller must end
  // it before any x87 floating-point work.
  bool leaves_mmx_state;
};

// One routine of the catalogue: its facts, and the function itself as a
// constant, so that every caller can make a direct call to it.
template <auto Function>
struct CatalogueEntry {
  static constexpr auto routine = Function;
  RoutineFacts facts;
};

inline constexpr ReadBound kReadsExact{ReadLimit::Exact, 0};
constexpr ReadBound ReadsPast(std::size_t bytes) { return {ReadLimit::PastTerminator, bytes}; }
constexpr ReadBound ReadsGranule(std::size_t bytes) { return {ReadLimit::Granule, bytes}; }
constexpr ReadBound ReadsAlignedBlock(std::size_t bytes) {
  return {ReadLimit::AlignedBlock, bytes};
}

// The system's function is only known to read within the pages that hold
// its text: any correct one must, or it would fault on texts that end at
// the end of a page.
inline constexpr std::size_t kPageSize = 4096;

// The report's eight, in the report's order.
inline constexpr std::tuple kBuiltInRoutines{
    CatalogueEntry<lstrlenA>{{kSystemLengthFunctionName, kLstrlenAConvention, 1, 0,
                              ReadsAlignedBlock(kPageSize), false}},
    CatalogueEntry<&strlen64Tavex>{
        {"strlen64Tavex", CallConvention::Fastcall, 16, 0, ReadsGranule(32), false}},
    CatalogueEntry<&QorbStrLen1A>{
        {"QorbStrLen1A", CallConvention::Stdcall, 1, 0, ReadsGranule(4), false}},
    CatalogueEntry<&QorbStrLen2A>{
        {"QorbStrLen2A", CallConvention::Stdcall, 1, 0, ReadsGranule(4), false}},
    CatalogueEntry<&quorv_szlen>{
        {"quorv_szlen", CallConvention::Stdcall, 1, 3, ReadsPast(15), false}},
    CatalogueEntry<&StringLength_Mmx_Min>{
        {"StringLength_Mmx_Min", CallConvention::Stdcall, 1, 0, ReadsGranule(8), true}},
    CatalogueEntry<&StrSizeA>{
        {"StrSizeA", CallConvention::Stdcall, 16, 0, ReadsAlignedBlock(16), false}},
    CatalogueEntry<&_strlen>{
        {"_strlen", CallConvention::Stdcall, 1, 0, ReadsAlignedBlock(16), false}},
};

inline constexpr std::size_t kBuiltInRoutineCount = std::tuple_size_v<decltype(kBuiltInRoutines)>;

// The limits a routine's facts must keep to: the sweep's text layout and
// the tests' guarded memory give every routine within them what it needs.
inline constexpr std::size_t kMostZerosAfterTerminator = 64;
inline constexpr std::size_t kMostBytesRead = kPageSize;
