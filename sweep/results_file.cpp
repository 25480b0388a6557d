/*
 * Opens a temporary file beside the target, writes the results into it and moves it over the
 * target once it is closed without error. An open temporary_ marks a file still to be delivered,
 * and a null one selects standard output, so a file destination takes a single Deliver.
 */
#include "sweep/results_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/machine.h"
#include "sweep/command_line.h"

namespace {

// A name beside `path` that no other sweep writing there at the same time
// picks.
std::string TemporaryPathBeside(const std::string& path) {
  std::random_device random;
  char suffix[24];
  // A dot, 8 hex digits and ".partial" make 17 characters, 18 with the terminator, within the 24.
  std::snprintf(suffix, sizeof suffix, ".%08x.partial", static_cast<unsigned>(random()));
  return path + suffix;
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

ResultsDestination::ResultsDestination(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::error_code error;
  if (std::filesystem::is_directory(path_, error)) {
    throw UsageError("cannot write the results to '" + path_ + "': it is a directory");
  }
  temporary_path_ = TemporaryPathBeside(path_);
  temporary_ = std::fopen(temporary_path_.c_str(), "wb");
  if (temporary_ == nullptr) {
    throw UsageError("cannot write the results to '" + path_ + "': " + Reason());
  }
}

ResultsDestination::~ResultsDestination() {
  if (temporary_ != nullptr) {
    std::fclose(temporary_);
    std::remove(temporary_path_.c_str());
  }
}

void ResultsDestination::Deliver(std::string_view results) {
  std::FILE* const file = temporary_ != nullptr ? temporary_ : stdout;
  const bool written = std::fwrite(results.data(), 1, results.size(), file) == results.size();
  if (temporary_ == nullptr) {
    if (!written || std::fflush(stdout) != 0) {
      throw std::runtime_error("cannot write the results to standard output: " + Reason());
    }
    return;
  }
  // From here the destructor no longer closes or removes the file, so each failure below removes
  // it itself. fclose comes first in the condition so that it runs even after a short write.
  temporary_ = nullptr;
  if (std::fclose(file) != 0 || !written) {
    // Taken before std::remove, which may change errno.
    const std::string reason = Reason();
    std::remove(temporary_path_.c_str());
    throw std::runtime_error("cannot write the results to '" + temporary_path_ + "': " + reason);
  }
  if (!MoveFileOver(temporary_path_, path_)) {
    std::remove(temporary_path_.c_str());
    throw std::runtime_error("cannot put the results in place as '" + path_ + "'");
  }
}
