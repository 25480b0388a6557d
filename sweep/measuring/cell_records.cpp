#include "sweep/measuring/cell_records.h"

#include <algorithm>

void CellRecords::Add(const Record& record, float reference) {
  if (record.counts) {
    const auto place =
        std::upper_bound(lowest_.begin(), lowest_.end(), record.timed,
                         [](float timed, const Record& kept) { return timed < kept.timed; });
    if (lowest_.size() < kConfirmingRepetitions || place != lowest_.end()) {
      lowest_.insert(place, record);
      if (lowest_.size() > kConfirmingRepetitions) lowest_.pop_back();
    }
  }
  cleanest_reference_ = measured_ != 0 ? std::min(cleanest_reference_, reference) : reference;
  lowest_any_timed_ = measured_ != 0 ? std::min(lowest_any_timed_, record.timed) : record.timed;
  if (measured_++ % stride_ != 0) return;
  if (sample_.empty()) sample_.reserve(2 * kKeptSample);
  sample_.push_back(record);
  if (sample_.size() < 2 * kKeptSample) return;
  // Every other record of the sample: those taken at multiples of the
  // doubled stride.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sample_.size(); i += 2) sample_[kept++] = sample_[i];
  sample_.resize(kept);
  stride_ *= 2;
}

double CellRecords::LowestTimed() const {
  if (!lowest_.empty()) return lowest_.front().timed;
  return measured_ != 0 ? lowest_any_timed_ : 0;
}

std::vector<Repetition> CellRecords::Repetitions(double chain_ticks) const {
  std::vector<Record> kept = sample_;
  for (const Record& low : lowest_) {
    const bool sampled = std::any_of(sample_.begin(), sample_.end(),
                                     [&](const Record& record) { return record.pass == low.pass; });
    if (!sampled) kept.push_back(low);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Record& a, const Record& b) { return a.pass < b.pass; });
  const double reference = cleanest_reference_;
  std::vector<Repetition> repetitions;
  repetitions.reserve(kept.size());
  for (const Record& record : kept) {
    repetitions.push_back({(static_cast<double>(record.timed) - reference) * chain_ticks,
                           record.counts, record.pass});
  }
  return repetitions;
}
