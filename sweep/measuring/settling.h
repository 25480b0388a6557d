// When a cell's floor has settled: the rule by which the pass engine stops
// measuring a cell as often, and a sweep ends before its time limit.
#pragma once

// A confirmed cell is settled once it has been measured this many times in
// passes after its floor last fell by more than the confirming band: its
// revisits stopped finding lower floors. Three, as three measurements
// confirm a floor: more in a row find little more, since the lower floors
// that come later are states of the machine met seconds later, which the
// revisits of settled cells are there to catch (docs/method.md).
inline constexpr int kSettlingRevisits = 3;

// Whether a cell's floor has settled: confirmed, and measured
// kSettlingRevisits times since its floor last fell by more than the
// confirming band. The first floor a cell has is such a fall; so is a
// floor that creeps down by less than the band a pass until it lies more
// than the band below the last fall.
//
// A fall is a fall of the cell's lowest timed run: the floor is that run
// less the cleanest reference run so far, and a cleaner reference run found later
// raises every figure of the cell alike, which is no change of the
// routine's speed (and, taken as one, would hide a real fall below an
// early floor that a disturbed reference run made too low).
class Settling {
 public:
  // After a pass that measured the cell: its lowest timed run, its floor
  // (in the same unit) and whether it is confirmed.
  void Measured(double lowest_run, double floor, bool confirmed);
  bool Settled() const;

 private:
  bool has_floor_ = false;
  double lowest_run_ = 0;  // at the last fall
  int quiet_ = 0;          // measurements since then
  bool confirmed_ = false;
};
