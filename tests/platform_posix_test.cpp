// The report's POSIX stand-in for the console write, on a pipe that takes
// far less than one write gives it: every byte must arrive, in order; and
// the wait for a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/platform.h"

namespace {

enum class Hindrance {
  NonBlocking,  // the write end is non-blocking: short writes, then EAGAIN
  Signals,      // the write end blocks, and signals without SA_RESTART cut
                // the writes short or interrupt them (EINTR)
};

struct WriteCase {
  const char* name;
  Hindrance hindrance;
};

void PrintTo(const WriteCase& write_case, std::ostream* out) { *out << write_case.name; }

const WriteCase kWriteCases[] = {
    {"NonBlockingPipe", Hindrance::NonBlocking},
    {"InterruptedBySignals", Hindrance::Signals},
};

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Pause(long microseconds) {
  timespec pause{0, microseconds * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// A handler that does nothing: the signal only cuts the write short.
extern "C" void TakeSignal(int) {}

class WriteFileTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteFileTable, WritesEveryByteInOrderThroughASmallSlowPipe) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // The smallest pipe the system allows (one page), drained 1 KiB at a
  // time with a pause after each read: the one write meets a full pipe
  // again and again.
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  if (GetParam().hindrance == Hindrance::NonBlocking) {
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  }
  std::string payload(static_cast<std::size_t>(capacity) * 16, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);

  struct sigaction interrupt {};
  struct sigaction previous {};
  std::atomic<bool> written_all{false};
  std::thread signaller;
  if (GetParam().hindrance == Hindrance::Signals) {
    interrupt.sa_handler = TakeSignal;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no SA_RESTART: a blocked write returns early
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);
    const pthread_t writer = pthread_self();
    signaller = std::thread([&] {
      while (!written_all) {
        pthread_kill(writer, SIGUSR1);
        Pause(500);
      }
    });
  }

  std::string received;
  std::thread reader([&] {
    char chunk[1024];
    for (;;) {
      const ssize_t count = read(ends[0], chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      received.append(chunk, static_cast<std::size_t>(count));
      Pause(2000);
    }
  });

  const double wall_start = Seconds(CLOCK_MONOTONIC);
  const double cpu_start = Seconds(CLOCK_THREAD_CPUTIME_ID);
  uint32_t written = 0;
  const int result =
      WriteFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(ends[1])), payload.data(),
                static_cast<uint32_t>(payload.size()), &written, nullptr);
  const double cpu_seconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  const double wall_seconds = Seconds(CLOCK_MONOTONIC) - wall_start;

  written_all = true;
  if (signaller.joinable()) {
    // Every signal sent has been taken by the time the join returns.
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);

  EXPECT_NE(result, 0);
  EXPECT_EQ(written, payload.size());
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload) << "the bytes arrived changed or out of order";
  if (GetParam().hindrance == Hindrance::NonBlocking && written == payload.size()) {
    // A full non-blocking pipe is waited for, not tried again in a busy
    // loop: the writer sleeps through nearly all of the reader's pauses.
    EXPECT_LT(cpu_seconds, wall_seconds / 4) << "the write took " << wall_seconds << " s, "
                                             << cpu_seconds << " s of it on the processor";
  }
}

INSTANTIATE_TEST_SUITE_P(PlatformPosix, WriteFileTable, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wait that fails (here: for a process that is not this one's child)
// tells nothing of how it ended, and must not read as exit code 0.
TEST(PlatformPosixChildren, RefuseToTellHowAProcessEndedThatCouldNotBeWaitedFor) {
  ChildProcess stranger{1, -1};
  EXPECT_THROW(WaitForChild(stranger), std::runtime_error);
  EXPECT_EQ(stranger.process, -1);
}

}  // namespace
