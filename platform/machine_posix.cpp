#include "platform/machine.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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

void UseBinaryStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void UseBinaryStandardInput() {}

std::FILE* OpenFileForReading(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_LARGEFILE);
  if (descriptor < 0) return nullptr;
  std::FILE* const file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return file;
}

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

long long CurrentProcessId() { return getpid(); }

void EndWithParent(long long parent) {
  // The signal comes when the parent dies from now on; a parent that died
  // before has left the child to another, and the child ends at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(parent)) std::_Exit(128 + SIGKILL);
}

ChildProcess StartThisProgram(const std::vector<std::string>& arguments, const std::string& input) {
  int pipe_ends[2];
  int input_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  if (pipe2(input_ends, O_CLOEXEC) != 0) {
    const int error = errno;
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, input_ends[0], STDIN_FILENO);
  std::vector<char*> argv;
  static char program_name[] = "strlen_sweep";
  argv.push_back(program_name);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  // The child inherits the caller's personality, address randomisation off
  // among it.
  const int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  close(input_ends[0]);
  if (failed != 0) {
    close(pipe_ends[0]);
    close(input_ends[1]);
    throw std::runtime_error(std::string("cannot start the program again: ") +
                             std::strerror(failed));
  }
  // A child that ends before it has read everything closes the pipe: the
  // rest is lost, not a signal to the caller.
  const sighandler_t was = ::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t wrote = write(input_ends[1], input.data() + written, input.size() - written);
    if (wrote > 0) {
      written += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno != EINTR) {
      break;
    }
  }
  ::signal(SIGPIPE, was);
  close(input_ends[1]);
  return {child, pipe_ends[0]};
}

std::string ReadChildOutput(ChildProcess& child) {
  std::string output;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(static_cast<int>(child.output), buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      throw std::runtime_error(std::string("cannot read a child's output: ") +
                               std::strerror(errno));
    }
  }
  return output;
}

ChildEnd WaitForChild(ChildProcess& child) {
  if (child.output >= 0) close(static_cast<int>(child.output));
  child.output = -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(child.process), &status, 0) < 0) {
    // A wait that failed says nothing of how the child ended: not "exit
    // code 0".
    if (errno != EINTR) {
      child.process = -1;
      throw std::runtime_error(std::string("cannot wait for a child: ") + std::strerror(errno));
    }
  }
  child.process = -1;
  if (WIFEXITED(status)) {
    return {true, WEXITSTATUS(status), "exit code " + std::to_string(WEXITSTATUS(status))};
  }
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  return {false, signal, "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")"};
}

void EndAsChildEnded(const ChildEnd& end) {
  std::fflush(nullptr);
  if (end.exited) std::_Exit(end.code);
  ::signal(end.code, SIG_DFL);
  raise(end.code);
  std::_Exit(128 + end.code);
}
