/*
 * Words a source of texts as one line: the name, kind, file and figures are formatted first, and
 * OneLine goes over the result last.
 */
#include "sweep/telling/texts_source.h"

#include <algorithm>

#include "sweep/telling/figures.h"

std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, '?');
  return text;
}

std::string TextsSourceLine(const TextsSource& source) {
  const std::string kind = source.end == TextEnd::Line ? "the lines" : "the NUL-separated texts";
  const std::string file = source.path == "-" ? "standard input" : "'" + source.path + "'";
  // OneLine takes the finished line, not just the path, so the mix's name is covered too: a
  // newline in either becomes '?'.
  return OneLine(Printed("%s: %s of %s, %llu texts, %.2f bytes on average, the longest %llu bytes",
                         source.mix.c_str(), kind.c_str(), file.c_str(),
                         static_cast<unsigned long long>(source.texts), source.mean_length,
                         static_cast<unsigned long long>(source.longest)));
}
