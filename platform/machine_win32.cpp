#include <windows.h>
// After windows.h, which it needs.
#include <io.h>

#include <cstdio>

#include "platform/machine.h"

int PinThreadToCurrentProcessor() {
  const DWORD processor = GetCurrentProcessorNumber();
  // An affinity mask has one bit per processor of the thread's group.
  if (processor >= 8 * sizeof(DWORD_PTR)) return -1;
  const DWORD_PTR mask = DWORD_PTR{1} << processor;
  return SetThreadAffinityMask(GetCurrentThread(), mask) != 0 ? static_cast<int>(processor) : -1;
}

bool RaiseProcessPriority() {
  return SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS) != 0;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool MoveFileOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

const char* SystemName() { return "Windows"; }
