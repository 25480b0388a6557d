// Services of the operating system for programs that may use the C++
// runtime (the sweep, not the report): holding the process steady while it
// measures, describing the machine, and the few file and terminal questions
// the standard library cannot answer on every system. machine_posix.cpp
// and machine_win32.cpp implement them; nothing here is checked by the
// caller beyond what each comment says.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The processors the calling thread may run on, by index; empty when the
// system does not say.
std::vector<int> AllowedProcessors();

// Pins the calling thread to the processor `processor`, so that every
// measurement reads the same time-stamp counter and cache. Returns whether
// it was pinned.
bool PinThreadToProcessor(int processor);

// Where the system places a process's stack, heap and libraries at random,
// starts the program afresh (with the same `argv`) with that randomisation
// turned off, so that every run of it has one layout: where its stack lies
// decides, through the processor's predictors, which of two steady states
// some branchy routines settle in. Returns only when the program already
// runs so, or cannot be started so; it then goes on as it is.
void RestartWithFixedLayout(char** argv);

// Raises the process's scheduling priority for measuring (Linux: nice
// value -10, which needs privilege; Windows: HIGH_PRIORITY_CLASS). Returns
// whether it was raised.
bool RaiseProcessPriority();

// Whether standard error is an interactive terminal.
bool StandardErrorIsTerminal();

// What a path names once its symbolic links are followed to the end.
enum class PathKind {
  Missing,      // nothing there yet (or no folder to hold it)
  RegularFile,  // an ordinary file
  Folder,
  Device,  // anything else that can be written to in place: a character or
           // block device, a FIFO, a socket; on Windows a reserved device
           // name such as NUL or CON
};

struct ResolvedPath {
  std::string path;  // the final target: `path` itself when it is no link
  PathKind kind;
  std::string error;  // why the links could not be followed (a loop), or ""
};

// Follows `path` through any chain of symbolic links to the path they end
// at, which need not exist (a dangling link ends at the file it would
// create), and says what is there.
ResolvedPath ResolvePath(const std::string& path);

// Creates the file `path`, which must not exist yet, for writing in
// binary. It gets the permission bits (and, where the process may set
// them, the owner and group) of the regular file `like` if that exists,
// else the usual ones of a new file (the process's umask applied). Returns
// nullptr with errno set when it cannot.
std::FILE* CreateFileLike(const std::string& path, const std::string& like);

// Opens the existing, non-regular `path` (a device, a FIFO) for writing in
// place, creating and truncating nothing. Returns nullptr with errno set
// when it cannot.
std::FILE* OpenDeviceForWriting(const std::string& path);

// Moves the file `from` to `to` in one step, replacing `to` if it exists.
// Returns whether it was moved.
bool MoveFileOver(const std::string& from, const std::string& to);

// The machine's host name, or "" when it cannot be had.
std::string HostName();

// The operating system's name: "Linux", "Windows".
const char* SystemName();
