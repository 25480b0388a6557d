/*
 * Loads an earlier sweep's JSON as floors that another sweep can be judged against. ReadSweepFile
 * checks the outline first, then the context's tick rate, then takes one cell from each aggregate
 * entry named min and passes over the rest. The faults it checks for end in a UsageError that
 * names the path.
 */
#include "sweep/telling/sweep_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sweep/basics/usage_error.h"

namespace {

using Json = nlohmann::json;

// The routine of row 1 under either of its names.
constexpr const char* kSystemFunctionNames[] = {"strlen", "lstrlenA"};

bool IsNumber(const Json& value) { return value.is_number(); }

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
  if (!json.is_object() || !json.contains("context") || !json["context"].is_object() ||
      !json.contains("benchmarks") || !json["benchmarks"].is_array()) {
    throw UsageError(not_a_sweep + "no context and benchmarks");
  }
  const Json& context = json["context"];
  // contains() goes first because [] on a const Json needs the key to be there. Zero is refused as
  // well, since the levels are divided by this figure.
  if (!context.contains("ticks_per_core_cycle") || !IsNumber(context["ticks_per_core_cycle"]) ||
      !(context["ticks_per_core_cycle"].get<double>() > 0)) {
    throw UsageError(not_a_sweep + "its context has no ticks_per_core_cycle");
  }
  const double ticks_per_core_cycle = context["ticks_per_core_cycle"].get<double>();
  SweepFile sweep{path, {}};
  // Each cell's name by the name it pairs by: two cells that pair as one
  // would be judged against one cell of another sweep.
  std::map<std::string, std::string> names;
  for (const Json& entry : json["benchmarks"]) {
    if (!entry.is_object() || entry.value("run_type", "") != "aggregate" ||
        entry.value("aggregate_name", "") != "min") {
      continue;
    }
    if (!entry.contains("run_name") || !entry["run_name"].is_string() ||
        !entry.contains("core_cycles") || !IsNumber(entry["core_cycles"]) ||
        !entry.contains("confirmed") || !entry["confirmed"].is_boolean()) {
      throw UsageError(not_a_sweep + "a minimum without its name, core cycles or confirmation");
    }
    SweepFileCell cell;
    cell.name = entry["run_name"].get<std::string>();
    const std::size_t slash = cell.name.find('/');
    // Without a slash, substr up to npos takes the whole name.
    cell.routine = cell.name.substr(0, slash);
    cell.pairing_name = cell.name;
    // A cell named lstrlenA/64/0 pairs as strlen/64/0, so sweeps that call the system's function
    // by different names can still be compared; `name` keeps what the file said.
    for (const char* name : kSystemFunctionNames) {
      if (cell.routine == name) {
        cell.pairing_name =
            std::string("strlen") + (slash == std::string::npos ? "" : cell.name.substr(slash));
      }
    }
    // emplace leaves an existing entry alone, so `earlier` then points at the cell that came
    // first, and the message can tell a repeated cell from two names that pair.
    const auto [earlier, first] = names.emplace(cell.pairing_name, cell.name);
    if (!first) {
      throw UsageError("'" + path + "' holds " +
                       (earlier->second == cell.name
                            ? "the cell " + cell.name + " twice"
                            : earlier->second + " and " + cell.name + ", which pair as one cell"));
    }
    // Already in core cycles, unlike the levels below.
    cell.floor.floor = entry["core_cycles"].get<double>();
    cell.floor.confirmed = entry["confirmed"].get<bool>();
    // Sweeps from before floors settled say nothing of it.
    cell.floor.settled = entry.value("settled", true);
    if (entry.contains("levels") && entry["levels"].is_array()) {
      for (const Json& level : entry["levels"]) {
        // Levels are stored in ticks: 30 ticks at 1.5 per core cycle become 20 cycles. Elements
        // that are not numbers are left out.
        if (IsNumber(level))
          cell.floor.levels.push_back(level.get<double>() / ticks_per_core_cycle);
      }
    }
    sweep.cells.push_back(std::move(cell));
  }
  // Valid JSON without one minimum would leave nothing to compare.
  if (sweep.cells.empty()) throw UsageError(not_a_sweep + "it holds no cell's minimum");
  return sweep;
}
