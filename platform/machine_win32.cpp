#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/machine.h"

namespace {

// Whether the last part of `path` is one of the names Windows keeps for
// its devices in every folder (NUL, CON, AUX, PRN, COM1-9, LPT1-9), with or
// without an extension, or the path is in the device namespace (\\.\).
bool IsDeviceName(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0) return true;
  const std::size_t folder_end = path.find_last_of("\\/:");
  std::string name = path.substr(folder_end == std::string::npos ? 0 : folder_end + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name == "NUL" || name == "CON" || name == "AUX" || name == "PRN") return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

// `argument` quoted for a command line as the C runtime splits it again:
// in double quotes when it holds a space, a tab or a quote, a backslash
// doubled where it precedes a quote, and a quote escaped.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted(1, '"');
  std::size_t backslashes = 0;
  const auto add_backslashes = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) quoted.push_back('\\');
  };
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    add_backslashes(c == '"' ? 2 * backslashes + 1 : backslashes);
    backslashes = 0;
    quoted.push_back(c);
  }
  add_backslashes(2 * backslashes);
  quoted.push_back('"');
  return quoted;
}

std::string LastError() { return "error " + std::to_string(GetLastError()); }

}  // namespace

std::vector<int> AllowedProcessors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  std::vector<int> processors;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return processors;
  // An affinity mask has one bit per processor of the thread's group.
  for (int processor = 0; processor < static_cast<int>(8 * sizeof(DWORD_PTR)); ++processor) {
    if ((process_mask >> processor) & 1) processors.push_back(processor);
  }
  return processors;
}

bool PinThreadToProcessor(int processor) {
  if (processor < 0 || processor >= static_cast<int>(8 * sizeof(DWORD_PTR))) return false;
  const DWORD_PTR mask = DWORD_PTR{1} << processor;
  return SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}

// The program is linked without the flag that lets Windows move it, and
// its stack and heap are not its to fix: nothing to do.
void RestartWithFixedLayout(char** /*argv*/) {}

bool RaiseProcessPriority() {
  return SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS) != 0;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void UseBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

// The C runtime reads on past 4 GiB as long as nothing asks where it is.
std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

ResolvedPath ResolvePath(const std::string& path) {
  if (IsDeviceName(path)) return {path, PathKind::Device, ""};
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {path, PathKind::Missing, ""};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {path, PathKind::Folder, ""};
  return {path, PathKind::RegularFile, ""};
}

std::FILE* CreateFileLike(const std::string& path, const std::string& /*like*/) {
  // Windows keeps a file's permissions in its access list, which a new file
  // inherits from its folder; `like` is not consulted.
  const int descriptor =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* const file = _fdopen(descriptor, "wb");
  if (file == nullptr) _close(descriptor);
  return file;
}

std::FILE* OpenDeviceForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

bool MoveFileOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

const char* SystemName() { return "Windows"; }

long long CurrentProcessId() { return GetCurrentProcessId(); }

void EndWithParent(long long /*parent*/) {}

namespace {

// Puts this process in a job of its own that ends every process in it when
// its last handle closes, which the system does when this process ends,
// however it ends. Its children are then born in the job: none can be
// left behind, not even one started a moment before this process died.
// Done once, before the first child; false if it cannot be.
bool InJobThatEndsWithUs() {
  static const bool joined = [] {
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
      CloseHandle(job);
      return false;
    }
    // The handle stays open for as long as this process lives.
    return true;
  }();
  return joined;
}

}  // namespace

ChildProcess StartThisProgram(const std::vector<std::string>& arguments, const std::string& input) {
  char program[MAX_PATH];
  const DWORD size = GetModuleFileNameA(nullptr, program, sizeof program);
  if (size == 0 || size == sizeof program) {
    throw std::runtime_error("cannot find the program's own file: " + LastError());
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0) ||
      !SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) ||
      !CreatePipe(&input_read, &input_write, &inherited, 0) ||
      !SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0)) {
    throw std::runtime_error("cannot make a pipe: " + LastError());
  }
  std::string command_line = Quoted(program);
  for (const std::string& argument : arguments) {
    command_line.push_back(' ');
    command_line += Quoted(argument);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (!InJobThatEndsWithUs()) {
    CloseHandle(write_end);
    CloseHandle(input_read);
    CloseHandle(read_end);
    CloseHandle(input_write);
    throw std::runtime_error("cannot start the program again in a job that ends with it: " +
                             LastError());
  }
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessA(program, command_line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &started);
  const std::string error = LastError();
  CloseHandle(write_end);
  CloseHandle(input_read);
  if (!created) {
    CloseHandle(read_end);
    CloseHandle(input_write);
    throw std::runtime_error("cannot start the program again: " + error);
  }
  CloseHandle(started.hThread);
  // A child that ends before it has read everything closes the pipe: the
  // rest is lost.
  std::size_t written = 0;
  while (written < input.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 1 << 16));
    if (!WriteFile(input_write, input.data() + written, chunk, &wrote, nullptr) || wrote == 0) {
      break;
    }
    written += wrote;
  }
  CloseHandle(input_write);
  return {reinterpret_cast<intptr_t>(started.hProcess), reinterpret_cast<intptr_t>(read_end)};
}

std::string ReadChildOutput(ChildProcess& child) {
  std::string output;
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(child.output), buffer, sizeof buffer, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // the child closed it
      throw std::runtime_error("cannot read a child's output: " + LastError());
    }
    if (got == 0) break;
    output.append(buffer, got);
  }
  return output;
}

ChildEnd WaitForChild(ChildProcess& child) {
  if (child.output != -1) CloseHandle(reinterpret_cast<HANDLE>(child.output));
  child.output = -1;
  const HANDLE process = reinterpret_cast<HANDLE>(child.process);
  DWORD code = 0;
  // A wait that failed says nothing of how the child ended: not "exit
  // code 0". The child is ended rather than left running.
  const bool ended =
      WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  const DWORD error = ended ? 0 : GetLastError();
  if (!ended) TerminateProcess(process, 1);
  CloseHandle(process);
  child.process = -1;
  if (!ended) {
    throw std::runtime_error("cannot wait for a child: error " + std::to_string(error));
  }
  // A crash ends a process with an exception's status (0xC0000005 and the
  // like), which no program returns.
  if (code >= 0xC0000000u) {
    char status[32];
    std::snprintf(status, sizeof status, "status 0x%08lx", static_cast<unsigned long>(code));
    return {true, static_cast<int>(code), status};
  }
  return {true, static_cast<int>(code), "exit code " + std::to_string(code)};
}

void EndAsChildEnded(const ChildEnd& end) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(end.code));
}
