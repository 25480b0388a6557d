/*
 * Carries figures between a sweep and its forks as lines of text: a report or a failure comes back
 * from a fork, and the mixes and cell sizes go to it as its input. The readers take the same
 * fields in the same order as the writers put them, so a change to one side needs the other. Lines
 * hands out numbered lines and Words takes each apart; what does not fit throws a runtime_error
 * that says where. Counts are checked before they size a vector or bound a loop. Words holds views
 * into the text given to the reader, which has to outlive them.
 */
#include "sweep/files/fork_report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "sweep/judging/rules.h"
#include "sweep/measured/texts.h"
#include "sweep/measuring/cell_records.h"
#include "sweep/measuring/pair_runs.h"
#include "sweep/telling/figures.h"

namespace {

// The reader compares this line as a whole, so a report whose heading ends in another number is
// refused before any of its fields is read.
constexpr std::string_view kHeading = "strlen_sweep fork report 3";

// The words of a report's line, read one after another.
class Words {
 public:
  Words(std::string_view line, std::size_t number) : line_(line), number_(number) {}

  // One or more spaces part two words. At the last word find returns npos, which min turns into
  // the length of what is left. An empty word means the line has run out, so a missing field is
  // reported here and callers need no check of their own.
  std::string_view Word() {
    while (!line_.empty() && line_.front() == ' ') line_.remove_prefix(1);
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
    // strtod needs a terminated string, which a view into the line is not. It also stops quietly
    // at the first character it cannot use, so the test that it reached the terminator is what
    // refuses a word like 1.5x.
    const std::string word(Word());
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    // A fork writes finite figures only: "nan" and "inf" are a report
    // gone wrong.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) {
      Fail("'" + word + "' is not a number");
    }
    return value;
  }
  // Reads a signed 64-bit decimal. The figures written as unsigned come back through here too, so
  // one above INT64_MAX is refused as out of range. Negative numbers pass: a caller with a
  // narrower range has to test for it.
  int64_t Whole() {
    const std::string word(Word());
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) Fail("'" + word + "' is not a whole number");
    return value;
  }
  bool Flag() {
    const int64_t value = Whole();
    if (value != 0 && value != 1) Fail("a flag is 0 or 1");
    return value == 1;
  }
  // Skips leading spaces but does not consume what follows, so a second call returns the same
  // text. It serves for whole headings and for a failure's message, whose spaces Word would split
  // at.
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
  // Held in 64 bits until the range is checked: cast at once, 4294967296 would become 0 calls.
  const int64_t calls = line.Whole();
  if (calls < 1 || calls > UINT32_MAX) line.Fail("a cell's calls are out of range");
  return static_cast<uint32_t>(calls);
}

constexpr std::string_view kInputHeading = "strlen_sweep fork input 1";

// A mix's name on a line of its own, whatever it holds: '%', spaces and
// control characters as %XX.
std::string EscapedName(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and so count as below the space.
    // As unsigned they are copied as they are. The name "a b%" becomes a%20b%25, a single word for
    // the reader.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == '%' || byte == 0x7f) {
      escaped += Printed("%%%02X", static_cast<unsigned>(byte));
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::string UnescapedName(std::string_view escaped, Words& line) {
  std::string name;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '%') {
      name.push_back(escaped[i]);
      continue;
    }
    unsigned byte = 0;
    const char* const digits = escaped.data() + i + 1;
    // Both digits have to lie inside the name: %2 at its end is refused by the first test, before
    // from_chars reads past it. The second refuses %4g, where from_chars stops after one digit.
    if (i + 2 >= escaped.size() ||
        std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
      line.Fail("a name's escape is not %XX");
    }
    name.push_back(static_cast<char>(byte));
    // Steps over the two digits; the loop's own step takes the '%'.
    i += 2;
  }
  return name;
}

}  // namespace

std::string WriteForkReport(const ForkReport& report) {
  const Measurement& measurement = report.measurement;
  const Calibration& calibration = measurement.calibration;
  // Doubles as %.17g: read back to the same bits.
  std::string text(kHeading);
  // This line's keyword is also how ReadForkReport tells measurements from a failure, whose second
  // line begins with "failed".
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
    // There may be fewer sizes than cells; a cell without one is written with a framing of 0. The
    // reader then has a size for each cell, made of the calls and framing on its line.
    const int64_t framing = i < measurement.sizes.size() ? measurement.sizes[i].framing : 0;
    text +=
        Printed("cell %u %lld %llu %llu %d %d %zu", static_cast<unsigned>(cell.calls),
                static_cast<long long>(framing), static_cast<unsigned long long>(cell.measurements),
                static_cast<unsigned long long>(cell.impossible), cell.confirmed ? 1 : 0,
                cell.settled ? 1 : 0, cell.repetitions.size());
    for (const Repetition& repetition : cell.repetitions) {
      text += Printed(" %.17g %d %lld", repetition.ticks, repetition.counts ? 1 : 0,
                      static_cast<long long>(repetition.pass));
    }
    // Each cell takes two lines, and the newline that ends the first is written here. A cell
    // without pairs still gets "pairs 0", since the reader asks for that line after every cell.
    text += Printed("\npairs %zu", cell.pairs.size());
    for (const PairRatio& pair : cell.pairs) {
      // The pair's two figures are floats, for which nine significant digits are enough to read
      // back the same bits.
      text += Printed(" %.9g %.9g %d %lld %u %u", pair.own, pair.partner, pair.own_first ? 1 : 0,
                      static_cast<long long>(pair.pass), unsigned{pair.own_placement},
                      unsigned{pair.partner_placement});
    }
    text.push_back('\n');
  }
  text += "end\n";
  return text;
}

