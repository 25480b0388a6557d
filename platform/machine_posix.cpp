#include "platform/machine.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

namespace {
// The nice value that stands for a raised priority, as in the report's
// stand-in for HIGH_PRIORITY_CLASS.
constexpr int kRaisedNice = -10;
}  // namespace

int PinThreadToCurrentProcessor() {
  const int processor = sched_getcpu();
  if (processor < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? processor : -1;
}

bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, kRaisedNice) == 0; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool MoveFileOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string HostName() {
  utsname names{};
  return uname(&names) == 0 ? names.nodename : "";
}

const char* SystemName() { return "Linux"; }
