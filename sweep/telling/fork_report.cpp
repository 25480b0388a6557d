/*
 * Writes a fork's measurement, or its failure, as lines of text and reads them back, and does the
 * same for the cells' sizes. On reading, Lines cuts the text at newlines and hands each line to a
 * Words, which takes it apart from left to right; whatever does not fit throws a
 * std::runtime_error, mostly naming the line. The fields are known by their order alone, so a
 * writer and its reader must change together. Both classes hold views, so the text must outlive
 * them.
 */
#include "sweep/telling/fork_report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "sweep/judging/rules.h"
#include "sweep/measuring/cell_records.h"
#include "sweep/telling/figures.h"

namespace {

// The reader compares the whole line, so a new number here makes it refuse reports written under
// the old one.
constexpr std::string_view kHeading = "strlen_sweep fork report 1";

// The words of a report's line, read one after another.
class Words {
 public:
  Words(std::string_view line, std::size_t number) : line_(line), number_(number) {}

  // Takes the next word off the line, skipping spaces before it. The view points into the report's
  // text and not into this object, so it stays valid as reading goes on. A missing word throws, so
  // callers never see an empty one.
  std::string_view Word() {
    while (!line_.empty() && line_.front() == ' ') line_.remove_prefix(1);
    // On the line's last word find gives npos, which the minimum turns into the rest of the line.
    const std::size_t end = std::min(line_.find(' '), line_.size());
    const std::string_view word = line_.substr(0, end);
    line_.remove_prefix(end);
    if (word.empty()) Fail("it ends early");
    return word;
  }
  void Expect(std::string_view keyword) {
    if (Word() == keyword) return;
    std::string expected(1, '\'');
    expected += keyword;
    expected += "' expected";
    Fail(expected);
  }
  double Number() {
    // strtod needs a terminating zero, which a view into the middle of the report does not have,
    // hence the copy.
    const std::string word(Word());
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so a value left from earlier would
    // condemn a good number.
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    // A fork writes finite figures only: "nan" and "inf" are a report
    // gone wrong.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) {
      Fail("'" + word + "' is not a number");
    }
    return value;
  }
  int64_t Whole() {
    const std::string word(Word());
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be used up: "12.5" stops at the point and is refused, not read as 12.
    if (*end != '\0' || errno == ERANGE) Fail("'" + word + "' is not a whole number");
    return value;
  }
  bool Flag() {
    const int64_t value = Whole();
    if (value != 0 && value != 1) Fail("a flag is 0 or 1");
    return value == 1;
  }
  // What is left of the line, inner spaces included, without taking it: this is how headings and
  // failure messages of several words are read.
  std::string_view Rest() {
    while (!line_.empty() && line_.front() == ' ') line_.remove_prefix(1);
    return line_;
  }
  void End() {
    if (!Rest().empty()) Fail("more than expected");
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("line " + std::to_string(number_) + ": " + what);
  }

 private:
  std::string_view line_;
  std::size_t number_;
};

// The report's lines, one after another.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Each line must end in a newline, the last one too, so a report cut off in mid-line is told
  // apart from a complete one: a final "end" without its newline is refused.
  Words Next() {
    if (text_.empty()) {
      throw std::runtime_error("it is cut short after line " + std::to_string(number_));
    }
    const std::size_t end = text_.find('\n');
    if (end == std::string_view::npos) {
      throw std::runtime_error("it is cut short in line " + std::to_string(number_ + 1));
    }
    const std::string_view line = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return Words(line, ++number_);
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
  std::size_t number_ = 0;
};

// The end of a report: "end", and nothing after it.
void ExpectEnd(Lines& lines) {
  Words end = lines.Next();
  end.Expect("end");
  end.End();
  if (!lines.AtEnd()) throw std::runtime_error("it goes on after its end");
}

// "cells N": as many as the sweep has.
void ExpectCells(Lines& lines, std::size_t cells) {
  Words count = lines.Next();
  count.Expect("cells");
  if (count.Whole() != static_cast<int64_t>(cells)) {
    count.Fail("not the " + std::to_string(cells) + " cells of the sweep");
  }
  count.End();
}

