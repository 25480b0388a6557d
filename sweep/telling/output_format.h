// The forms a sweep's results and a comparison of sweeps are told in: a
// readable table, CSV, or JSON.
#pragma once

#include <array>
#include <string_view>

enum class OutputFormat { Table, Csv, Json };

// The names a --format flag takes, for its check. An array of views, not a
// vector of strings: a header's variable that needs constructing is built
// in every file that includes it, and the Windows linker finds their
// copies unlike.
inline constexpr std::array<std::string_view, 3> kOutputFormatNames = {"table", "csv", "json"};

// The format a --format flag names: one of kOutputFormatNames (the caller
// has checked it is one of them).
OutputFormat OutputFormatNamed(std::string_view name);
