// What the pass engine keeps of one cell's measurements: an even sample
// over the whole run, bounded whatever the time limit, and the lowest
// measurements that count, which decide the floor and its confirmation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sweep/judging/rules.h"
#include "sweep/measuring/even_sample.h"

// One measurement of a cell: its timed run less the cell's framing (which
// does not follow the core's clock), per call, in lengths of the add chain
// timed beside it, so that it does not depend on the clock the core ran
// at; the pass that took it; and whether it counts (the core's clock held
// across it).
struct Record {
  int64_t pass;
  float timed;
  bool counts;
};

// The records of one cell, measured at most once a pass: every one of them
// until there are 2 * kKeptSample, then every s-th, s doubling each time
// the sample fills again, so that each stretch of the run is in it alike;
// and beside them the kConfirmingRepetitions lowest that count. Those
// decide the floor and whether it is confirmed (each from a pass of its
// own, since a pass measures a cell once), so both are what all the
// measurements would give.
class CellRecords {
 public:
  // Adds a measurement, its reference run per call in the same units beside it.
  void Add(const Record& record, float reference);
  uint64_t Measured() const { return sample_.Added(); }
  // The lowest timed run of those that count (of all, when none does), in
  // the records' unit; 0 for none.
  double LowestTimed() const;
  // The cleanest reference run so far, in the records' unit.
  double CleanestReference() const { return cleanest_reference_; }

  // The records kept, in the order taken, in ticks at `chain_ticks` a
  // chain: each its timed run less the cell's cleanest reference run.
  // Whatever else the machine does only adds ticks to a run, so the
  // cleanest is the loop's own cost, and subtracting a disturbed one would
  // make every figure too low. It is the cleanest of all measurements,
  // those whose clock moved too: each run is set against the faster of the
  // clocks timed beside it, so a change of clock only lengthens a run.
  std::vector<Repetition> Repetitions(double chain_ticks) const;

 private:
  EvenSample<Record> sample_;
  std::vector<Record> lowest_;  // the lowest that count, ascending
  float cleanest_reference_ = 0;  // of all measurements
  float lowest_any_timed_ = 0;
};
