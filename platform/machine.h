// Services of the operating system for programs that may use the C++
// runtime (the sweep, not the report): holding the process steady while it
// measures, describing the machine, and the few file and terminal questions
// the standard library cannot answer on every system. machine_posix.cpp
// and machine_win32.cpp implement them; nothing here is checked by the
// caller beyond what each comment says.
#pragma once

#include <string>

// Pins the calling thread to the processor it is running on now, so that
// every measurement reads the same time-stamp counter and cache. Returns
// that processor's index, or -1 when the thread could not be pinned.
int PinThreadToCurrentProcessor();

// Raises the process's scheduling priority for measuring (Linux: nice
// value -10, which needs privilege; Windows: HIGH_PRIORITY_CLASS). Returns
// whether it was raised.
bool RaiseProcessPriority();

// Whether standard error is an interactive terminal.
bool StandardErrorIsTerminal();

// Moves the file `from` to `to` in one step, replacing `to` if it exists.
// Returns whether it was moved.
bool MoveFileOver(const std::string& from, const std::string& to);

// The machine's host name, or "" when it cannot be had.
std::string HostName();

// The operating system's name: "Linux", "Windows".
const char* SystemName();
