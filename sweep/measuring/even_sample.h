// An even sample of a long run of records, bounded whatever its length:
// every record until the sample is full (some 2 * kKeptSample records),
// then every s-th block of all those added, s doubling each time the
// sample fills again, so that each stretch of the run is in it alike.
// Records are taken in blocks of `block` consecutive ones, kept or left
// whole: records that come in rounds (pairs measured in either order, a
// round of placements) keep every kind of the round alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The even sample holds between about this many records and twice as
// many: at most 16 KiB a cell, so that a sweep's memory does not grow
// with its time limit.
inline constexpr std::size_t kKeptSample = 512;

template <class Record>
class EvenSample {
 public:
  // Blocks of `block` records (at least 1, at most kKeptSample); the
  // sample is full at the largest even number of blocks within
  // 2 * kKeptSample records.
  explicit EvenSample(std::size_t block = 1)
      : block_(block), full_(2 * kKeptSample / (2 * block) * (2 * block)) {}

  void Add(const Record& record) {
    if ((added_++ / block_) % stride_ != 0) return;
    if (sample_.empty()) sample_.reserve(full_);
    sample_.push_back(record);
    if (sample_.size() < full_) return;
    // Every other block of the sample: those taken at multiples of the
    // doubled stride.
    std::size_t kept = 0;
    for (std::size_t block = 0; block < sample_.size(); block += 2 * block_) {
      for (std::size_t i = block; i < block + block_; ++i) sample_[kept++] = sample_[i];
    }
    sample_.resize(kept);
    stride_ *= 2;
  }
  uint64_t Added() const { return added_; }
  const std::vector<Record>& Sample() const { return sample_; }

 private:
  std::size_t block_;
  std::size_t full_;
  std::vector<Record> sample_;  // every stride_-th block added, from the first
  uint64_t stride_ = 1;
  uint64_t added_ = 0;
};
