// An even sample of a long run of records, bounded whatever its length:
// every record until the sample holds 2 * kKeptSample, then every s-th of
// all those added, s doubling each time the sample fills again, so that
// each stretch of the run is in it alike. Records are taken in blocks of
// kBlock consecutive ones, kept or left whole: records that alternate in
// kind (pairs measured in either order) keep both kinds alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The even sample holds between this many records and twice as many: at
// most 16 KiB a cell, so that a sweep's memory does not grow with its
// time limit.
inline constexpr std::size_t kKeptSample = 512;

template <class Record, std::size_t kBlock = 1>
class EvenSample {
  static_assert(kBlock >= 1 && (2 * kKeptSample) % (2 * kBlock) == 0);

 public:
  void Add(const Record& record) {
    if ((added_++ / kBlock) % stride_ != 0) return;
    if (sample_.empty()) sample_.reserve(2 * kKeptSample);
    sample_.push_back(record);
    if (sample_.size() < 2 * kKeptSample) return;
    // Every other block of the sample: those taken at multiples of the
    // doubled stride.
    std::size_t kept = 0;
    for (std::size_t block = 0; block < sample_.size(); block += 2 * kBlock) {
      for (std::size_t i = block; i < block + kBlock; ++i) sample_[kept++] = sample_[i];
    }
    sample_.resize(kept);
    stride_ *= 2;
  }
  uint64_t Added() const { return added_; }
  const std::vector<Record>& Sample() const { return sample_; }

 private:
  std::vector<Record> sample_;  // every stride_-th block added, from the first
  uint64_t stride_ = 1;
  uint64_t added_ = 0;
};
