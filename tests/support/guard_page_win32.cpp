#include <windows.h>

#include <cstdlib>

#include "tests/support/guard_page.h"

namespace {
std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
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

void UnmapGuardedRegion(GuardedRegion region) {
  VirtualFree(region.begin - PageSize(), 0, MEM_RELEASE);
}
