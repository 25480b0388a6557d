#include "sweep/files/sweep_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sweep/basics/usage_error.h"
#include "sweep/judging/verdict.h"

namespace {

using Json = nlohmann::json;

// The routine of row 1 under either of its names.
constexpr const char* kSystemFunctionNames[] = {"strlen", "lstrlenA"};

// Reads one sweep file's JSON; every field it reads is checked for its
// kind before it is read, and a wrong one is a UsageError beginning with
// `not_a_sweep`.
class SweepReader {
 public:
  explicit SweepReader(std::string not_a_sweep) : not_a_sweep_(std::move(not_a_sweep)) {}

  [[noreturn]] void Refuse(const std::string& why) const { throw UsageError(not_a_sweep_ + why); }

  // The text `key` of `entry`, "" when it has none.
  std::string OptionalText(const Json& entry, const char* key) const {
    const auto found = entry.find(key);
    if (found == entry.end()) return "";
    if (!found->is_string()) Refuse(std::string("an entry's ") + key + " is not a text");
    return found->get<std::string>();
  }

  // The field `key` of the minimum `entry` of the cell `name`, which must
  // be there and pass `is_kind`, said as `kind` when it does not.
  const Json& Field(const Json& entry, const std::string& name, const char* key,
                    bool (Json::*is_kind)() const noexcept, const char* kind) const {
    const auto found = entry.find(key);
    if (found == entry.end() || !((*found).*is_kind)()) {
      Refuse("the minimum of " + name + " has no " + key + " " + kind);
    }
    return *found;
  }

