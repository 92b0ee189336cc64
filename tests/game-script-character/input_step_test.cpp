// The input step: request bits into the input word, with the timed
// reactions, copied input, the effect selector and the stance bits.
#include <cmath>

#include "tests/game-script-character/character_fixture.h"

namespace character_test {
namespace {

// Drives the input step one frame at a time through Input, whose argument says whether the old
// request bits are kept (1) or dropped (0). The step reads the modes, the frame counter and fields
// of both characters, then writes the finished input word over the requests. That word is thus
// both input and output, and a test that keeps it must set it again before each step. Mode bits 29
// to 31 and the counter at byte 11 carry state from one frame to the next, so the order of the
// steps within a test matters.
class InputStep : public CharacterTest {};

TEST_F(InputStep, PauseChangesNothing) {
  SetCb32(kRequests, 0x5);
  SetCb16(kFrames, 3);
  guest::Write16(kPause, 1);
  Input(1);
  EXPECT_EQ(Cb32(kRequests), 0x5u);
  EXPECT_EQ(Cb16(kFrames), 3u);
}

TEST_F(InputStep, PlainInputGetsTheGuardBit) {
  SetCb32(kRequests, 0x5);
  // Without keep the 0x5 is dropped and only the added 0x400 remains.
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x400u);
  EXPECT_EQ(Cb16(kFrames), 1u);
  SetCb32(kRequests, 0x5);
  Input(1);
  EXPECT_EQ(Cb32(kRequests), 0x405u) << "keep starts from the requests";
  EXPECT_EQ(Cb16(kFrames), 2u);
  EXPECT_EQ(Cb32(kModes), 0u) << "no early finish";
}

TEST_F(InputStep, ModesFilterTheResult) {
  // The opponent in reach makes 0x80 | 2.
  Set(opp(), 0x120, 0x80000000);
  Set(opp(), 0x12C, 0x20000);
  Set(opp(), 0x218, 5);
  Set(opp(), 0x270, 10);
  struct Case {
    uint32_t modes, requests, expected;
  };
  // With no modes, 0x400 joins 0x82. Mode 1 strips 0x400 and 0x80, even a 0x400 that was
  // requested. Mode 2 strips 0x80 unless 0x200 was requested: 0x400 + 0x200 + 0x82 = 0x682.
  for (const Case& c :
       {Case{0, 0, 0x482}, Case{1, 0x400, 0x2}, Case{2, 0, 0x402}, Case{2, 0x200, 0x682}}) {
    SetCb32(kModes, c.modes);
    SetCb32(kRequests, c.requests);
    Input(1);
    EXPECT_EQ(Cb32(kRequests), c.expected) << c.modes;
  }
}

TEST_F(InputStep, AlternatesWhileHeld) {
  SetCb32(kModes, 4);
  Set(act(), 0x2AC, 1);
  Set(act(), 0x120, 0x8000);
  // 0x80 stays in each result while 8 and 2 take turns from step to step.
  for (uint32_t expected : {0x88u, 0x82u, 0x88u}) {
    Input(0);
    EXPECT_EQ(Cb32(kRequests), expected);
  }
  EXPECT_EQ(Cb32(kModes), 4u | 1u << 29);
  EXPECT_EQ(Cb16(kFrames), 3u);
}

TEST_F(InputStep, ReactionCodeAfterTheDelay) {
  SetCb32(kModes, 0x1800);  // k = 3
  Set(act(), 0x120, 0x8000);
  Set(act(), 0x2B0, 0x800);
  Set(act(), 0x130, 0x40000B);
  // The delay k sits in the modes from bit 11 up: 3 << 11 = 0x1800. Two steps give the plain
  // 0x400, then the third replaces it with 0x200 plus the 0xB from the actor's flags, and the
  // counter at byte 11 starts over.
  for (uint32_t expected : {0x400u, 0x400u, 0x20Bu}) {
    Input(0);
    EXPECT_EQ(Cb32(kRequests), expected);
  }
  EXPECT_EQ(guest::Read8(cb() + 11), 0u);

  // k = 5 is a one-in-four chance every frame.
  SetCb32(kModes, 0x2800);
  // 0x40 is the first value that misses and 0x3F the last that hits: 64 of 256.
  g_neighbours.random = {0x40, 0x3F};
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x400u);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x20Bu);

  // No delay bits: the counter is cleared.
  SetCb32(kModes, 0);
  guest::Write8(cb() + 11, 7);
  Input(0);
  EXPECT_EQ(guest::Read8(cb() + 11), 0u);
}

TEST_F(InputStep, ReactionCodes) {
  struct Case {
    uint32_t flags, code, ecx;
  };
  // Bit 22 of the flags must be set for a code: 0x400005 gives 0x205, while 0xF alone gives 0. On
  // return ecx holds the flags and no longer the actor's address.
  for (const Case& c : {Case{0x0, 0, 0}, Case{0x400005, 0x205, 0x400005},
                        Case{0x40000F, 0x20F, 0x40000F}, Case{0xF, 0, 0xF}}) {
    Set(act(), 0x130, c.flags);
    EXPECT_EQ(CallCdecl(sub_000D8410, {}, {.ecx = act()}), c.code) << c.flags;
    EXPECT_EQ(ctx().ecx, c.ecx);
  }
}

