/*
 * Keeps one cell's measurements in bounded memory and turns them into figures. Add feeds each
 * record to the short ascending list of lowest counting runs, to two running minima and to the
 * even sample; Repetitions later merges list and sample and subtracts the cleanest reference.
 */
#include "sweep/measuring/cell_records.h"

#include <algorithm>

void CellRecords::Add(const Record& record, float reference) {
  if (record.counts) {
    // The search lands after equal values, so once the list is full a run that ties with its
    // highest is dropped and the earlier one stays.
    const auto place =
        std::upper_bound(lowest_.begin(), lowest_.end(), record.timed,
                         [](float timed, const Record& kept) { return timed < kept.timed; });
    if (lowest_.size() < kConfirmingRepetitions || place != lowest_.end()) {
      lowest_.insert(place, record);
      if (lowest_.size() > kConfirmingRepetitions) lowest_.pop_back();
    }
  }
  // Must be read before sample_.Add below, which raises the count that Measured returns.
  const bool first = Measured() == 0;
  cleanest_reference_ = first ? reference : std::min(cleanest_reference_, reference);
  lowest_any_timed_ = first ? record.timed : std::min(lowest_any_timed_, record.timed);
  sample_.Add(record);
}

double CellRecords::LowestTimed() const {
  if (!lowest_.empty()) return lowest_.front().timed;
  return Measured() != 0 ? lowest_any_timed_ : 0;
}

std::vector<Repetition> CellRecords::Repetitions(double chain_ticks) const {
  const std::vector<Record>& sample = sample_.Sample();
  std::vector<Record> kept = sample;
  // Thinning may have dropped a low record from the sample, so it is put back; the pass number
  // identifies it, as a cell is measured at most once a pass.
  for (const Record& low : lowest_) {
    const bool sampled = std::any_of(sample.begin(), sample.end(),
                                     [&](const Record& record) { return record.pass == low.pass; });
    if (!sampled) kept.push_back(low);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Record& a, const Record& b) { return a.pass < b.pass; });
  const double reference = cleanest_reference_;
  std::vector<Repetition> repetitions;
  repetitions.reserve(kept.size());
  for (const Record& record : kept) {
    // With timed 3.0, reference 0.5 and 100 ticks a chain, the figure is 250 ticks.
    repetitions.push_back({(static_cast<double>(record.timed) - reference) * chain_ticks,
                           record.counts, record.pass});
  }
  return repetitions;
}
