// A number as the sweep's help and messages write it.
#pragma once

#include <cstdio>
#include <string>

// "25", "2.5", "1e+09": at most six significant digits, no trailing zeros.
inline std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
