// PadFrameUpdate, the presets and the reset of the player records.
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(0007AA60);
GUEST_DECLARE(0007B6D0);

namespace {

using namespace padtest;
using namespace pads::word;

// Reads all ones as soon as one of the four players has no controller, so the 0x5 tests below,
// with two pads present, still expect it set.
constexpr uint32_t kAnyMissing = pads::combined::kStatus;

using FrameUpdate = PadTest;

// No frame runs after Start here, so these are the set-up's own values. The player masks begin as
// all ones and stay so until the first full frame works out real ones, while the combined held
// word begins at zero.
TEST_F(FrameUpdate, SetUpLeavesEveryMaskSet) {
  Start(0x1);
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(Word(p, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Word(p, kStickX), 0u);
    EXPECT_EQ(Word(p, kHeld), 0xFFFFFFFFu);
    EXPECT_EQ(Word(p, kLatch), 0xFFFFFFFFu);
  }
  EXPECT_EQ(guest::Read32(pads::combined::kHeld), 0u);
  // This word holds the address of the repeat preset in force. 0x955194 is preset 1, which the
  // fixture fills with kDelay1.
  EXPECT_EQ(guest::Read32(0x9C10B4), 0x955194u);
  EXPECT_EQ(guest::Read32(pads::kRepeatDelay), kDelay1);
  EXPECT_EQ(guest::Read16(0x9C3FCC), 3);  // effect limit
}

TEST_F(FrameUpdate, NoControllerAtAll) {
  guest::Write32(pads::kCombined + kHeld, 0x1234);
  Start(0x0);
  g_pads[0].connected = 0;
  Frame();
  EXPECT_EQ(guest::Read32(kAnyMissing), 0xFFFFFFFFu);
  for (uint32_t a = pads::combined::kRepeat; a < pads::combined::kRepeat + 16; a += 4)
    EXPECT_EQ(guest::Read32(a), 0u);
  // The masks that set-up filled with ones have to go too: of the sixteen words in a 64-byte
  // record, just the status word may be nonzero.
  for (uint32_t p = 0; p < 4; ++p) {
    for (uint32_t off = 0; off < 64; off += 4) {
      EXPECT_EQ(Word(p, off), off == kStatus ? 0xFFFFFFFFu : 0u) << p << " +" << off;
    }
  }
  EXPECT_EQ(g_sound_services, 1);
  EXPECT_EQ(g_text_clears, 1);
  // 0x9BFB74 counts full frames and 0x9BFB70 counts polls. One full frame moves both;
  // DeviceHalfPollsOnly shows the poll count moving alone.
  EXPECT_EQ(guest::Read32(0x9BFB74), 1u);
  EXPECT_EQ(guest::Read32(0x9BFB70), 1u);
}

TEST_F(FrameUpdate, HeldPressedReleasedAndCombined) {
  Start(0x5);
  guest::Write32(0x9A6514, 2);  // two have joined: a button does not take player 0
  Frame();
  EXPECT_EQ(guest::Read32(kAnyMissing), 0xFFFFFFFFu);
  // A full analog reading becomes bit 0x100, which is kMaskA, through the analog table the fixture
  // writes.
  g_pads[2].analog[input::kA] = 255;
  Frame();
  EXPECT_EQ(Word(2, kHeld), kMaskA);
  EXPECT_EQ(Word(2, kPressed), kMaskA);
  EXPECT_EQ(Word(2, kRepeat), kMaskA);
  EXPECT_EQ(guest::Read32(pads::combined::kHeld), kMaskA);
  EXPECT_EQ(guest::Read32(pads::combined::kPressed), kMaskA);
  // A second frame with the same input. Pressed lasts one frame, so it falls to zero while A stays
  // down and moves into the previous word.
  Frame();
  EXPECT_EQ(Word(2, kPressed), 0u);
  EXPECT_EQ(Word(2, kPrevious), kMaskA);
  g_pads[2].analog[input::kA] = 0;
  Frame();
  EXPECT_EQ(Word(2, kHeld), 0u);
  EXPECT_EQ(Word(2, kReleased), kMaskA);
  EXPECT_EQ(guest::Read32(pads::combined::kReleased), kMaskA);
  // Released lasts one frame as well, so this frame, with no change of input, has to clear it.
  Frame();
  EXPECT_EQ(Word(2, kReleased), 0u);
}

TEST_F(FrameUpdate, FullLeftIsConvertedUnsigned) {
  Start(0x1);
  g_pads[0].left_x = -32768;
  g_pads[0].left_y = -32768;  // down: +1
  Frame();
  // A negative X comes out with 2^32 added. Floats just below 2^32 are 256 apart, so the expected
  // sum rounds to exactly 4294967296. Y ends positive here and gets no such offset.
  EXPECT_EQ(guest::ReadF32(pads::PlayerState(0) + kStickX), -1.0f + 4294967296.0f);
  EXPECT_EQ(guest::ReadF32(pads::PlayerState(0) + kStickY), 1.0f);
}

// Set-up leaves the latch at all ones. It survives a frame with the start button down and clears
// in the next one, where that button is up and another is down.
TEST_F(FrameUpdate, ReleaseLatch) {
  Start(0x1);
  g_pads[0].buttons = input::kStart;
  Frame();
  EXPECT_EQ(Word(0, kLatch), 0xFFFFFFFFu);
  g_pads[0].buttons = input::kUp;
  Frame();
  EXPECT_EQ(Word(0, kLatch), 0u);
}

TEST_F(FrameUpdate, PulledPadClearsThePlayer) {
  Start(0x5);
  guest::Write32(0x9A6514, 2);
  g_pads[2].analog[input::kA] = 255;
  Frame();
  guest::Write32(pads::PlayerState(2) + 16, 77);  // other game code's field
  Pull(2);
  Frame();
  // Offset 16 is part of this sweep, so the 77 written above must be gone: a pull wipes the whole
  // 64-byte record, not just the words the pad code fills.
  for (uint32_t off = 0; off < 64; off += 4) {
    EXPECT_EQ(Word(2, off), off == kStatus ? 0xFFFFFFFFu : 0u) << "+" << off;
  }
}

TEST_F(FrameUpdate, PresetsChangeTheRepeatFromTheNextPoll) {
  Start(0x1);
  // The call returns the address of the preset that was in force before it, which lets a caller
  // put that one back later. A small argument picks a preset by number.
  EXPECT_EQ(CallCdecl(sub_0007B700, {2}), 0x955194u);
  EXPECT_EQ(guest::Read32(pads::kRepeatDelay), kDelay2);
  EXPECT_EQ(guest::Read32(pads::kRepeatInterval), kInterval2);
  EXPECT_EQ(CallCdecl(sub_0007B700, {0}), 0x9551B4u);  // the default, preset 1
  EXPECT_EQ(guest::Read32(pads::kRepeatDelay), kDelay1);
  // A caller may also pass the address of its own 32-byte record in place of a number. The
  // distinct bytes at 20 and 29 land at config offsets 38 and 41, so the record is not copied as
  // one straight block.
  const uint32_t own = Scratch();
  guest::Fill(own, 0, 32);
  guest::Write32(own, 7);
  guest::Write8(own + 20, 0x5A);
  guest::Write8(own + 29, 0x6B);
  EXPECT_EQ(CallCdecl(sub_0007B700, {own}), 0x955194u);
  EXPECT_EQ(guest::Read32(pads::kRepeatDelay), 7u);
  EXPECT_EQ(guest::Read8(pads::kConfig + 38), 0x5A);
  EXPECT_EQ(guest::Read8(pads::kConfig + 41), 0x6B);
  EXPECT_EQ(guest::Read32(0x9C10C0), kDelay1);  // preset 3 is a copy of preset 1
}

TEST_F(FrameUpdate, DeviceHalfPollsOnly) {
  Start(0x1);
  CallCdecl(sub_0007B6D0);
  EXPECT_EQ(guest::Read32(0x9BFB70), 1u);
  EXPECT_EQ(guest::Read32(0x9BFB74), 0u);
  EXPECT_EQ(g_text_clears, 0);
  // The player words come from the other half of the frame, so after a poll alone the held mask is
  // still the all ones of set-up.
  EXPECT_EQ(Word(0, kHeld), 0xFFFFFFFFu);
}

TEST_F(FrameUpdate, ResetReturnsMinusOne) {
  Start(0x1);
  Frame();
  // The frame before gives connected player 0 a zero status. The reset leaves that word alone but
  // fills the released word with ones.
  EXPECT_EQ(CallCdecl(sub_0007AA60), 0xFFFFFFFFu);
  EXPECT_EQ(Word(0, kStatus), 0u);  // left as it was
  EXPECT_EQ(Word(0, kReleased), 0xFFFFFFFFu);
}

}  // namespace
