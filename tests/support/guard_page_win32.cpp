/*
 * Reserves one page more on each side than it commits, so the outer two fault when touched, and
 * runs the time limit on a separate thread.
 */
#include <windows.h>

#include <cstdlib>

#include "tests/support/guard_page.h"

namespace {
std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// Sleeps for the milliseconds it is given, then ends the whole process
// whatever its other threads are doing.
DWORD WINAPI EndProcessLater(void* milliseconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds)));
  ExitProcess(3);
}
}  // namespace

GuardedRegion MapGuardedRegion(std::size_t pages) {
  const std::size_t page = PageSize();
  void* mapping = VirtualAlloc(nullptr, (pages + 2) * page, MEM_RESERVE, PAGE_NOACCESS);
  if (mapping == nullptr) std::abort();
  char* const begin = static_cast<char*>(mapping) + page;
  if (VirtualAlloc(begin, pages * page, MEM_COMMIT, PAGE_READWRITE) == nullptr) std::abort();
  return {begin, begin + pages * page};
}

void EndProcessAfter(unsigned seconds) {
  // The number travels in the pointer value itself, so no storage must outlive this call: 20
  // seconds becomes 20000.
  void* const milliseconds = reinterpret_cast<void*>(uintptr_t{seconds} * 1000);
  HANDLE const thread = CreateThread(nullptr, 0, &EndProcessLater, milliseconds, 0, nullptr);
  if (thread == nullptr) std::abort();
  // Closing the handle leaves the thread running.
  CloseHandle(thread);
}

void UnmapGuardedRegion(GuardedRegion region) {
  // MEM_RELEASE takes the reservation's base, one page before `begin`, and requires size 0.
  VirtualFree(region.begin - PageSize(), 0, MEM_RELEASE);
}
