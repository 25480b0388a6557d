// Process entry on POSIX systems: the C runtime starts the process, then the
// run takes over exactly as it does from the Windows entry point.
#include <csignal>

#include "harness/roster.h"

int main() {
  // A reader that goes away must not kill the run: writes then fail quietly,
  // as they would on Windows, and the exit code stays 0.
  std::signal(SIGPIPE, SIG_IGN);
  RunBenchmark();
}
