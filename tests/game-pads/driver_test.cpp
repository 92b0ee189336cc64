// The pad driver: snapshots, auto-repeat, hold counters, sticks, hot-plug.
#include <cmath>

#include "game/pads/pad_driver.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(000362E0);
GUEST_DECLARE(000362F0);
GUEST_DECLARE(00036300);

namespace {

using namespace padtest;
using pads::snap::kHeld, pads::snap::kPressed, pads::snap::kRepeat, pads::snap::kStatus;

class PadDriver : public PadTest {
 protected:
  uint32_t Field(int port, uint32_t offset) { return guest::Read32(Snapshot(port) + offset); }
  // Each port has 96 bytes of counters, room for 24 words. In the tests below, counter 0 follows A
  // and counter 1 follows the button bit 0x10.
  uint32_t HoldCounter(int port, int k) {
    return guest::Read32(pads::kHoldCounters + 96 * port + 4 * k);
  }
};

// A held button repeats at once, again after 20 frames and then every 5. The loop covers frames 0
// to 39, so the repeat due at 40 is not seen.
TEST_F(PadDriver, AutoRepeatTiming) {
  Start(0x4);
  std::vector<int> fired;
  g_pads[2].analog[input::kA] = 255;
  for (int frame = 0; frame < 40; ++frame) {
    Poll();
    EXPECT_EQ(Field(2, kHeld), kMaskA);
    EXPECT_EQ(Field(2, kPressed), frame == 0 ? kMaskA : 0u) << frame;
    if (Field(2, kRepeat) == kMaskA) fired.push_back(frame);
  }
  // The first frame, after the first delay, then every interval.
  EXPECT_EQ(fired, (std::vector<int>{0, 20, 25, 30, 35}));
}

// The buttons change over in one poll, so no frame has nothing held. A was 15 frames into its
// delay and would have repeated 5 frames later; B must wait its own full 20.
TEST_F(PadDriver, ReleaseAndPressInOneFrameRestartsTheDelay) {
  Start(0x4);
  g_pads[2].analog[input::kA] = 255;
  for (int frame = 0; frame < 15; ++frame) Poll();
  g_pads[2].analog[input::kA] = 0;
  g_pads[2].analog[input::kB] = 255;
  Poll();
  EXPECT_EQ(Field(2, kPressed), kMaskB);
  EXPECT_EQ(Field(2, kRepeat), kMaskB);
  for (int frame = 1; frame < 20; ++frame) {
    Poll();
    EXPECT_EQ(Field(2, kRepeat), 0u) << frame;
  }
  Poll();
  EXPECT_EQ(Field(2, kRepeat), kMaskB);
}

// A counter goes up when the pad delivers a changed state, not once per poll, and any button still
// held advances with it. Letting go resets only that button's counter.
TEST_F(PadDriver, HoldCountersCountNewReadings) {
  Start(0x4);
  g_pads[2].analog[input::kA] = 255;
  for (int frame = 0; frame < 5; ++frame) Poll();
  EXPECT_EQ(HoldCounter(2, 0), 1u);  // one reading, however many frames
  g_pads[2].buttons = 0x10;
  Poll();
  EXPECT_EQ(HoldCounter(2, 0), 2u);
  EXPECT_EQ(HoldCounter(2, 1), 1u);
  g_pads[2].analog[input::kA] = 0;
  Poll();
  EXPECT_EQ(HoldCounter(2, 0), 0u);
  EXPECT_EQ(HoldCounter(2, 1), 2u);
}

TEST_F(PadDriver, AnalogButtonThreshold) {
  Start(0x4);
  g_pads[2].analog[input::kB] = 30;
  Poll();
  EXPECT_EQ(Field(2, kHeld), 0u);
  // The raw value is stored even when it is too low to count as held; 31 is the lowest that does.
  EXPECT_EQ(guest::Read8(Snapshot(2) + pads::snap::kAnalog + 1), 30);
  g_pads[2].analog[input::kB] = 31;
  Poll();
  EXPECT_EQ(Field(2, kHeld), kMaskB);
}

TEST_F(PadDriver, SnapshotBytesSwapBlackAndWhite) {
  Start(0x4);
  // Digital buttons have no pressure, so the snapshot gives them 0xFF when down and 0 when up.
  g_pads[2].buttons = input::kRight | input::kStart | input::kLeftThumb;
  g_pads[2].analog[input::kBlack] = 40;
  g_pads[2].analog[input::kWhite] = 50;
  Poll();
  const uint32_t s = Snapshot(2);
  EXPECT_EQ(guest::Read8(s + 24), 0xFF);  // right
  EXPECT_EQ(guest::Read8(s + 25), 0);
  EXPECT_EQ(guest::Read8(s + 28 + 4), 50);  // white first
  EXPECT_EQ(guest::Read8(s + 28 + 5), 40);
  EXPECT_EQ(guest::Read8(s + 36), 0xFF);  // left thumb
  EXPECT_EQ(guest::Read8(s + 38), 0xFF);  // start
  EXPECT_EQ(guest::Read8(s + 39), 0);
}

TEST_F(PadDriver, StickNormalisation) {
  Start(0x4);
  struct Case {
    int16_t raw;
    float x, y;
    int32_t truncated_x;
    // The sign expected of a zero left X; read only for rows where x is 0.
    bool negative_zero;
  };
  // The rows fit a line from 8192 to 24576, clamped at both ends: 16384 gives (16384 - 8192) /
  // 16384 = 0.5. Y has the opposite sign, so pushing up reads negative.
  const Case kCases[] = {
      {0, 0.0f, -0.0f, 0, false},     {4000, 0.0f, -0.0f, 0, false},
      {-4000, -0.0f, 0.0f, 0, true},  // inside the dead zone: the lower bound times the sign
      {16384, 0.5f, -0.5f, 0, false}, {24576, 1.0f, -1.0f, 1, false},  // full scale
      {32767, 1.0f, -1.0f, 1, false}, {-32768, -1.0f, 1.0f, -1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.raw);
    g_pads[2].left_x = c.raw;
    g_pads[2].left_y = c.raw;
    g_pads[2].right_x = c.raw;
    Poll();
    const uint32_t s = Snapshot(2);
    EXPECT_EQ(guest::ReadF32(s + pads::snap::kLeftX), c.x);
    EXPECT_EQ(guest::ReadF32(s + pads::snap::kLeftY), c.y);
    EXPECT_EQ(guest::ReadF32(s + pads::snap::kRightX), c.x);
    // Equality treats 0.0 and -0.0 as the same, so the sign has to be checked separately.
    if (c.x == 0) {
      EXPECT_EQ(std::signbit(guest::ReadF32(s + pads::snap::kLeftX)), c.negative_zero);
    }
    // The integer readers drop the fraction, so half deflection reads 0 and only full scale gives
    // 1 or -1.
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00035AF0, {2, 0, 0})), c.truncated_x);
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00035B30, {2, 0, 0})), -c.truncated_x);
  }
}