// A cell's calls per measurement: at least one.
uint32_t Calls(Words& line) {
  const int64_t calls = line.Whole();
  // Checked while still 64 bits wide, since the cast below would silently wrap a larger number.
  if (calls < 1 || calls > UINT32_MAX) line.Fail("a cell's calls are out of range");
  return static_cast<uint32_t>(calls);
}

// Differs from the report's heading, so neither reader accepts the other's text.
constexpr std::string_view kSizesHeading = "strlen_sweep cell sizes 1";

}  // namespace

std::string WriteForkReport(const ForkReport& report) {
  const Measurement& measurement = report.measurement;
  const Calibration& calibration = measurement.calibration;
  // Doubles as %.17g: read back to the same bits.
  std::string text(kHeading);
  text += Printed("\nconditions %d %d\n", report.conditions.pinned_processor,
                  report.conditions.priority_raised ? 1 : 0);
  text += Printed("calibration %.17g %d %.17g %d\n", calibration.ticks_per_core_cycle,
                  calibration.confirmed ? 1 : 0, calibration.ticks_per_ns,
                  calibration.clock_moved ? 1 : 0);
  text += Printed("passes %lld %.17g %d\n", static_cast<long long>(measurement.passes),
                  measurement.seconds, measurement.ended_settled ? 1 : 0);
  text += Printed("probes %.17g %.17g %.17g %llu\n", measurement.call_probe_ticks[0],
                  measurement.call_probe_ticks[1], measurement.call_probe_ticks[2],
                  static_cast<unsigned long long>(measurement.impossible));
  text += Printed("cells %zu\n", measurement.cells.size());
  for (std::size_t i = 0; i < measurement.cells.size(); ++i) {
    const CellFigures& cell = measurement.cells[i];
    // A cell without a recorded size is written with a framing of 0, which keeps the number of
    // fields on the line the same.
    const int64_t framing = i < measurement.sizes.size() ? measurement.sizes[i].framing : 0;
    // The number of repetitions comes before them, so the reader knows how many triples of ticks,
    // counts and pass follow. "cell 64 12 3 0 1 1 2 101.5 1 0 99.25 0 2" is 64 calls, framing 12,
    // 3 measurements, none impossible, confirmed, settled, and 2 repetitions.
    text +=
        Printed("cell %u %lld %llu %llu %d %d %zu", static_cast<unsigned>(cell.calls),
                static_cast<long long>(framing), static_cast<unsigned long long>(cell.measurements),
                static_cast<unsigned long long>(cell.impossible), cell.confirmed ? 1 : 0,
                cell.settled ? 1 : 0, cell.repetitions.size());
    for (const Repetition& repetition : cell.repetitions) {
      text += Printed(" %.17g %d %lld", repetition.ticks, repetition.counts ? 1 : 0,
                      static_cast<long long>(repetition.pass));
    }
    text.push_back('\n');
  }
  text += "end\n";
  return text;
}

std::string WriteForkFailure(int exit_code, std::string_view message) {
  std::string line(message);
  // The message has to fit on one line, because the reader takes it as the rest of the "failed"
  // line: exit code 3 with "a\nb" becomes "failed 3 a b".
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string text(kHeading);
  text += Printed("\nfailed %d ", exit_code);
  text += line;
  text.push_back('\n');
  return text;
}

