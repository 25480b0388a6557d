// A progress line on standard error, with the time left, while standard
// error is a terminal; nothing at all otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class ProgressLine {
 public:
  // Each line begins with `prefix` ("fork 2 of 6: ").
  explicit ProgressLine(bool shown, std::string prefix = "");
  // Clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Says what is being done now, e.g. "checking results".
  void Phase(std::string phase);
  // `done` of `total` units of the phase's work are done. Redraws at most
  // five times a second.
  void Advance(std::size_t done, std::size_t total);
  // Shows `status` in place of the phase's progress, at most five times a
  // second.
  void Status(const std::string& status);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(const std::string& text);

  bool shown_;
  std::string prefix_;
  std::string phase_;
  Clock::time_point phase_start_;
  Clock::time_point last_draw_;
  std::size_t drawn_width_ = 0;
};
