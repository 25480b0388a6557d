// Services of the operating system for programs that may use the C++
// runtime (the sweep, not the report): holding the process steady while it
// measures, describing the machine, and the few file and terminal questions
// the standard library cannot answer on every system. machine_posix.cpp
// and machine_win32.cpp implement them; nothing here is checked by the
// caller beyond what each comment says.
#pragma once

#include <cstdint>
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

// Makes standard input and output carry bytes as they are: on Windows a
// stream of text turns each line feed into a carriage return and a line
// feed. For a fork's report and the sizes it reads.
void UseBinaryStandardStreams();

// Whether standard error is an interactive terminal.
bool StandardErrorIsTerminal();

// Whether standard input is an interactive terminal.
bool StandardInputIsTerminal();

// Makes standard input carry bytes as they are, standard output left as
// it is: on Windows a stream of text drops the carriage return of each
// carriage return and line feed, and ends at the first Ctrl-Z. For a
// user's texts read from standard input.
void UseBinaryStandardInput();

// Opens the existing `path` for reading its bytes as they are, however
// large it is (on 32-bit Linux a plain fopen refuses a file beyond 2 GiB).
// Returns nullptr with errno set when it cannot.
std::FILE* OpenFileForReading(const std::string& path);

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

// The calling process's id, as the system numbers processes.
long long CurrentProcessId();

// Makes the calling process, a child that `parent` started with
// StartThisProgram, end when `parent` ends, however it ends (killed
// outright too), so that no child outlives the command that started it:
// on Linux the system kills it when its parent dies, and it ends at once
// if its parent is already gone; on Windows the children are born in a job
// that ends with the parent (StartThisProgram), and this does nothing.
void EndWithParent(long long parent);

// A child process running this same program: the caller gives it its
// standard input whole and reads its standard output through pipes; its
// standard error is the caller's.
struct ChildProcess {
  intptr_t process = -1;  // the process's id (POSIX) or handle (Windows)
  intptr_t output = -1;   // the read end of the pipe from its standard output
};

// How a child process ended.
struct ChildEnd {
  // Whether it ended by exiting, with exit code `code`; otherwise the
  // system ended it: `code` is the signal (POSIX).
  bool exited;
  int code;
  // "exit code 1", "signal 11 (Segmentation fault)", "status 0xc0000005".
  std::string description;
};

// Starts this program (the file the calling process runs) again with
// `arguments` after its name, and writes `input` to its standard input,
// which it then closes: the child must read its input before it writes
// much output. On Windows the caller first joins a job of its own that
// ends every process in it when the caller ends, so that each child is
// born in it. Throws std::runtime_error when it cannot.
ChildProcess StartThisProgram(const std::vector<std::string>& arguments, const std::string& input);

// Reads the child's standard output to its end: until the child closes it,
// mostly by ending. Throws std::runtime_error when the pipe cannot be read.
std::string ReadChildOutput(ChildProcess& child);

// Waits for the child to end, releases what the caller held of it, and
// says how it ended.
ChildEnd WaitForChild(ChildProcess& child);

// Ends the calling process as `end` says a child ended: with its exit code,
// or (POSIX) by the same signal, so that whoever started the caller sees
// what they would have seen of the child.
[[noreturn]] void EndAsChildEnded(const ChildEnd& end);
