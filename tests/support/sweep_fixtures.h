// What the sweep's tests share: scratch files, the catalogue's routines by
// index, stand-in routines, and the default grid's lengths written out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/measured/routine_table.h"
#include "sweep/measuring/walk_timer.h"

namespace sweep_fixtures {

// Every length to 64, four steps per doubling to 4096, and the report's 191.
inline const std::vector<std::size_t> kDefaultLengths = [] {
  std::vector<std::size_t> lengths(65);
  std::iota(lengths.begin(), lengths.end(), std::size_t{0});
  for (const std::size_t length :
       {80u,  96u,  112u, 128u,  160u,  191u,  192u,  224u,  256u,  320u,  384u,  448u, 512u,
        640u, 768u, 896u, 1024u, 1280u, 1536u, 1792u, 2048u, 2560u, 3072u, 3584u, 4096u}) {
    lengths.push_back(length);
  }
  return lengths;
}();

// A file name in the temporary folder that no other test run, in this
// build tree or another, picks at the same time.
inline std::string ScratchPath(const std::string& stem) {
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return ::testing::TempDir() + stem + suffix;
}

// Every routine of the catalogue, by index.
inline std::vector<std::size_t> AllRoutines() {
  std::vector<std::size_t> all(SweepRoutines().size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

// A file of `text` in the temporary folder, removed again at the end of
// the test.
class ScratchFile {
 public:
  ScratchFile(const std::string& stem, const std::string& text) : path_(ScratchPath(stem)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A mix file of `lines`.
class MixFile : public ScratchFile {
 public:
  explicit MixFile(const std::string& lines) : ScratchFile("mix.txt", lines) {}
};

inline uint32_t NoLength(const char*) { return 0; }
inline RunTicks NoTicks(Walk&, uint32_t, bool, Runs) { return {0, 0}; }

// A routine of the given name and start alignment, with `length` and
// `run_ticks` standing in for its calls.
inline SweepRoutine FakeRoutine(std::string_view name, std::size_t start_alignment,
                                uint32_t (*length)(const char*) = &NoLength,
                                RunTicks (*walk_ticks)(Walk&, uint32_t, bool, Runs) = &NoTicks) {
  return {
      {name, CallConvention::Stdcall, start_alignment, 0, kReadsExact, false}, length, walk_ticks};
}

inline uint32_t Strlen(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// A routine that miscounts one text: length 5 at offset 3.
inline uint32_t OffByOneAtLengthFiveOffsetThree(const char* text) {
  const auto length = static_cast<uint32_t>(std::strlen(text));
  const bool trap = length == 5 && reinterpret_cast<std::uintptr_t>(text) % 16 == 3;
  return trap ? length + 1 : length;
}

}  // namespace sweep_fixtures