std::string WriteForkFailure(int exit_code, std::string_view message) {
  std::string line(message);
  // The message has to stay on one line, as the reader takes it up to the newline: "a\nb" arrives
  // as "a b".
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string text(kHeading);
  text += Printed("\nfailed %d ", exit_code);
  text += line;
  text.push_back('\n');
  return text;
}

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
    // The code the sweep ends with: a failure's, never success, and one a
    // process can end with everywhere.
    const int64_t code = first.Whole();
    if (code < 1 || code > 255) first.Fail("a failure's exit code is 1 to 255");
    fork.exit_code = static_cast<int>(code);
    fork.message = std::string(first.Rest());
    // A failure ends with its message: it has no "end" line, and anything after it is left unread.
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
  // Number lets zero and negative figures through, so they are refused here.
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
  // Takes as many figures as the array holds, while WriteForkReport names three one by one: a
  // change to the array's length has to be made in both.
  for (double& ticks : measurement.call_probe_ticks) ticks = probes.Number();
  measurement.impossible = static_cast<uint64_t>(probes.Whole());
  probes.End();
  ExpectCells(lines, cells);
  // Sized by the caller's count, which ExpectCells has just found equal to the report's own.
  measurement.cells.resize(cells);
  measurement.sizes.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    CellFigures& cell = measurement.cells[i];
    Words line = lines.Next();
    line.Expect("cell");
    cell.calls = Calls(line);
    measurement.sizes[i] = {cell.calls, line.Whole()};
    cell.measurements = static_cast<uint64_t>(line.Whole());
    cell.impossible = static_cast<uint64_t>(line.Whole());
    cell.confirmed = line.Flag();
    cell.settled = line.Flag();
    // Tested for its sign first, because the casts in the later tests would turn -1 into a huge
    // unsigned number.
    const int64_t repetitions = line.Whole();
    // A fork keeps at most twice its sample and the lowest beside it.
    if (repetitions < 0 || static_cast<uint64_t>(repetitions) > cell.measurements ||
        static_cast<uint64_t>(repetitions) > 2 * kKeptSample + kConfirmingRepetitions) {
      line.Fail("a cell's repetitions are not of its measurements");
    }
    cell.repetitions.resize(static_cast<std::size_t>(repetitions));
    for (Repetition& repetition : cell.repetitions) {
      repetition.ticks = line.Number();
      repetition.counts = line.Flag();
      repetition.pass = line.Whole();
    }
    line.End();
    Words pairs = lines.Next();
    pairs.Expect("pairs");
    const int64_t pair_count = pairs.Whole();
    // As many as a fork keeps, no more than its visits took, and two by
    // two, one of each order.
    const auto count = static_cast<uint64_t>(pair_count);
    // The measurements come from the report and may be any large number, so they are capped before
    // the multiplication, which could otherwise wrap and let a wrong count through. A cell of 3
    // measurements, if below the cap, may have up to 3 * kPairsPerVisit pairs.
    if (pair_count < 0 || count > 2 * kKeptSample || count % 2 != 0 ||
        count > std::min(cell.measurements, uint64_t{2} * kKeptSample) * kPairsPerVisit) {
      pairs.Fail("a cell's pairs are not of its measurements");
    }
    cell.pairs.resize(static_cast<std::size_t>(pair_count));
    for (PairRatio& pair : cell.pairs) {
      for (float* figure : {&pair.own, &pair.partner}) {
        const double number = pairs.Number();
        // A double beyond float's range must not be cast to float, which is undefined: 1e39 is
        // refused here, ahead of the cast. Negative figures within the range pass.
        if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
          pairs.Fail("a pair's figure beyond what a fork keeps");
        }
        *figure = static_cast<float>(number);
      }
      const int64_t order = pairs.Whole();
      if (order != 0 && order != 1) pairs.Fail("a pair's order is neither 0 nor 1");
      pair.own_first = order == 1;
      pair.pass = pairs.Whole();
      for (uint16_t* placement : {&pair.own_placement, &pair.partner_placement}) {
        const int64_t at = pairs.Whole();
        // Without this test the cast would wrap, and a placement of 65536 would be taken for 0.
        if (at < 0 || at > std::numeric_limits<uint16_t>::max()) {
          pairs.Fail("a pair's placement beyond what a fork keeps");
        }
        *placement = static_cast<uint16_t>(at);
      }
    }
    pairs.End();
  }
  ExpectEnd(lines);
  return fork;
}

