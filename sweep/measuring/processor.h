// The processor a sweep runs on: which one it chooses, and its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sweep/judging/machines.h"

// Ticks of 50 rounds of 200 times five independent adds (50,000 adds): as
// many adds a cycle as the core's arithmetic units take, and fewer when
// another thread shares the core (simultaneous multithreading).
int64_t WideAddTicks();

// Pins the calling thread to the processor it may run on whose core gives
// it the most: the one on which independent adds run fastest (probed for a
// few milliseconds each), since a core whose other hardware thread is busy
// runs a throughput-bound routine markedly slower. Returns its index, or
// -1 when the thread could not be pinned.
// When `among` is not empty, only those of its processors the thread may
// run on are probed.
int PinThreadToFreestProcessor(const std::vector<int>& among = {});

// The processor's brand string (CPUID 0x80000002-4), or "" without one.
std::string ProcessorName();

// The signature in EAX of CPUID leaf 1: the family is the base family,
// plus the extended family where the base is 15; the model is the base
// model, with the extended model as its high four bits where the base
// family is 6 or 15.
ProcessorSignature DecodeProcessorSignature(uint32_t leaf1_eax);

// This processor's signature, or none where CPUID has no leaf 1.
std::optional<ProcessorSignature> ThisProcessorSignature();

// What a sweep does to hold the process steady before it measures.
struct ProcessConditions {
  int pinned_processor;  // -1 when the thread could not be pinned
  bool priority_raised;
};

// Pins the thread to the freest processor (of `among`, when it is not
// empty) and raises the process's priority (RaiseProcessPriority), and says
// which of the two it could.
ProcessConditions HoldProcessSteady(const std::vector<int>& among = {});
