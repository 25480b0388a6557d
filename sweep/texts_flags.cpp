/*
 * Checks the named files of texts against each other, then the files to save mixes to against the
 * texts, the results' file and each other. The first conflict found ends the check with a
 * UsageError, and nothing is opened for writing here.
 */
#include "sweep/texts_flags.h"

#include <filesystem>

#include "sweep/basics/usage_error.h"

namespace {

// Whether two paths name one file: the same existing file, or the same
// place once made absolute.
bool SameFile(const std::string& first, const std::string& second) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Asks the file system, so two spellings or links that lead to one existing file are found
  // equal. The error goes into `error` and not into an exception, since a file to be saved need
  // not exist yet.
  if (fs::equivalent(first, second, error)) return true;
  // Each call sets `error` anew, so a failure above does not count here. If a path cannot be
  // resolved, the two are compared as they were typed.
  const fs::path one = fs::weakly_canonical(first, error);
  if (error) return first == second;
  const fs::path other = fs::weakly_canonical(second, error);
  return error ? first == second : one == other;
}

// The files --save-mix writes: one for each file of texts, none of them an
// input, the results' file or another's.
void CheckSavedMixes(const std::vector<TextsFlag>& sources, const std::vector<std::string>& saves,
                     const std::string& output_path) {
  if (saves.empty()) return;
  if (saves.size() != sources.size()) {
    throw UsageError(std::to_string(saves.size()) + " --save-mix for " +
                     std::to_string(sources.size()) +
                     " files of texts: give one for each --texts and --texts0, in their order");
  }
  for (std::size_t i = 0; i < saves.size(); ++i) {
    if (saves[i].empty()) throw UsageError("--save-mix needs a file name");
    for (const TextsFlag& source : sources) {
      // Standard input is no file that a saved mix could replace, so "-" is not compared.
      if (source.path != "-" && SameFile(saves[i], source.path)) {
        throw UsageError("--save-mix '" + saves[i] + "' would replace the texts of " +
                         source.flag + " '" + source.path + "'");
      }
    }
    if (!output_path.empty() && SameFile(saves[i], output_path)) {
      throw UsageError("--save-mix '" + saves[i] + "' is where --output writes the results");
    }
    // Looking only at earlier names compares each pair once: the third name is held against the
    // first and second.
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFile(saves[i], saves[j])) {
        throw UsageError("--save-mix '" + saves[i] + "' is given twice");
      }
    }
  }
}

}  // namespace

void CheckTextsFlags(const std::vector<TextsFlag>& sources,
                     const std::vector<std::string>& save_mixes, const std::string& output_path) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // This comes before the comparison of names because two "-" would also share a mix name, and
      // the user would then be told of the name and not of the input that can be read once.
      if (sources[i].path == "-" && sources[j].path == "-") {
        throw UsageError(std::string(sources[i].flag) +
                         " -: standard input is read once: give it to one --texts or --texts0");
      }
      // The same path given twice is refused here too, even when one is --texts and the other
      // --texts0.
      if (TextsMixName(sources[i].path) == TextsMixName(sources[j].path)) {
        throw UsageError(std::string(sources[i].flag) + " '" + sources[i].path +
                         "': a second mix named '" + TextsMixName(sources[i].path) +
                         "', whose cells could not be told apart from the first's");
      }
    }
  }
  CheckSavedMixes(sources, save_mixes, output_path);
}
