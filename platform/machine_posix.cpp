#include "platform/machine.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {
// The nice value that stands for a raised priority, as in the report's
// stand-in for HIGH_PRIORITY_CLASS.
constexpr int kRaisedNice = -10;

// As many links as the system itself follows in one path before it gives
// up with ELOOP.
constexpr int kMostLinks = 40;

// The folder part of `path` with its final slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A stream over `descriptor`, or nullptr with errno set and the
// descriptor closed.
std::FILE* StreamOf(int descriptor) {
  std::FILE* const file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return file;
}

PathKind KindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  return PathKind::Device;
}
}  // namespace

std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &set)) processors.push_back(processor);
  }
  return processors;
}

bool PinThreadToProcessor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

void RestartWithFixedLayout(char** argv) {
  const int current = personality(0xffffffff);
  if (current == -1 || (current & ADDR_NO_RANDOMIZE) != 0) return;
  if (personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1) return;
  execv("/proc/self/exe", argv);
  // Not restarted: go on as before.
  personality(static_cast<unsigned long>(current));
}

bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, kRaisedNice) == 0; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

ResolvedPath ResolvePath(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0) return {current, PathKind::Missing, ""};
    if (!S_ISLNK(status.st_mode)) return {current, KindOf(status), ""};
    char target[PATH_MAX];
    const ssize_t size = readlink(current.c_str(), target, sizeof target - 1);
    if (size < 0) return {current, PathKind::Missing, ""};
    target[size] = '\0';
    // A relative link is relative to the folder that holds the link.
    current = target[0] == '/' ? std::string(target) : FolderOf(current) + target;
  }
  return {path, PathKind::Missing, "too many levels of symbolic links"};
}

std::FILE* CreateFileLike(const std::string& path, const std::string& like) {
  struct stat original {};
  const bool replaces = stat(like.c_str(), &original) == 0 && S_ISREG(original.st_mode);
  // A new file's usual mode is 0666 less the umask, which open applies; the
  // mode of a file it replaces is set exactly, after the owner, since a
  // change of owner may clear the set-id bits.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              replaces ? S_IRUSR | S_IWUSR : 0666);
  if (descriptor < 0) return nullptr;
  if (replaces) {
    // Keeping the owner needs privilege, keeping the group only membership;
    // without them the file is the process's own, as any new file would be.
    if (fchown(descriptor, original.st_uid, original.st_gid) != 0) {
      static_cast<void>(fchown(descriptor, static_cast<uid_t>(-1), original.st_gid));
    }
    static_cast<void>(fchmod(descriptor, original.st_mode & 07777));
  }
  return StreamOf(descriptor);
}

std::FILE* OpenDeviceForWriting(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return StreamOf(descriptor);
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string HostName() {
  utsname names{};
  return uname(&names) == 0 ? names.nodename : "";
}

const char* SystemName() { return "Linux"; }
