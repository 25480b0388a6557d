// Process entry where the C runtime starts the process (everywhere but
// Windows, where RunBenchmark is the entry point itself): the run takes
// over at once, exactly as it does there.
#include "harness/roster.h"

int main() { RunBenchmark(); }