TEST_F(InputStep, EffectsHitActFirst) {
  Set(opp(), 0x20, 0);
  Set(act(), 0x20, 0);
  SetCb32(kModes, 0xC000);
  Input(0);
  EXPECT_EQ(g_neighbours.hits, (std::vector<uint32_t>{act(), opp()}));
  g_neighbours.hits.clear();
  // Mode bit 14 alone concerns the opponent. The actor is still in state 0, yet it takes no hit
  // once the opponent has left that state.
  SetCb32(kModes, 0x4000);
  Set(opp(), 0x20, 1);
  Input(0);
  EXPECT_TRUE(g_neighbours.hits.empty()) << "only a character in state 0";
}

TEST_F(InputStep, StanceBitsFollowTheModes) {
  struct Case {
    uint32_t modes, before, after;
  };
  // Mode bits 4 and 5 are copied to bits 28 and 29 of the actor's flags. Stale stance bits are
  // cleared and the low bits stay.
  for (const Case& c : {Case{0x10, 0x20000000, 0x10000000}, Case{0x30, 0x10000001, 0x30000001},
                        Case{0, 0x30000002, 0x2}}) {
    SetCb32(kModes, c.modes);
    Set(act(), 0x130, c.before);
    Input(0);
    EXPECT_EQ(guest::Read32(act() + 0x130), c.after) << c.modes;
  }
}

TEST_F(InputStep, CopiedInputFromTheOpponent) {
  const uint32_t port = Scratch() + 0x3000;
  Set(opp(), 0x3C, port);
  Set(port, 0x14, 0x6);
  guest::Write16(opp() + 0x36E, 0x1A00);
  Input(0);
  // Fake buttons 0x42: bits 0 and 1 exchanged for heading 0, only they kept.
  EXPECT_EQ(Cb32(kRequests), 0x401u);
  // Only bit 9 differs from 0x1A00; without it nothing is copied.
  guest::Write16(opp() + 0x36E, 0x1800);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x400u);
}

TEST_F(InputStep, GaugeAndAlternateFrameBits) {
  SetCb32(kModes, 0x8);
  g_neighbours.gauge = 1;
  // The parity is read before the step advances the counter, so a stored 1 counts as an odd frame.
  SetCb16(kFrames, 1);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x440u);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x400u) << "even frame";
  SetCb32(kModes, 0x10008);
  Set(act(), 0x20, 0x35);  // 0x35 / 16 = 3
  SetCb16(kFrames, 1);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x400u);
  // 0x45 / 16 = 4 brings in 0x2000, which the 3 of state 0x35 did not.
  Set(act(), 0x20, 0x45);
  SetCb16(kFrames, 1);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x2400u);
}

TEST_F(InputStep, CounterOnceAStrikeBegins) {
  SetCb32(kModes, 0x800);  // k = 1
  Set(act(), 0x120, 0x108000);
  guest::Write8(act() + 0x134, 0x10);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x30u);
  EXPECT_EQ(Cb32(kModes), 0x800u | 1u << 30 | 1u << 29);
  Input(0);
  // Mode bit 30 remembers that this strike was answered; it clears once the 0x10 at offset 0x134
  // is gone, ready for the next strike.
  EXPECT_EQ(Cb32(kRequests), 0x400u) << "armed once per strike";
  guest::Write8(act() + 0x134, 0);
  Input(0);
  EXPECT_EQ(Cb32(kModes) & 1u << 30, 0u);
}

TEST_F(InputStep, CloseRangeReaction) {
  WriteFloats(0x13FD00, {0.0f});
  WriteFloats(0x14A374, {1.0f});
  // Read as 16-bit words in memory order, the table is 1, 2, 4, 8.
  WriteTable(0x994208, {0x00020001, 0x00080004});
  Set(act(), 0x124, 0x44000);  // bits 18 and 14
  Set(act(), 0x120, 0x02008000);
  guest::Write16(opp() + 0x144, 1);
  SetCb32(kModes, 0x80);
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x430u);
  EXPECT_EQ(Cb32(kModes), 0x80u | 1u << 31);

  // With bit 10 too, a character close across takes a random input word.
  SetCb32(kModes, 0x480 | 1u << 31);
  SetFloat(act(), 0x1A8, 0.5f);
  // 6 & 3 = 2 selects the word 4, which joins 0x400 in place of the earlier 0x30.
  g_neighbours.random = {0x6};
  Input(0);
  EXPECT_EQ(Cb32(kRequests), 0x404u) << "word 2 replaces the bits";
  SetFloat(act(), 0x1A8, std::nanf(""));
  Set(act(), 0x2A0, 1);
  Input(0);
  EXPECT_EQ(Cb32(kModes) & 1u << 31, 0u) << "a NaN counts as not across";
}

}  // namespace
}  // namespace character_test
