#include "harness/roster.h"

namespace {

struct PlacedText {
  std::size_t offset;
  std::size_t length;
};

constexpr PlacedText kPlacedTexts[] = {
    {kStr0Offset, kShortTextLength}, {kStr1kOffset, kLongTextLength},
    {kStr1Offset, kShortTextLength}, {kStr4Offset, kShortTextLength},
    {kStr7Offset, kShortTextLength},
};

constexpr std::size_t kPhraseLength = sizeof kPhrase - 1;

// Each text is the phrase repeated and cut at its length; every other byte
// of the block is zero, and the tail after the block repeats the phrase.
constexpr TestTextBlock MakeTestBlock() {
  TestTextBlock block{};
  for (const PlacedText& text : kPlacedTexts) {
    for (std::size_t i = 0; i < text.length; ++i) {
      block.bytes[text.offset + i] = kPhrase[i % kPhraseLength];
    }
  }
  for (std::size_t i = 0; i < kTestBlockTailSize; ++i) {
    block.bytes[kTestBlockSize + i] = kPhrase[i % kPhraseLength];
  }
  return block;
}

// The zeros after each text, up to the next text or the tail.
constexpr std::size_t ZerosAfter(std::size_t index) {
  const std::size_t end = kPlacedTexts[index].offset + kPlacedTexts[index].length;
  const std::size_t next =
      index + 1 < std::size(kPlacedTexts) ? kPlacedTexts[index + 1].offset : kTestBlockSize;
  return next - end;
}

// The layout the scanners rely on: alignments, and at least three zeros
// after every text (exactly 17, 17, 20, 20 and 4).
static_assert(kStr0Offset % 16 == 0 && kStr1kOffset % 16 == 0);
static_assert(kStr1Offset % 16 == 1 && kStr4Offset % 16 == 4 && kStr7Offset % 16 == 7);
static_assert(ZerosAfter(0) == 17 && ZerosAfter(1) == 17 && ZerosAfter(2) == 20 &&
              ZerosAfter(3) == 20 && ZerosAfter(4) == 4);

}  // namespace

alignas(64) constinit const TestTextBlock TestBlock = MakeTestBlock();
