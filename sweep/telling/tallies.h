// A tally of changes as the results tell it, in compare's results and in a
// sweep's summary against its baseline alike: its row of a table and its
// entry of the JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sweep/judging/verdict.h"

// "strlen64Tavex         2    0.3873       2       0       0       0": the
// name in `name_width` columns, then the cells, the geometric mean of their
// ratios and how many got each verdict; with a newline.
std::string TallyRow(const std::string& name, int name_width, const ChangeTally& tally);

// {"routine": ..., "cells": ..., "geometric_mean_ratio": ..., "faster": ...,
// "slower": ..., "same": ..., "unsure": ...}.
nlohmann::ordered_json TallyEntry(const std::string& routine, const ChangeTally& tally);

// Why no cell of `tally` could be judged, in one line: "no cell could be
// judged: all 8 are unsure (8 too few forks to decide)", or "no cell to
// judge: ..." when there was none.
std::string NoneJudgedLine(const ChangeTally& tally);