TEST_F(PadDriver, StickDirectionBits) {
  Start(0x4);
  g_pads[2].left_y = 32767;  // up: Y reads negative
  g_pads[2].right_x = -32768;
  Poll();
  // One direction bit for each of the two sticks pushed.
  EXPECT_EQ(Field(2, kHeld), 0x10000u | 0x400000u);
  g_pads[2].left_y = 0;
  g_pads[2].right_x = 0;
  // (14000 - 8192) / 16384 is about 0.354, so a stick can have left the dead zone and still set no
  // direction bit.
  g_pads[2].left_x = 14000;  // 0.35 after the dead zone: below the threshold
  Poll();
  EXPECT_EQ(Field(2, kHeld), 0u);
}

TEST_F(PadDriver, PulledPadClearsItsSnapshot) {
  // Ports 0 and 2 are opened, so the count of open pads can fall from 2 to 1 instead of to
  // nothing.
  Start(0x5);
  g_pads[2].analog[input::kA] = 255;
  Poll();
  EXPECT_EQ(CallCdecl(sub_00035B70), 2u);
  EXPECT_EQ(HoldCounter(2, 0), 1u);
  Pull(2);
  Poll();
  EXPECT_EQ(static_cast<int32_t>(Field(2, kStatus)), -1);
  EXPECT_EQ(Field(2, kHeld), 0u);
  EXPECT_EQ(HoldCounter(2, 0), 0u);
  EXPECT_EQ(CallCdecl(sub_00035AE0, {2}), 0u);
  EXPECT_EQ(CallCdecl(sub_00035B70), 1u);
  // Plugged in again: a new handle and a fresh reading.
  Plug(2);
  g_pads[2].analog[input::kA] = 255;
  Poll();
  EXPECT_NE(CallCdecl(sub_00035AE0, {2}), 0u);
  // The pull was polled and cleared the snapshot, so a button already down counts as newly
  // pressed.
  EXPECT_EQ(Field(2, kPressed), kMaskA);
}

