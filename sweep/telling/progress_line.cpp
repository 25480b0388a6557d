/*
 * Rewrites a single line on standard error in place: each draw goes back to the line's start with
 * \r, writes the prefix and the text, and blanks the rest of a longer line. Phase comes first,
 * since it sets the start time from which Advance works out the time left. Advance and Status
 * share last_draw_ with it and drop calls that come too soon after.
 */
#include "sweep/telling/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}  // namespace

ProgressLine::ProgressLine(bool shown, std::string prefix)
    : shown_(shown), prefix_(std::move(prefix)) {}

ProgressLine::~ProgressLine() {
  if (drawn_width_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
  std::fflush(stderr);
}

void ProgressLine::Phase(std::string phase) {
  phase_ = std::move(phase);
  phase_start_ = Clock::now();
  last_draw_ = phase_start_;
  if (shown_) Draw(phase_ + "...");
}

void ProgressLine::Advance(std::size_t done, std::size_t total) {
  if (!shown_ || done == 0 || total == 0) return;
  const Clock::time_point now = Clock::now();
  // The call with `done` equal to `total` passes whatever the interval, so the final 100 % is
  // shown.
  if (now - last_draw_ < kRedrawInterval && done < total) return;
  last_draw_ = now;
  const double elapsed = std::chrono::duration<double>(now - phase_start_).count();
  // Takes the rest to go at the average pace so far: 25 of 100 units in 10 s leave 30 s.
  const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
  char text[160];
  std::snprintf(text, sizeof text, "%s: %3.0f %%, about %.0f s left", phase_.c_str(),
                100.0 * static_cast<double>(done) / static_cast<double>(total), left);
  Draw(text);
}

void ProgressLine::Status(const std::string& status) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  Draw(status);
}

void ProgressLine::Draw(const std::string& text) {
  // Pad with spaces over what a longer line before left on the screen.
  const std::string line = prefix_ + text;
  const int padding = drawn_width_ > line.size() ? static_cast<int>(drawn_width_ - line.size()) : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), padding, "");
  std::fflush(stderr);
  // Never shrinks, so the destructor blanks the widest line drawn.
  drawn_width_ = std::max(drawn_width_, line.size());
}
