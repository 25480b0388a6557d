// Where a sweep's results go: standard output, a file that is replaced
// only by a complete result, or a device written in place.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class ResultsDestination {
 public:
  // An empty path means standard output. Otherwise the path's symbolic
  // links are followed to their final target. A device or FIFO there is
  // opened at once to be written in place; for a regular file, or nothing
  // yet, a temporary file beside it is made at once (and removed), with the
  // permissions the result will have. So a place that cannot be written is
  // known before the sweep starts: throws UsageError if it cannot be opened
  // or is a folder. Messages call what is written `what`.
  explicit ResultsDestination(std::string path, std::string what = "the results");
  // Removes the temporary file unless the results were put in place.
  ~ResultsDestination();
  ResultsDestination(const ResultsDestination&) = delete;
  ResultsDestination& operator=(const ResultsDestination&) = delete;

  // Writes `results` whole: to standard output or the device, or to a
  // temporary file made anew, which then takes the target's place in one
  // rename. Throws WriteError if the results could not be written whole.
  void Deliver(std::string_view results);

 private:
  std::string path_;            // as given
  std::string what_;
  std::string target_;          // where the links end
  std::string temporary_path_;  // beside the target; empty when written in place
  // The device from the start, the temporary file while it is written;
  // nullptr for standard output.
  std::FILE* file_ = nullptr;
};
