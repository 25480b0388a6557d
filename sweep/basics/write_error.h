// The error of results that could not be written whole; the program turns
// it into exit code 3, apart from bad input (2) and a failed sweep or a
// slower cell (1).
#pragma once

#include <stdexcept>

// Results that could not be written whole; what() says where and why in
// one line.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
