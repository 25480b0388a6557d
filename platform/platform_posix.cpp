// POSIX stand-ins for the Windows operations of platform.h.
#include "platform.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>

namespace {

// Nice values that stand for the two priority classes. Lowering the nice
// value needs privilege; without it the call fails and, like every
// platform result here, the failure is ignored.
constexpr int kHighPriorityNice = -10;
constexpr int kNormalPriorityNice = 0;

// The only pseudo-handle GetCurrentProcess hands out, as on Windows.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(-1);

}  // namespace

extern "C" {

PLATFORM_API HANDLE GetStdHandle(uint32_t which) {
  // Handles are file descriptors; only standard output is ever asked for.
  if (which == STD_OUTPUT_HANDLE) return reinterpret_cast<HANDLE>(STDOUT_FILENO);
  return reinterpret_cast<HANDLE>(-1);
}

PLATFORM_API int WriteFile(HANDLE file, const void* bytes, uint32_t count, uint32_t* written,
                           void* /*overlapped*/) {
  // A write to a pipe whose reader has gone fails, as on Windows, instead
  // of ending the process with SIGPIPE; the run goes on to exit code 0.
  static const bool broken_pipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  static_cast<void>(broken_pipe_ignored);
  // Everything is written, as one WriteFile is on Windows: a short write
  // goes on with the rest, one interrupted by a signal (EINTR) is tried
  // again, and on a descriptor that is full and non-blocking (EAGAIN) the
  // write waits in poll(2) until it takes bytes again. Any other failure
  // ends it; the count tells the bytes written before it.
  const int descriptor = static_cast<int>(reinterpret_cast<intptr_t>(file));
  const char* const text = static_cast<const char*>(bytes);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t result = write(descriptor, text + done, count - done);
    if (result > 0) {
      done += static_cast<uint32_t>(result);
    } else if (result < 0 && errno == EINTR) {
      continue;
    } else if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{descriptor, POLLOUT, 0};
      if (poll(&writable, 1, -1) < 0 && errno != EINTR) break;
    } else {
      break;
    }
  }
  *written = done;
  return done == count ? 1 : 0;
}

PLATFORM_API HANDLE GetCurrentProcess() { return kCurrentProcess; }

PLATFORM_API int SetPriorityClass(HANDLE process, uint32_t priority_class) {
  if (process != kCurrentProcess) return 0;
  const int nice_value =
      priority_class == HIGH_PRIORITY_CLASS ? kHighPriorityNice : kNormalPriorityNice;
  return setpriority(PRIO_PROCESS, 0, nice_value) == 0 ? 1 : 0;
}

PLATFORM_API void Sleep(uint32_t milliseconds) {
  // A signal cuts nanosleep short; go on sleeping for what is left.
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

[[noreturn]] PLATFORM_API void ExitProcess(uint32_t exit_code) {
  // Output is never buffered, so nothing is left to flush.
  _exit(static_cast<int>(exit_code));
}

char* _ultoa(unsigned long value, char* buffer, int radix) {
  // 20 bytes hold any 64-bit value's decimal digits; the caller's buffer is
  // at least that large.
  const std::to_chars_result result = std::to_chars(buffer, buffer + 20, value, radix);
  *result.ptr = '\0';
  return buffer;
}

}  // extern "C"
