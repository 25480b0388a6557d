#include "harness/cycle_timer.h"

int32_t LoopCount = kCallsPerMeasurement;
uint32_t LoopCounter = 0;
int64_t CycleTotal = 0;

uint32_t RoundedAverage(int64_t net_total) {
  CycleTotal = net_total < 0 ? 0 : net_total;
  // FINIT masks all exceptions and sets round to nearest (ties to even) with
  // a 64-bit significand, and ends any MMX state a measured routine left,
  // which would otherwise make the loads below fail. FIDIV divides by the
  // 32-bit signed LoopCount; FISTP rounds the quotient under that mode.
  asm volatile(
      "finit\n\t"
      "fild %[total]\n\t"
      "fidiv %[count]\n\t"
      "fistp %[total]\n\t"
      : [total] "+m"(CycleTotal)
      : [count] "m"(LoopCount)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "cc");
  return static_cast<uint32_t>(CycleTotal);
}
