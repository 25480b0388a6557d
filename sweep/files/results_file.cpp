#include "sweep/files/results_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/machine.h"
#include "sweep/basics/usage_error.h"
#include "sweep/basics/write_error.h"

namespace {

// A name beside `path` that no other sweep writing there at the same time
// picks.
std::string TemporaryPathBeside(const std::string& path) {
  std::random_device random;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08x.partial", static_cast<unsigned>(random()));
  return path + suffix;
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

ResultsDestination::ResultsDestination(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  if (path_.empty()) return;
  const ResolvedPath resolved = ResolvePath(path_);
  const std::string cannot = "cannot write " + what_ + " to '" + path_ + "': ";
  if (!resolved.error.empty()) throw UsageError(cannot + resolved.error);
  target_ = resolved.path;
  switch (resolved.kind) {
    case PathKind::Folder:
      throw UsageError(cannot + "it is a folder");
    case PathKind::Device:
      file_ = OpenDeviceForWriting(target_);
      break;
    case PathKind::Missing:
    case PathKind::RegularFile:
      // The temporary file is made now, to know that it can be, and made
      // again when the results are there: in between, while the sweep
      // measures, nothing of it is left for a sweep killed outright to
      // leave behind.
      temporary_path_ = TemporaryPathBeside(target_);
      file_ = CreateFileLike(temporary_path_, target_);
      if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(temporary_path_.c_str());
        return;
      }
      break;
  }
  if (file_ == nullptr) throw UsageError(cannot + Reason());
}

ResultsDestination::~ResultsDestination() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
}

void ResultsDestination::Deliver(std::string_view results) {
  if (!temporary_path_.empty()) {
    file_ = CreateFileLike(temporary_path_, target_);
    if (file_ == nullptr) {
      throw WriteError("cannot write " + what_ + " to '" + path_ + "': " + Reason());
    }
  }
  std::FILE* const file = file_ != nullptr ? file_ : stdout;
  const bool written = std::fwrite(results.data(), 1, results.size(), file) == results.size();
  if (file_ == nullptr) {
    if (!written || std::fflush(stdout) != 0) {
      throw WriteError("cannot write " + what_ + " to standard output: " + Reason());
    }
    return;
  }
  file_ = nullptr;
  // A device's write error may show only when its buffer is flushed.
  if (std::fclose(file) != 0 || !written) {
    const std::string reason = Reason();
    if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
    throw WriteError("cannot write " + what_ + " to '" + path_ + "': " + reason);
  }
  if (temporary_path_.empty()) return;
  if (!MoveFileOver(temporary_path_, target_)) {
    const std::string reason = Reason();
    std::remove(temporary_path_.c_str());
    throw WriteError("cannot put " + what_ + " in place as '" + path_ + "': " + reason);
  }
}
