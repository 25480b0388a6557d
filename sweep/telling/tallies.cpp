/*
 * Turns a finished ChangeTally into a table row, a JSON entry or a sentence, reading its counts
 * without changing them. The row and the entry both walk kVerdicts, so their verdicts come in the
 * same order.
 */
#include "sweep/telling/tallies.h"

#include "sweep/telling/figures.h"

std::string TallyRow(const std::string& name, int name_width, const ChangeTally& tally) {
  std::string row = Printed("%-*s %6zu %9s", name_width, name.c_str(), tally.Cells(),
                            OptionalText(tally.GeometricMeanRatio(), "%.4f", "-").c_str());
  for (const Verdict verdict : kVerdicts) row += Printed(" %7zu", tally.Count(verdict));
  return row + "\n";
}

nlohmann::ordered_json TallyEntry(const std::string& routine, const ChangeTally& tally) {
  const std::optional<double> mean = tally.GeometricMeanRatio();
  // A tally without a mean ratio gets a JSON null, so the key is still there for a reader; the
  // table shows "-" for it.
  nlohmann::ordered_json entry{
      {"routine", routine},
      {"cells", tally.Cells()},
      {"geometric_mean_ratio", mean ? nlohmann::ordered_json(*mean) : nullptr}};
  for (const Verdict verdict : kVerdicts) entry[VerdictName(verdict)] = tally.Count(verdict);
  return entry;
}

// The caller must have found that nothing was judged: the line calls all cells unsure without
// looking at the other verdicts.
std::string NoneJudgedLine(const ChangeTally& tally) {
  if (tally.Cells() == 0) {
    return "no cell to judge: no other routine measured the texts the baseline measured";
  }
  std::string reasons;
  for (const Reason reason : kUnsureReasons) {
    if (tally.Count(reason) == 0) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += Printed("%zu %s", tally.Count(reason), ReasonText(reason));
  }
  std::string line = Printed("no cell could be judged: all %zu are unsure (%s)", tally.Cells(),
                             reasons.c_str());
  // More forks help against this one reason, so the advice is left out when it was not among them.
  if (tally.Count(Reason::TooFewForks) != 0) {
    line += Printed("; sweeps of %zu forks or more can be judged", kFewestForksToDecide);
  }
  return line;
}
