// How the sweep and compare end: their exit codes, each with what it
// means, so that a build or a script can tell one outcome from another.
#pragma once

// The run did what it was asked; where it judged cells against a baseline
// or another sweep, none is slower and at least one could be judged.
inline constexpr int kExitSuccess = 0;
// Some judged cell is slower; or the sweep failed (a routine that
// miscounts, a fork that crashed): what failed is said on standard error.
inline constexpr int kExitSlowerOrFailed = 1;
// Input it cannot run with: a flag, a mix, a file that is not a sweep's.
inline constexpr int kExitBadInput = 2;
// The results could not be written whole.
inline constexpr int kExitCannotWrite = 3;
// Cells were to be judged and none could be: every one unsure (or none to
// judge), which is no "no regression".
inline constexpr int kExitNoneJudged = 4;

// Every exit code, in order (docs/formats.md lists them).
inline constexpr int kExitCodes[] = {kExitSuccess, kExitSlowerOrFailed, kExitBadInput,
                                     kExitCannotWrite, kExitNoneJudged};
