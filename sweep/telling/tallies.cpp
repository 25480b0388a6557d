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
  nlohmann::ordered_json entry{
      {"routine", routine},
      {"cells", tally.Cells()},
      {"geometric_mean_ratio", mean ? nlohmann::ordered_json(*mean) : nullptr}};
  for (const Verdict verdict : kVerdicts) entry[VerdictName(verdict)] = tally.Count(verdict);
  return entry;
}
