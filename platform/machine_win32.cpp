#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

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

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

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
