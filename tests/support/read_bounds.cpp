#include "tests/support/read_bounds.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/guard_page.h"

namespace {

// Room for the longest text with the widest bound's slack beside it.
constexpr std::size_t kRegionPages = 3;

// A check takes well under a second; a routine that hangs (say, one that
// breaks a register its caller keeps a loop counter in) ends the child.
constexpr unsigned kCheckTimeLimitSeconds = 20;
constexpr std::size_t kLongestLength = 1024;
// How far from the end guard a text may be placed to fit its read bound:
// the widest bound a routine may declare.
constexpr std::size_t kMostSlack = kMostBytesRead;

// Lengths 0..80 cover every position in a 32-byte pair and a few passes of
// every loop; 191 and 1024 are the benchmark's own.
template <class Visit>
void ForEachLength(Visit visit) {
  for (std::size_t length = 0; length <= 80; ++length) visit(length);
  visit(191);
  visit(kLongestLength);
}

char TextByte(std::size_t i) {
  static constexpr unsigned char kBytes[] = {'a', 0x01, 0x7F, 0x80, 0xFF, ' ', 0x81, 'z'};
  return static_cast<char>(kBytes[i % sizeof kBytes]);
}

// Writes the text with its terminator and zeros, then non-zero bytes up to
// `fill_end`.
void WriteText(char* text, std::size_t length, std::size_t trailing_zeros, char* fill_end) {
  char* p = text;
  for (std::size_t i = 0; i < length; ++i) *p++ = TextByte(i);
  for (std::size_t i = 0; i <= trailing_zeros && p < fill_end; ++i) *p++ = '\0';
  while (p < fill_end) *p++ = '\x5A';
}

int Check(const BoundCase& bound_case, const char* text, std::size_t length) {
  const uint32_t result = bound_case.call(text);
  if (result == length) return 0;
  std::fprintf(stderr, "length %u at address %% 16 = %u gave %u\n", static_cast<unsigned>(length),
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(text) % 16),
               static_cast<unsigned>(result));
  return 1;
}

}  // namespace

bool CheckEndBound(const BoundCase& bound_case) {
  EndProcessAfter(kCheckTimeLimitSeconds);
  const GuardedRegion region = MapGuardedRegion(kRegionPages);
  int failures = 0;
  for (std::size_t alignment = 0; alignment < 16; alignment += bound_case.start_alignment) {
    ForEachLength([&](std::size_t length) {
      // The first placement, moving away from the guard, with the wanted
      // alignment whose allowed reads all lie before the guard.
      for (std::size_t slack = 0; slack < kMostSlack; ++slack) {
        char* const text = region.end - (length + 1) - slack;
        const auto address = reinterpret_cast<std::uintptr_t>(text);
        if (address % 16 != alignment) continue;
        if (text + ReadEnd(bound_case.reads, address, length) > region.end) continue;
        WriteText(region.begin, 0, 0, text);  // non-zero bytes before the text
        WriteText(text, length, bound_case.trailing_zeros, region.end);
        failures += Check(bound_case, text, length);
        return;
      }
      std::fprintf(stderr,
                   "length %u at address %% 16 = %u: no place within %u bytes of the guard "
                   "fits the declared read bound\n",
                   static_cast<unsigned>(length), static_cast<unsigned>(alignment),
                   static_cast<unsigned>(kMostSlack));
      ++failures;
    });
  }
  UnmapGuardedRegion(region);
  return failures == 0;
}

bool CheckStartBound(const BoundCase& bound_case) {
  EndProcessAfter(kCheckTimeLimitSeconds);
  const GuardedRegion region = MapGuardedRegion(kRegionPages);
  int failures = 0;
  for (std::size_t alignment = 0; alignment < 16; alignment += bound_case.start_alignment) {
    ForEachLength([&](std::size_t length) {
      char* const text = region.begin + alignment;
      for (char* p = region.begin; p < text; ++p) *p = '\0';
      WriteText(text, length, bound_case.trailing_zeros, region.end);
      failures += Check(bound_case, text, length);
    });
  }
  UnmapGuardedRegion(region);
  return failures == 0;
}

void ExitWithCheckOutcome(bool passed) { std::exit(passed ? 0 : 1); }