// `cells` is the caller's own count, which the report has to match. A broken report throws, so no
// half-read one is returned; a reported failure is an ordinary result with `failed` set.
ReadFork ReadForkReport(std::string_view text, std::size_t cells) {
  Lines lines(text);
  ReadFork fork;
  {
    Words heading = lines.Next();
    if (heading.Rest() != kHeading) heading.Fail("not a fork's report");
  }
  Words first = lines.Next();
  const std::string_view kind = first.Word();
  if (kind == "failed") {
    fork.failed = true;
    fork.exit_code = static_cast<int>(first.Whole());
    fork.message = std::string(first.Rest());
    // A failure has no figures and no "end" line, so reading stops here and `report` is left as it
    // was constructed.
    return fork;
  }
  if (kind != "conditions") first.Fail("'conditions' or 'failed' expected");
  fork.report.conditions.pinned_processor = static_cast<int>(first.Whole());
  fork.report.conditions.priority_raised = first.Flag();
  first.End();
  Measurement& measurement = fork.report.measurement;
  Words calibration = lines.Next();
  calibration.Expect("calibration");
  measurement.calibration.ticks_per_core_cycle = calibration.Number();
  measurement.calibration.confirmed = calibration.Flag();
  measurement.calibration.ticks_per_ns = calibration.Number();
  measurement.calibration.clock_moved = calibration.Flag();
  calibration.End();
  // Costs are divided by these two figures to give cycles and nanoseconds, so zero or less is
  // refused here.
  if (!(measurement.calibration.ticks_per_core_cycle > 0) ||
      !(measurement.calibration.ticks_per_ns > 0)) {
    calibration.Fail("a calibration of no ticks");
  }
  Words passes = lines.Next();
  passes.Expect("passes");
  measurement.passes = passes.Whole();
  measurement.seconds = passes.Number();
  measurement.ended_settled = passes.Flag();
  passes.End();
  Words probes = lines.Next();
  probes.Expect("probes");
  for (double& ticks : measurement.call_probe_ticks) ticks = probes.Number();
  measurement.impossible = static_cast<uint64_t>(probes.Whole());
  probes.End();
  ExpectCells(lines, cells);
  // Sized by the caller's count, which ExpectCells has just matched against the report's.
  measurement.cells.resize(cells);
  measurement.sizes.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    CellFigures& cell = measurement.cells[i];
    Words line = lines.Next();
    line.Expect("cell");
    cell.calls = Calls(line);
    // The calls are kept both in the figures and in the sizes, as the writer takes them from the
    // first and the framing from the second.
    measurement.sizes[i] = {cell.calls, line.Whole()};
    cell.measurements = static_cast<uint64_t>(line.Whole());
    cell.impossible = static_cast<uint64_t>(line.Whole());
    cell.confirmed = line.Flag();
    cell.settled = line.Flag();
    const int64_t repetitions = line.Whole();
    // A fork keeps at most twice its sample and the lowest beside it.
    if (repetitions < 0 || static_cast<uint64_t>(repetitions) > cell.measurements ||
        static_cast<uint64_t>(repetitions) > 2 * kKeptSample + kConfirmingRepetitions) {
      line.Fail("a cell's repetitions are not of its measurements");
    }
    // Resized only after the bounds above, so a garbled count cannot ask for a huge allocation.
    cell.repetitions.resize(static_cast<std::size_t>(repetitions));
    for (Repetition& repetition : cell.repetitions) {
      repetition.ticks = line.Number();
      repetition.counts = line.Flag();
      repetition.pass = line.Whole();
    }
    line.End();
  }
  ExpectEnd(lines);
  return fork;
}

// Each cell is a bare pair of calls and framing, in the order given: sizes {64, 12} and {8, 0}
// become "cells 2", "64 12", "8 0" and "end" under the heading.
std::string WriteCellSizes(std::span<const CellSize> sizes) {
  std::string text(kSizesHeading);
  text += Printed("\ncells %zu\n", sizes.size());
  for (const CellSize& size : sizes) {
    text += Printed("%u %lld\n", static_cast<unsigned>(size.calls),
                    static_cast<long long>(size.framing));
  }
  text += "end\n";
  return text;
}

// Sizes come back in the order they were written, so a cell is known by its index alone. Too few
// or too many lines, or a count other than `cells`, throws.
std::vector<CellSize> ReadCellSizes(std::string_view text, std::size_t cells) {
  Lines lines(text);
  {
    Words heading = lines.Next();
    if (heading.Rest() != kSizesHeading) heading.Fail("not the cells' sizes");
  }
  ExpectCells(lines, cells);
  std::vector<CellSize> sizes(cells);
  for (CellSize& size : sizes) {
    Words line = lines.Next();
    const uint32_t calls = Calls(line);
    size = {calls, line.Whole()};
    line.End();
  }
  // Without this check, lines beyond the expected cells would pass unnoticed.
  ExpectEnd(lines);
  return sizes;
}
