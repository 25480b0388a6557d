/*
 * Fills a buffer by cycling through kPhrase, leaving out the literal's closing NUL.
 */
#include "sweep/measured/texts.h"

#include "harness/roster.h"

void WritePhraseText(char* text, std::size_t length) {
  constexpr std::size_t kPhraseLength = sizeof kPhrase - 1;
  for (std::size_t i = 0; i < length; ++i) text[i] = kPhrase[i % kPhraseLength];
}
