// strlen_sweep compare OLD.json NEW.json: two sweeps' floors, cell by cell,
// with a verdict for each.
#pragma once

#include <ostream>

// Runs the comparison the command line after "compare" asks for (`argc`
// and `argv` begin with "compare"); writes --help to `help`. Returns the
// exit code (sweep/basics/exit_codes.h): 0 when no cell is slower, 1 when
// some is, 4 with one line on standard error when no cell could be judged;
// with three or more files, which it reports how well they repeat, 0. Says
// on standard error how many cells it left out when the CSV has no room
// for it. Throws
// UsageError for bad input (a file that is not a sweep's JSON among it, or
// files that share no cell), WriteError when the results cannot be
// written.
int RunCompare(int argc, const char* const* argv, std::ostream& help);