 private:
  std::string not_a_sweep_;
};

SweepFile SweepOf(const std::string& path, const Json& json, const SweepReader& reader) {
  if (!json.is_object() || !json.contains("context") || !json["context"].is_object() ||
      !json.contains("benchmarks") || !json["benchmarks"].is_array()) {
    reader.Refuse("no context and benchmarks");
  }
  const Json& context = json["context"];
  if (!context.contains("ticks_per_core_cycle") || !context["ticks_per_core_cycle"].is_number() ||
      !(context["ticks_per_core_cycle"].get<double>() > 0)) {
    reader.Refuse("its context has no ticks_per_core_cycle");
  }
  const double ticks_per_core_cycle = context["ticks_per_core_cycle"].get<double>();
  SweepFile sweep{path, {}};
  if (context.contains("call_probe_ticks")) {
    const Json& probes = context["call_probe_ticks"];
    if (!probes.is_object()) reader.Refuse("its context's call_probe_ticks is not an object");
    for (const auto& [convention, ticks] : probes.items()) {
      if (!ticks.is_number() || !(ticks.get<double>() > 0) || !std::isfinite(ticks.get<double>())) {
        reader.Refuse("its context's call_probe_ticks has no cost of " + convention);
      }
      sweep.machine.call_probe_cycles[convention] = ticks.get<double>() / ticks_per_core_cycle;
    }
  }
  // The processor's signature: all three numbers or none (a sweep from
  // before it was kept).
  const char* const signature_keys[] = {"processor_family", "processor_model",
                                        "processor_stepping"};
  unsigned signature[3] = {};
  std::size_t found = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!context.contains(signature_keys[i])) continue;
    const Json& number = context[signature_keys[i]];
    if (!number.is_number_unsigned() || number.get<uint64_t>() > 0xFFFF) {
      reader.Refuse(std::string("its context's ") + signature_keys[i] + " is not a small count");
    }
    signature[i] = number.get<unsigned>();
    ++found;
  }
  if (found == 3) {
    sweep.machine.processor = ProcessorSignature{signature[0], signature[1], signature[2]};
  } else if (found != 0) {
    reader.Refuse("its context names the processor's family, model and stepping only in part");
  }
  if (context.contains("processor")) {
    if (!context["processor"].is_string()) reader.Refuse("its context's processor is not a text");
    sweep.processor = context["processor"].get<std::string>();
  }
  // Each cell's name by the name it pairs by: two cells that pair as one
  // would be judged against one cell of another sweep.
  std::map<std::string, std::string> names;
  for (const Json& entry : json["benchmarks"]) {
    if (!entry.is_object()) reader.Refuse("an entry of its benchmarks is not an object");
    if (reader.OptionalText(entry, "run_type") != "aggregate" ||
        reader.OptionalText(entry, "aggregate_name") != "min") {
      continue;
    }
    const auto run_name = entry.find("run_name");
    if (run_name == entry.end() || !run_name->is_string()) {
      reader.Refuse("a minimum has no run_name text");
    }
    SweepFileCell cell;
    cell.name = run_name->get<std::string>();
    const std::size_t slash = cell.name.find('/');
    cell.routine = cell.name.substr(0, slash);
    cell.pairing_name = cell.name;
    for (const char* name : kSystemFunctionNames) {
      if (cell.routine == name) {
        cell.pairing_name =
            std::string("strlen") + (slash == std::string::npos ? "" : cell.name.substr(slash));
      }
    }
    const auto [earlier, first] = names.emplace(cell.pairing_name, cell.name);
    if (!first) {
      throw UsageError("'" + path + "' holds " +
                       (earlier->second == cell.name
                            ? "the cell " + cell.name + " twice"
                            : earlier->second + " and " + cell.name + ", which pair as one cell"));
    }
    cell.floor.floor =
        reader.Field(entry, cell.name, "core_cycles", &Json::is_number, "number").get<double>();
    cell.floor.confirmed =
        reader.Field(entry, cell.name, "confirmed", &Json::is_boolean, "true or false").get<bool>();
    // Sweeps from before floors settled say nothing of it, nor of levels.
    cell.floor.settled =
        !entry.contains("settled") ||
        reader.Field(entry, cell.name, "settled", &Json::is_boolean, "true or false").get<bool>();
    if (entry.contains("levels")) {
      const Json& levels =
          reader.Field(entry, cell.name, "levels", &Json::is_array, "list of numbers");
      for (const Json& level : levels) {
        if (!level.is_number()) {
          reader.Refuse("the minimum of " + cell.name + " has no levels list of numbers");
        }
        cell.floor.levels.push_back(level.get<double>() / ticks_per_core_cycle);
      }
    }
    // Sweeps of one process, and those from before forks, have one floor.
    if (entry.contains("fork_floors")) {
      const Json& floors =
          reader.Field(entry, cell.name, "fork_floors", &Json::is_array, "list of numbers");
      // Two sweeps' forks are ranked together: no more than a sweep runs.
      if (floors.size() > kMostForks) {
        reader.Refuse("the minimum of " + cell.name + " has more fork_floors than " +
                      std::to_string(kMostForks));
      }
      for (const Json& floor : floors) {
        if (!floor.is_number() || !std::isfinite(floor.get<double>())) {
          reader.Refuse("the minimum of " + cell.name + " has no fork_floors list of numbers");
        }
        cell.floor.fork_floors.push_back(floor.get<double>() / ticks_per_core_cycle);
      }
    }
    // Sweeps from before placements, and the system's function, have none.
    if (entry.contains("placement_spread") && !entry["placement_spread"].is_null()) {
      const Json& spread =
          reader.Field(entry, cell.name, "placement_spread", &Json::is_number, "number or null");
      if (!std::isfinite(spread.get<double>()) || spread.get<double>() < 0) {
        reader.Refuse("the minimum of " + cell.name +
                      " has a placement_spread that is not a "
                      "finite number of 0 or more");
      }
      cell.placement_spread = spread.get<double>();
    }
    sweep.cells.push_back(std::move(cell));
  }
  if (sweep.cells.empty()) reader.Refuse("it holds no cell's minimum");
  return sweep;
}

}  // namespace

SweepFile ReadSweepFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw UsageError("cannot read '" + path + "': " + std::strerror(errno));
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string not_a_sweep = "'" + path + "' is not a sweep's JSON: ";
  Json json;
  try {
    json = Json::parse(text.str());
  } catch (const Json::exception&) {
    throw UsageError(not_a_sweep + "it is not complete JSON");
  }
  const SweepReader reader(not_a_sweep);
  try {
    return SweepOf(path, json, reader);
  } catch (const Json::exception& error) {
    // Every field is checked before it is read; should one slip through,
    // it is still a file that is not a sweep's, never a failed comparison.
    throw UsageError(not_a_sweep + error.what());
  }
}
