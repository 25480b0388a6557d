/*
 * Maps two pages more than asked with no access, then opens all but the first and last, which stay
 * as fences.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/guard_page.h"

namespace {
std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
}  // namespace

GuardedRegion MapGuardedRegion(std::size_t pages) {
  const std::size_t page = PageSize();
  void* mapping = mmap(nullptr, (pages + 2) * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) std::abort();
  char* const begin = static_cast<char*>(mapping) + page;
  if (mprotect(begin, pages * page, PROT_READ | PROT_WRITE) != 0) std::abort();
  return {begin, begin + pages * page};
}

void EndProcessAfter(unsigned seconds) {
  // SIGALRM's default action ends the process.
  alarm(seconds);
}

void UnmapGuardedRegion(GuardedRegion region) {
  const std::size_t page = PageSize();
  // The base and full length are rebuilt from the readable span: 3 pages of 4096 bytes give 12288
  // + 8192 = 20480.
  munmap(region.begin - page, static_cast<std::size_t>(region.end - region.begin) + 2 * page);
}
