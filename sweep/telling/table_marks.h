// The marks a sweep's table writes after a cell's figures, each a word or
// two that says what the figures alone do not; docs/formats.md lists them
// (a test holds the list to this one).
#pragma once

#include <array>
#include <string_view>

inline constexpr std::string_view kWideMark = "wide";  // spread above kWideSpread
inline constexpr std::string_view kAlignedMark = "aligned";  // aligned texts only, at offset 0
inline constexpr std::string_view kNoFloorMark = "no floor: most measurements impossible";
inline constexpr std::string_view kUnconfirmedMark = "unconfirmed";
inline constexpr std::string_view kUnsettledMark = "unsettled";
inline constexpr std::string_view kStatesMark = "states";  // then the states and "; median"
inline constexpr std::string_view kMedianMark = "median";  // of all the forks' floors
inline constexpr std::string_view kLevelsMark = "levels";  // of one process
inline constexpr std::string_view kNoiseMark = "noise";    // the twin's, where above the threshold
inline constexpr std::string_view kBaselineMark = "baseline";  // the baseline's own cell
// The lowest and highest of the placements' floors, where two or more
// placements were measured; or that the routine has no placements.
inline constexpr std::string_view kPlacedMark = "placed";
inline constexpr std::string_view kOneAddressMark = "one address";

// The narrow table's notes: each of these marks as one character after the
// row, explained under the table where a row has it.
struct NoteCode {
  char code;
  std::string_view mark;
};
inline constexpr std::array<NoteCode, 9> kNoteCodes = {{{'?', kUnconfirmedMark},
                                                        {'!', kNoFloorMark},
                                                        {'~', kUnsettledMark},
                                                        {'w', kWideMark},
                                                        {'s', kStatesMark},
                                                        {'l', kLevelsMark},
                                                        {'a', kAlignedMark},
                                                        {'n', kNoiseMark},
                                                        {'o', kOneAddressMark}}};

// The code of `mark` among kNoteCodes; ' ' for a mark that has none,
// which the list below rules out for every mark a narrow row notes.
constexpr char NoteCodeOf(std::string_view mark) {
  for (const NoteCode& note : kNoteCodes) {
    if (note.mark == mark) return note.code;
  }
  return ' ';
}
static_assert([] {
  for (const NoteCode& note : kNoteCodes) {
    if (NoteCodeOf(note.mark) != note.code) return false;  // each code once, each mark once
    for (const NoteCode& other : kNoteCodes) {
      if (&other != &note && other.code == note.code) return false;
    }
  }
  return true;
}());

inline constexpr std::array<std::string_view, 12> kTableMarks = {
    kWideMark,   kAlignedMark, kNoFloorMark, kUnconfirmedMark, kUnsettledMark, kStatesMark,
    kMedianMark, kLevelsMark,  kNoiseMark,   kBaselineMark,    kPlacedMark,    kOneAddressMark};
