// Where a sweep's results go: standard output, or a file that is replaced
// only by a complete result.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class ResultsDestination {
 public:
  // For a file, creates the temporary file beside it at once, so that a
  // place that cannot be written is known before the sweep starts; throws
  // UsageError if it cannot. An empty path means standard output.
  explicit ResultsDestination(std::string path);
  // Removes the temporary file unless the results were put in place.
  ~ResultsDestination();
  ResultsDestination(const ResultsDestination&) = delete;
  ResultsDestination& operator=(const ResultsDestination&) = delete;

  // Writes `results` whole: to standard output, or to the temporary file,
  // which then takes the file's place. Throws std::runtime_error if the
  // results could not be written whole.
  void Deliver(std::string_view results);

 private:
  std::string path_;
  std::string temporary_path_;
  std::FILE* temporary_ = nullptr;
};