// No poll falls between the pull and the plug, so the driver meets both at once. It must still
// open the pad again, but the earlier snapshot is not cleared, and A therefore counts as held on.
TEST_F(PadDriver, PulledAndPluggedBetweenTwoPollsReopens) {
  Start(0x4);
  g_pads[2].analog[input::kA] = 255;
  Poll();
  Pull(2);
  Plug(2);
  g_pads[2].analog[input::kA] = 255;
  Poll();
  EXPECT_NE(CallCdecl(sub_00035AE0, {2}), 0u);
  EXPECT_EQ(guest::Read32(pads::kOpenMask), 0x4u);
  EXPECT_EQ(Field(2, kStatus), 0u);
  EXPECT_EQ(Field(2, kHeld), kMaskA);
  EXPECT_EQ(Field(2, kPressed), 0u);  // held before as well
}

TEST_F(PadDriver, FailedReadingIsAllZeroAndConnected) {
  Start(0x4);
  g_pads[2].analog[input::kA] = 255;
  Poll();
  // Unlike a pull, this reports no removal. The port keeps status 0 instead of -1, while the
  // buttons and port 2's last packet number fall to zero.
  g_pads[2].connected = 0;  // the controller stops answering, unreported
  Poll();
  EXPECT_EQ(Field(2, kStatus), 0u);
  EXPECT_EQ(Field(2, kHeld), 0u);
  EXPECT_EQ(guest::Read32(pads::kLastPacket + 8), 0u);
}

TEST_F(PadDriver, RingSlotsAlternate) {
  Start(0x1);
  std::vector<uint32_t> slots;
  for (int i = 0; i < 4; ++i) {
    Poll();
    slots.push_back(guest::Read32(pads::kRingSlot));
  }
  // The slot flips on every poll, starting with 1. After four polls slot 0 is current, and the
  // lookup below gives port 3's record there although only port 0 was started.
  EXPECT_EQ(slots, (std::vector<uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(CallCdecl(sub_00035BB0, {3, 0, 0}), pads::RingRecord(0, 3));
}

TEST_F(PadDriver, CompactRecords) {
  Start(0x4);
  g_pads[2].buttons = input::kLeftThumb;
  g_pads[2].left_x = 32767;
  g_pads[2].left_y = 32767;
  const uint32_t out = Scratch() + 0x1000;
  // Four records of 12 bytes. The filler shows which bytes the routine leaves unwritten.
  guest::Fill(out, 0xAA, 48);
  CallCdecl(sub_00035C60, {out});
  const uint32_t r = out + 24;
  // The pushed stick sets direction bits from 0x10000 up, which a 16-bit field cannot carry; only
  // the thumb button's bit remains.
  EXPECT_EQ(guest::Read16(r), 0x40);    // held's low half
  EXPECT_EQ(guest::Read8(r + 2), 127);  // 1 × 127
  EXPECT_EQ(guest::Read8(r + 3), 127);  // -1 × -127
  EXPECT_EQ(guest::Read8(r + 6), 0xFF);
  EXPECT_EQ(guest::Read8(r + 8), 0xAA);  // not written
  // Byte 10 tells whether a controller is there: 0 for this one, 0xFF for the empty port 1.
  EXPECT_EQ(guest::Read8(r + 10), 0);
  EXPECT_EQ(guest::Read8(out + 12 + 10), 0xFF);  // port 1: no controller
}

TEST_F(PadDriver, CallbackWords) {
  // This puts 0x5A1F0 in both callback words. Each setter then returns the value it replaces, so
  // without this call the two checks below would have no known previous value.
  CallCdecl(sub_00036300);
  EXPECT_EQ(CallCdecl(sub_000362E0, {0x26B70}), 0x5A1F0u);
  EXPECT_EQ(CallCdecl(sub_000362F0, {0x26A20}), 0x5A1F0u);
  EXPECT_EQ(guest::Read32(pads::kCallbackA), 0x26B70u);
  EXPECT_EQ(guest::Read32(pads::kCallbackB), 0x26A20u);
}

}  // namespace
