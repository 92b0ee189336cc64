// The user-interface animation commands, with the task creator, the track
// player and the two-dimensional system's start-up and reset recorded: task
// creation into operand A, track restarts, the flag words by selector, the
// digit bytes and the text that follows an instruction.
#include <gmock/gmock.h>

#include "tests/game-script-screens/screens_fixture.h"

// Runs the command family at 0xD17F0 against a record in guest memory and checks the fields it
// changes, the calls it makes and the address it returns. Operands A and B come from note words,
// while track offsets, selectors, digits and text are read from the words after the instruction.
// Those words must be appended before Go, which finishes the image and runs it.
GUEST_DECLARE(000D17F0);

// The distinctive answer lets the test follow the creator's result into operand A and the result
// register.
RECORDING(0008AEB0, 4, 0x7A5C)
RECORDING(00089910, 1, 0)
RECORDING(000BA2B0, 2, 0)
RECORDING(000B5AF0, 0, 0)

namespace screens_test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kFamily = 0xD17F0;
constexpr uint32_t kRecord = 0x9BF900;

class UiAnimCommands : public ScreenTest {
 protected:
  UiAnimCommands() { family_ = kFamily; }
  uint32_t Go(const Emitted& e) { return Run(sub_000D17F0, e); }
};

TEST_F(UiAnimCommands, ANewTaskGoesIntoOperandAWhoseAddressTheCreatorGets) {
  const Emitted e = OpAB(0xD180F, 0x1111, 1);
  img().Word(0x300);
  EXPECT_EQ(Go(e), e.end + 4);
  // The creator gets the inline offset turned into an image address, and the address kA, not the
  // 0x1111 stored there.
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x8AEB0, {image() + 0x300, bare_.env, kA, 1}}));
  EXPECT_EQ(guest::Read32(kA), 0x7A5Cu);
  EXPECT_EQ(Get(kResult), 0x7A5Cu);
}

TEST_F(UiAnimCommands, ARestartPointsTheTaskAtItsTrackAndStepsItOnlyWhenAsked) {
  for (uint32_t b : {0u, 1u}) {
    // A nonzero value first, so that the reset of this word by the restart is visible.
    guest::Write32(kRecord + 24, 9);
    const Emitted e = OpAB(0xD1865, kRecord, b);
    img().Word(0x340);
    Calls().clear();
    EXPECT_EQ(Go(e), e.end + 4);
    EXPECT_EQ(guest::Read32(kRecord + 16), image() + 0x340);
    EXPECT_EQ(guest::Read32(kRecord + 20), image() + 0x340);
    EXPECT_EQ(guest::Read32(kRecord + 24), 0u);
    // B doubles as the expected number of calls: none for 0, one for 1.
    EXPECT_EQ(Calls().size(), b) << b;
  }
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x89910, {kRecord}}));
  Go(OpB(0xD18C1, kRecord));
  EXPECT_EQ(guest::Read32(kRecord + 20), 0u);
  Go(OpB(0xD18EE, kRecord));
  EXPECT_EQ(guest::Read32(kRecord), 240u);
}

TEST_F(UiAnimCommands, FlagWordsAreChosenByTheInlineSelector) {
  struct Case {
    uint32_t body, selector, b, at, after;
  };
  // Selectors 0, 1 and 2 pick the words at 4, 72 and 8. 0xD1986 sets bits, 0xF0F0 with 0x0F00
  // giving 0xFFF0; 0xD1A7C clears them, 0xFFFF with 0x10 giving 0xFFEF.
  const Case cases[] = {
      {0xD191A, 0, 0x1234, 4, 0x1234}, {0xD1986, 1, 0x0F00, 72, 0xFFF0},
      {0xD1A01, 2, 0x00F0, 8, 0x00F0}, {0xD1A7C, 0, 0x10, 4, 0xFFEF},
      {0xD1A7C, 1, 0x10, 72, 0xF0E0},
  };
  for (const Case& c : cases) {
    for (uint32_t at : {4u, 72u, 8u}) guest::Write32(kRecord + at, at == 72 ? 0xF0F0 : 0xFFFF);
    const Emitted e = OpAB(c.body, kRecord, c.b);
    img().Word(c.selector);
    EXPECT_EQ(Go(e), e.end + 4);
    for (uint32_t at : {4u, 72u, 8u}) {
      const uint32_t old = at == 72 ? 0xF0F0 : 0xFFFF;
      EXPECT_EQ(guest::Read32(kRecord + at), at == c.at ? c.after : old) << std::hex << c.body;
    }
  }
  guest::Write32(kRecord + 4, 5);
  const Emitted e = OpAB(0xD191A, kRecord, 7);
  img().Word(3);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(guest::Read32(kRecord + 4), 5u) << "selector 3 writes nothing";
}

TEST_F(UiAnimCommands, DigitBytesAndTextsFollowTheInstruction) {
  // Each digit takes a whole inline word, of which only the low byte is stored.
  Emitted e = OpB(0xD1AFD, kRecord);
  img().Word(0x101);
  img().Word(0x202);
  img().Word(0x303);
  EXPECT_EQ(Go(e), e.end + 12);
  EXPECT_EQ(guest::Read8(kRecord + 232), 1);
  EXPECT_EQ(guest::Read8(kRecord + 233), 2);
  EXPECT_EQ(guest::Read8(kRecord + 234), 3);
  // The text ends in a zero byte and is padded to whole words: "ABC" fills one, while "ABCDEFGH"
  // needs nine bytes and so three. The record keeps the address of the text in the image.
  for (const auto& [text, words] : {std::pair<std::string, uint32_t>{"ABC", 1}, {"ABCDEFGH", 3}}) {
    e = OpB(0xD1B40, kRecord);
    img().String(text);
    EXPECT_EQ(Go(e), e.end + 4 * words) << text;
    EXPECT_EQ(guest::Read32(kRecord + 220), e.end);
  }
}

TEST_F(UiAnimCommands, TheTwoDimensionalSystemStartsWithASignedHalfAndResets) {
  // The low half 0xFFFE is sign-extended to 0xFFFFFFFE; the second argument is 0.
  guest::Write32(kB, 0x1FFFE);
  Emitted e = img().Op(kFamily, 0xD1B96, At(6, kB));
  EXPECT_EQ(Go(e), e.end);
  e = img().Op(kFamily, 0xD1BC7);
  EXPECT_EQ(Go(e), e.ip + 4);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0xBA2B0, {0xFFFFFFFE, 0}}, Seen{0xB5AF0, {}}));
}

}  // namespace
}  // namespace screens_test
