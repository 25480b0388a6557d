// The run driver's data: the test texts in TestBlock, the roster of routines
// under comparison, and the timing sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>

#include "platform/platform.h"
#include "routines/catalogue.h"

// ---- Test texts ---------------------------------------------------------
//
// Five zero-terminated texts in one 16-byte-aligned block, each the phrase
// repeated and cut at the text's length, each followed by zero bytes up to
// the next. The scanners rely on this layout: they read whole words or
// blocks past a terminator (up to 31 bytes past str1k, into str1), the
// top-byte probe scanner needs three zero bytes after each terminator (str7
// has exactly those), and the aligned-block scanner reads the zeros before a
// misaligned text. After the last text's zeros come non-zero bytes of the
// same object, so reads past the block stay inside readable data.

inline constexpr char kPhrase[] = "my other brother mobrex ";

inline constexpr std::size_t kShortTextLength = 191;
inline constexpr std::size_t kLongTextLength = 1024;

inline constexpr std::size_t kStr0Offset = 0;
inline constexpr std::size_t kStr1kOffset = 208;
inline constexpr std::size_t kStr1Offset = 1249;
inline constexpr std::size_t kStr4Offset = 1460;
inline constexpr std::size_t kStr7Offset = 1671;

// The texts and their zeros; then the non-zero tail.
inline constexpr std::size_t kTestBlockSize = kStr7Offset + kShortTextLength + 4;
inline constexpr std::size_t kTestBlockTailSize = 32;

struct TestTextBlock {
  char bytes[kTestBlockSize + kTestBlockTailSize];
};

// Read-only for the whole run.
alignas(64) extern const TestTextBlock TestBlock;

inline constexpr const char* str0 = &TestBlock.bytes[kStr0Offset];
inline constexpr const char* str1k = &TestBlock.bytes[kStr1kOffset];
inline constexpr const char* str1 = &TestBlock.bytes[kStr1Offset];
inline constexpr const char* str4 = &TestBlock.bytes[kStr4Offset];
inline constexpr const char* str7 = &TestBlock.bytes[kStr7Offset];

// ---- Roster -------------------------------------------------------------

// Which text a row is measured on in a section.
enum class TextRule {
  SectionText,         // the section's own text
  Str1k,               // str1k in every section
  AlignedSectionText,  // the section's text when 16-byte aligned, else str0
};

// One row of the report: its labels and its text. The row's routine is
// the catalogue's routine in the same place (kBuiltInRoutines), called
// directly wherever it is used.
struct RosterRow {
  const char* return_label;       // all 28 characters long...
  const char* return_label_more;  // ...counting only the last line, when
                                  // the label takes a second text, or nullptr
  const char* timing_label;       // all 22 characters long
  TextRule measured_on;
};

inline constexpr RosterRow kRoster[] = {
    {"lstrlenA return value     : ", nullptr, "lstrlenA      :       ", TextRule::SectionText},
    {"strlen64Tavex return value: ", nullptr, "strlen64Tavex :       ", TextRule::Str1k},
    {"QorbStrLen1A return value : ", nullptr, "QorbStrLen1A  :       ", TextRule::SectionText},
    {"QorbStrLen2A return value : ", nullptr, "QorbStrLen2A  :       ", TextRule::SectionText},
    {"quorv_szlen return value  : ", nullptr, "quorv_szlen   :       ", TextRule::SectionText},
    {"StringLength_Mmx_Min",
     "\n\r(MMX/SSE2) return value   : ", "StringLength_Mmx_Min: ", TextRule::SectionText},
    {"StrSizeA(SSE2) value      : ", nullptr,
     "StrSizeA(SSE2):       ", TextRule::AlignedSectionText},
    {"_strlen return value      : ", nullptr, "_strlen (Zembrakor):  ", TextRule::SectionText},
};

inline constexpr std::size_t kRosterSize = std::size(kRoster);
static_assert(kRosterSize == kBuiltInRoutineCount, "one row per routine of the report");

// A routine that accepts only aligned texts is given another text in the
// sections whose own text is not aligned.
static_assert(std::apply(
    [](const auto&... entries) {
      std::size_t row = 0;
      return ((kRoster[row++].measured_on != TextRule::SectionText ||
               entries.facts.start_alignment == 1) &&
              ...);
    },
    kBuiltInRoutines));

// The numbers after the labels start in one column: every return-value
// label's last line is 28 characters, every timing label 22.
constexpr std::size_t LastLineWidth(const char* text) {
  std::size_t width = 0;
  for (; *text != '\0'; ++text) width = (*text == '\n' || *text == '\r') ? 0 : width + 1;
  return width;
}
constexpr bool LabelsLineUp() {
  for (const RosterRow& row : kRoster) {
    const char* const return_label =
        row.return_label_more != nullptr ? row.return_label_more : row.return_label;
    if (LastLineWidth(return_label) != 28 || LastLineWidth(row.timing_label) != 22) return false;
  }
  return true;
}
static_assert(LabelsLineUp());

// ---- Timing sections ----------------------------------------------------

struct TimingSection {
  const char* header;
  std::size_t text_offset;
};

inline constexpr TimingSection kSections[] = {
    {"align 1k", kStr1kOffset}, {"align 0", kStr0Offset}, {"align 1", kStr1Offset},
    {"align 4", kStr4Offset},   {"align 7", kStr7Offset},
};

inline constexpr std::size_t kSectionCount = std::size(kSections);

// Offset in TestBlock of the text a row with `rule` is measured on in the
// section whose own text starts at `section_text_offset`.
constexpr std::size_t MeasuredTextOffset(TextRule rule, std::size_t section_text_offset) {
  switch (rule) {
    case TextRule::Str1k:
      return kStr1kOffset;
    case TextRule::AlignedSectionText:
      return section_text_offset % 16 == 0 ? section_text_offset : kStr0Offset;
    case TextRule::SectionText:
      break;
  }
  return section_text_offset;
}

// ---- Run ----------------------------------------------------------------

// The whole run: the return-value report, a pause of three seconds, the five
// timing sections, then the end of the process with exit code 0. It takes no
// input and never returns. On Windows it is the process's entry point.
extern "C" [[noreturn]] void RunBenchmark();
