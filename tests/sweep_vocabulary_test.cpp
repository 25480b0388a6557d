// The reference of the sweep's outputs (docs/formats.md) lists exactly the
// table marks and the narrow table's notes, verdicts, reasons and their
// labels, and exit codes the program has, both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "sweep/basics/exit_codes.h"
#include "sweep/judging/verdict.h"
#include "sweep/telling/figures.h"
#include "sweep/telling/table_marks.h"

namespace {

// The first column of each list marked `<!-- checked: NAME -->`, by name.
std::map<std::string, std::set<std::string>> Documented() {
  std::ifstream formats(STRLEN_BENCH_FORMATS_MD);
  // A non-fatal check, since gtest's ASSERT macros need a function returning void. If the file
  // can't be opened, the loop reads nothing and the empty map fails the caller's count check.
  EXPECT_TRUE(formats) << STRLEN_BENCH_FORMATS_MD;
  std::map<std::string, std::set<std::string>> lists;
  const std::regex mark("<!-- checked: (.+) -->");
  // Only a row whose first cell is wholly in backticks matches, so a table's plain header and its
  // dashed separator are passed over.
  const std::regex row("^\\| `([^`]+)` \\|.*");
  std::string name;
  for (std::string line; std::getline(formats, line);) {
    std::smatch found;
    if (std::regex_match(line, found, mark)) {
      name = found[1];
      // Creates the entry even if no row follows, so a mark with an empty table shows up as
      // differing items, not as a missing list.
      lists[name];
    } else if (!name.empty() && std::regex_match(line, found, row)) {
      lists[name].insert(found[1]);
    } else if (!name.empty() && line.rfind('|', 0) != 0 && !lists[name].empty()) {
      // The list ends at the first line without a leading '|' once an item is in. Blank lines or
      // prose between the mark and its table don't end it.
      name.clear();
    }
  }
  return lists;
}

TEST(SweepReference, ListsEveryMarkVerdictReasonAndExitCodeTheProgramHas) {
  const std::map<std::string, std::set<std::string>> lists = Documented();
  std::set<std::string> marks(kTableMarks.begin(), kTableMarks.end());
  std::set<std::string> verdicts;
  for (const Verdict verdict : kVerdicts) verdicts.insert(VerdictName(verdict));
  std::set<std::string> reasons;
  for (const Reason reason : kUnsureReasons) reasons.insert(ReasonText(reason));
  std::set<std::string> labels;
  for (const Reason reason : kUnsureReasons) labels.insert(ReasonLabel(reason));
  // The set merges equal labels, so a smaller size means two reasons share one.
  EXPECT_EQ(labels.size(), std::size(kUnsureReasons)) << "two reasons of one label";
  std::set<std::string> notes;
  for (const NoteCode& note : kNoteCodes) notes.insert(std::string(1, note.code));
  std::set<std::string> codes;
  for (const int code : kExitCodes) codes.insert(std::to_string(code));
  const std::map<std::string, std::set<std::string>> has = {
      {"table marks", marks}, {"verdicts", verdicts},     {"reasons", reasons},
      {"exit codes", codes},  {"reason labels", labels}, {"table notes", notes}};
  for (const auto& [name, items] : has) {
    // Fatal, because at() below would throw on a missing name.
    ASSERT_EQ(lists.count(name), 1u) << name;
    EXPECT_EQ(lists.at(name), items) << name;
  }
  // Each note beside the mark it stands for, each label beside its reason.
  std::ifstream formats(STRLEN_BENCH_FORMATS_MD);
  // Documented() keeps first columns only, so pairings are looked up in the raw text.
  const std::string text{std::istreambuf_iterator<char>(formats), {}};
  for (const NoteCode& note : kNoteCodes) {
    // The match is exact, spacing included: code 'x' with mark "y" needs "| `x` | `y` |" and then
    // a newline, so padded cells fail.
    const std::string row = "| `" + std::string(1, note.code) + "` | `" + std::string(note.mark) +
                            "` |\n";
    EXPECT_NE(text.find(row), std::string::npos) << row;
  }
  for (const Reason reason : kUnsureReasons) {
    // Here the reason's text stands without backticks, unlike in the first column of the "reasons"
    // list.
    const std::string row =
        "| `" + std::string(ReasonLabel(reason)) + "` | " + ReasonText(reason) + " |\n";
    EXPECT_NE(text.find(row), std::string::npos) << row;
  }
}

}  // namespace
