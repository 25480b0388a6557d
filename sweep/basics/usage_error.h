// The one error every room of the sweep may raise for input it cannot run
// with; the program turns it into exit code 2.
#pragma once

#include <stdexcept>

// Input the sweep cannot run with; what() says what is wrong in one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