std::string WriteForkInput(const ForkInput& input) {
  std::string text(kInputHeading);
  text += Printed("\nmixes %zu\n", input.mixes.size());
  for (const Mix& mix : input.mixes) {
    text += Printed("mix %zu ", mix.entries.size()) + EscapedName(mix.name) + "\n";
    for (const MixEntry& entry : mix.entries) {
      text +=
          Printed("entry %zu %llu", entry.length, static_cast<unsigned long long>(entry.weight));
      // No count goes before these weights: the reader takes kOffsetCount of them on each entry's
      // line, and one too few or too many is refused.
      for (const uint64_t weight : entry.offsets) {
        text += Printed(" %llu", static_cast<unsigned long long>(weight));
      }
      text.push_back('\n');
    }
  }
  text += Printed("sizes %zu\n", input.sizes.size());
  for (const CellSize& size : input.sizes) {
    text += Printed("%u %lld\n", static_cast<unsigned>(size.calls),
                    static_cast<long long>(size.framing));
  }
  text += "end\n";
  return text;
}

ForkInput ReadForkInput(std::string_view text) {
  Lines lines(text);
  {
    Words heading = lines.Next();
    if (heading.Rest() != kInputHeading) heading.Fail("not a fork's input");
  }
  ForkInput input;
  Words mixes = lines.Next();
  mixes.Expect("mixes");
  const int64_t mix_count = mixes.Whole();
  mixes.End();
  // Each mix takes lines of its own, so there cannot be more mixes than the text has bytes.
  if (mix_count < 0 || mix_count > static_cast<int64_t>(text.size())) {
    mixes.Fail("not a count of mixes");
  }
  for (int64_t m = 0; m < mix_count; ++m) {
    Words head = lines.Next();
    head.Expect("mix");
    const int64_t entries = head.Whole();
    // Each entry takes a line of its own: no more than the text holds.
    if (entries < 1 || entries > static_cast<int64_t>(text.size())) {
      head.Fail("not a count of a mix's entries");
    }
    Mix mix;
    const std::string_view escaped = head.Word();
    mix.name = UnescapedName(escaped, head);
    head.End();
    uint64_t total = 0;
    for (int64_t e = 0; e < entries; ++e) {
      Words line = lines.Next();
      line.Expect("entry");
      const int64_t length = line.Whole();
      const int64_t weight = line.Whole();
      if (length < 0 || length > static_cast<int64_t>(kLongestLength)) {
        line.Fail("a length beyond the longest a sweep measures");
      }
      // The weight is held against the room left, not added first, so no sum can overflow. As
      // total stays within the limit, the subtraction cannot wrap either. Were the limit 100 and
      // total 90, a weight of 10 would pass and 11 would not.
      if (weight < 1 || static_cast<uint64_t>(weight) > kLargestTotalWeight - total) {
        line.Fail("a weight out of range");
      }
      total += static_cast<uint64_t>(weight);
      MixEntry entry{static_cast<std::size_t>(length), static_cast<uint64_t>(weight),
                     OffsetWeights(kOffsetCount)};
      uint64_t offsets = 0;
      for (uint64_t& offset : entry.offsets) {
        const int64_t share = line.Whole();
        // Checked like the entry's weight, against a sum that starts anew for each entry. Here 0
        // is allowed, for an offset no text starts at, but at least one has to be above it, as the
        // test after the loop makes sure.
        if (share < 0 || static_cast<uint64_t>(share) > kLargestTotalWeight - offsets) {
          line.Fail("an offset's weight out of range");
        }
        offset = static_cast<uint64_t>(share);
        offsets += offset;
      }
      if (offsets == 0) line.Fail("no offset a text may start at");
      line.End();
      mix.entries.push_back(std::move(entry));
    }
    input.mixes.push_back(std::move(mix));
  }
  Words sizes = lines.Next();
  sizes.Expect("sizes");
  const int64_t size_count = sizes.Whole();
  sizes.End();
  // The vector is sized before its lines are read, so this bound keeps a wrong count from asking
  // for far more memory than the text could fill.
  if (size_count < 0 || size_count > static_cast<int64_t>(text.size())) {
    sizes.Fail("not a count of cells");
  }
  input.sizes.resize(static_cast<std::size_t>(size_count));
  for (CellSize& size : input.sizes) {
    Words line = lines.Next();
    // These lines have no keyword, only the calls and the framing. The calls pass the same test as
    // those of a report's cells; the framing may be any whole number.
    const uint32_t calls = Calls(line);
    size = {calls, line.Whole()};
    line.End();
  }
  ExpectEnd(lines);
  return input;
}
