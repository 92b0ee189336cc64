// The frame clear and reset, the present, the device set-up and the two
// display-buffer steps.
#include <gmock/gmock.h>

#include "game/engine/engine_start.h"
#include "game/pads/pad_driver.h"
#include "tests/game-render-device/render_fixture.h"

using namespace render_test;
using namespace game::render_device;
using namespace game::render_device::display;
using testing::ElementsAre;

namespace {

// Guest address where the chain test registers a recorder, so a step that continues into its chain
// shows up in the call log.
constexpr uint32_t kChained = 0x61000;

class FrameTest : public RenderTest {
 protected:
  // Sets only the word at offset 4 of each of the three buffer records, the one both display steps
  // test and change. Offset 0 holds the buffer address and stays as it was.
  static void States(uint32_t a, uint32_t b, uint32_t c) {
    for (uint32_t k = 0; k < 3; ++k) guest::Write32(Record(k) + 4, k == 0 ? a : k == 1 ? b : c);
  }
  static std::vector<uint32_t> States() {
    return {guest::Read32(Record(0) + 4), guest::Read32(Record(1) + 4),
            guest::Read32(Record(2) + 4)};
  }
  // Everything FrameStateReset unbinds, bound.
  static void Bind() {
    // Each slot gets its own nonzero value, because AllUnbound takes zero to mean unbound.
    for (uint32_t s = 0; s < 4; ++s) {
      d3d::g_state.textures[s] = 0x1000 + s;
      d3d::g_state.palettes[s] = 0x2000 + s;
    }
    for (uint32_t s = 0; s < 3; ++s) d3d::g_state.streams[s] = {0x3000 + s, 16};
    d3d::g_state.vs_handle = 0x4001;
  }
  // Looks only at each stream's buffer, not its stride of 16, so a reset may leave the stride. A
  // false result means at least one binding survived, not that all did.
  static bool AllUnbound() {
    for (uint32_t s = 0; s < 4; ++s) {
      if (d3d::g_state.textures[s] != 0 || d3d::g_state.palettes[s] != 0) return false;
    }
    for (uint32_t s = 0; s < 3; ++s) {
      if (d3d::g_state.streams[s].buffer != 0) return false;
    }
    return d3d::g_state.vs_handle == 0;
  }
};

// The mode word outlives the call that sets it: sub_00016C50 stores it, sub_00016A50 reads it
// back, and the later reset sub_00016C80 depends on it.
TEST_F(FrameTest, ClearModesAndTheResetThatOnlyModeThreeStops) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    Calls().clear();
    CallCdecl(sub_00016C50, {mode});
    EXPECT_EQ(guest::Read32(kClearMode), mode);
    const auto clears = CallsTo(kClear);
    ASSERT_EQ(clears.size(), 1u);
    // Arguments are logged as 32-bit words, so the 1.0f is compared by its bit pattern.
    EXPECT_THAT(clears[0].args, ElementsAre(0u, 0u, 0xF3u, 0u, guest::F(1.0f), 0u));
  }
  struct Case {
    uint32_t mode;
    bool reset;
  };
  // Modes 3, 4 and 0xFFFFFFFF skip the clear, but only 3 also holds back the reset. Mode 0 comes
  // last to show that clearing and resetting both work again after the others.
  for (const Case& c : {Case{3, false}, Case{4, true}, Case{0xFFFFFFFF, true}, Case{0, true}}) {
    SCOPED_TRACE(c.mode);
    Calls().clear();
    CallCdecl(sub_00016C50, {c.mode});
    EXPECT_EQ(CallsTo(kClear).empty(), c.mode != 0);
    EXPECT_EQ(CallCdecl(sub_00016A50), c.mode);
    // Bound anew in each case, since a reset in the case before has emptied the slots.
    Bind();
    CallCdecl(sub_00016C80);
    EXPECT_EQ(AllUnbound(), c.reset);
  }
}

TEST_F(FrameTest, PresentFramePassesTheSwapCount) {
  // 41 is what the fixture's fake at kPresent returns, so the frame routine must hand that result
  // on unchanged.
  EXPECT_EQ(CallCdecl(sub_00026C60), 41u);
  const auto presents = CallsTo(kPresent);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_THAT(presents[0].args, ElementsAre(0u));
}

TEST_F(FrameTest, DeviceSetUpFillsTheRecordsAndAppliesTheBlock) {
  const uint32_t block = Data(84);
  // Every byte holds its own offset, so a copied byte tells where in the block it came from: byte
  // 40 must read 40 in a record, byte 20 must read 20 in the pending copy.
  for (uint32_t i = 0; i < 84; ++i) guest::Write8(block + i, static_cast<uint8_t>(i));
  guest::Write8(block + 80, 1);
  guest::Write8(block + 81, 0);
  guest::Write8(block + 82, 1);
  // The flag and the two counts start nonzero, so the zeros expected below can only come from the
  // set-up itself.
  guest::Write8(kChangeFlag, 1);
  guest::Write32(kCountChain, 5);
  guest::Write32(kFramesShown, 9);
  // The middle buffer address is zero. Its record gets state 0 and is left out of the count,
  // giving states 2, 0, 2 and a buffer count of 2.
  CallCdecl(sub_00026C70, {block, 0xA000, 0, 0xC000});

  EXPECT_THAT(States(), ElementsAre(2u, 0u, 2u));
  EXPECT_EQ(guest::Read32(kBufferCount), 2u);
  EXPECT_EQ(guest::Read32(Record(2)), 0xC000u);
  EXPECT_EQ(guest::Read8(kChangeFlag), 0u);
  EXPECT_EQ(guest::Read8(Record(1) + 8 + 40), 40u);
  EXPECT_EQ(guest::Read8(Record(1) + 8 + 84), 0u);  // the change flag as copied
  EXPECT_EQ(guest::Read8(kPending + 20), 20u);
  EXPECT_EQ(guest::Read32(kCountChain), 0u);
  EXPECT_EQ(guest::Read32(kRate), 60u);
  EXPECT_EQ(guest::Read32(kFramesShown), 0u);
  // Set-up installs the two display steps as the pad driver's callbacks: the advance step
  // sub_00026B70 as A and the frame count step sub_00026A20 as B.
  EXPECT_EQ(guest::Read32(::pads::kCallbackA), 0x26B70u);
  EXPECT_EQ(guest::Read32(::pads::kCallbackB), 0x26A20u);
  // The block's write and depth bytes through the cache.
  EXPECT_EQ(guest::Read8(cache::kColourWrite), 1u);
  EXPECT_EQ(guest::Read8(cache::kAlphaWrite), 0u);
  EXPECT_EQ(guest::Read32(cache::kDepthFunc), 0x203u);
  EXPECT_EQ(state().Method(0x354), 0x203u);
  EXPECT_EQ(state().Method(0x358), 0x00010101u);
}

// With kind 3 the call must still come back, and byte 80 of the block must still reach the colour
// write entry.
TEST_F(FrameTest, BlockWithAnUnknownKindIsReportedAndReturns) {
  const uint32_t block = Data(84);
  guest::Fill(block, 0, 84);
  guest::Write8(block + 80, 1);
  CallCdecl(sub_000267D0, {block, 0, 3});
  EXPECT_EQ(guest::Read8(cache::kColourWrite), 1u);
}

// The wanted state goes in through edx; eax returns the record index, or 0xFFFFFFFF if no record
// has it. ecx is left on the matching state word, and after a miss it stands 0x60 bytes beyond the
// third one, past the last record compared.
TEST_F(FrameTest, SearchReportsTheIndexAndTheStateWord) {
  States(2, 5, 6);
  EXPECT_EQ(CallCdecl(sub_00026770, {}, {.edx = 6}), 2u);
  EXPECT_EQ(ctx().ecx, 0x9C3C7Cu);
  EXPECT_EQ(CallCdecl(sub_00026770, {}, {.edx = 7}), 0xFFFFFFFFu);
  EXPECT_EQ(ctx().ecx, 0x9C3CDCu);
}

TEST_F(FrameTest, AdvanceStepMovesTheBuffersAlong) {
  // One step turns state 7 into 2, 6 into 7 and 5 into 6, each record moving once: 7, 6, 5 becomes
  // 2, 7, 6.
  States(7, 6, 5);
  CallCdecl(sub_00026B70);
  EXPECT_THAT(States(), ElementsAre(2u, 7u, 6u));

  // With a reshow requested, the record in state 8 goes back to 7, the request is cleared and the
  // pending block is applied, seen here by its byte 80 reaching the colour write entry.
  States(8, 2, 0);
  guest::Write32(kReshow, 1);
  guest::Write32(Record(0), 0xA000);
  guest::Write8(kPending + 80, 1);
  CallCdecl(sub_00026B70);
  EXPECT_THAT(States(), ElementsAre(7u, 2u, 0u));
  EXPECT_EQ(guest::Read32(kReshow), 0u);
  EXPECT_EQ(guest::Read8(cache::kColourWrite), 1u);  // the pending unit applied
}

// A period is kRate steps long. The first 45 of the 60 steps find a buffer in state 6 and count as
// shown; the other 15 do not. The 60th step publishes 45 and restarts both counters.
TEST_F(FrameTest, FrameCountStepMeasuresFramesShownPerPeriod) {
  guest::Write32(kRate, 60);
  for (int i = 0; i < 60; ++i) {
    // Written before every step, so no step depends on the states the previous one left.
    States(i < 45 ? 6 : 2, 0, 0);
    CallCdecl(sub_00026A20);
    // The last step is left out because it ends the period, and kSteps is then 0 instead of 60.
    if (i < 59) {
      EXPECT_EQ(guest::Read32(kSteps), static_cast<uint32_t>(i + 1));
    }
  }
  EXPECT_EQ(guest::Read32(kFramesShown), 45u);
  EXPECT_EQ(guest::Read32(kSteps), 0u);
  EXPECT_EQ(guest::Read32(kShownSteps), 0u);
}

// With one buffer and a reshow requested, the record in state 7 moves to 8 and the step counts as
// shown, while the record in state 2 is left alone.
TEST_F(FrameTest, SingleBufferReshowRequest) {
  guest::Write32(kBufferCount, 1);
  guest::Write32(kReshow, 1);
  States(2, 0, 7);
  CallCdecl(sub_00026A20);
  EXPECT_THAT(States(), ElementsAre(2u, 0u, 8u));
  EXPECT_EQ(guest::Read32(kShownSteps), 1u);
  // No record in state 7 or 2: nothing changes.
  States(0, 0, 5);
  CallCdecl(sub_00026A20);
  EXPECT_THAT(States(), ElementsAre(0u, 0u, 5u));
  EXPECT_EQ(guest::Read32(kShownSteps), 1u);
}

// The recorder reads two words from the stack, so 11, 12 and 13, 14 arrive only if each step
// enters its chain with the stack pointer as it was on entry. The 77 shows that the chained
// routine's result becomes the step's own.
TEST_F(FrameTest, StepsContinueIntoTheirChainsWithTheStackAsReceived) {
  RegisterGuest(kChained, &Recorder<kChained, 2, false, 77>);
  EXPECT_EQ(CallCdecl(sub_00026790, {kChained}), 0u);
  EXPECT_EQ(CallCdecl(sub_000267A0, {kChained}), 0u);
  EXPECT_EQ(CallCdecl(sub_00026A20, {11, 12}), 77u);
  EXPECT_EQ(CallCdecl(sub_00026B70, {13, 14}), 77u);
  const auto chained = CallsTo(kChained);
  ASSERT_EQ(chained.size(), 2u);
  EXPECT_THAT(chained[0].args, ElementsAre(11u, 12u));
  EXPECT_THAT(chained[1].args, ElementsAre(13u, 14u));
  // The setter returns the routine it replaces, here the one installed above; passing 0 takes the
  // chain out again.
  EXPECT_EQ(CallCdecl(sub_00026790, {0}), kChained);
}

TEST_F(FrameTest, OptionWordAndBlockReplacementSetTheChangeFlag) {
  const uint32_t part = Data(60);
  guest::Fill(part, 0x5A, 60);
  CallCdecl(sub_000269E0, {part});
  // Byte 59 is the last of the 60, so the whole part must have been copied.
  EXPECT_EQ(guest::Read8(kParams + 59), 0x5Au);
  EXPECT_EQ(guest::Read8(kChangeFlag), 1u);
  // Cleared between the two calls, so the option word has to raise the flag by itself.
  guest::Write8(kChangeFlag, 0);
  EXPECT_EQ(CallCdecl(sub_00026A00, {3}), 3u);
  EXPECT_EQ(guest::Read32(kOptionWord), 3u);
  EXPECT_EQ(guest::Read8(kChangeFlag), 1u);
}

TEST_F(FrameTest, BitCountAndStrideCases) {
  EXPECT_EQ(CallCdecl(sub_000266C0, {0xFFFFFFFF}), 32u);
  EXPECT_EQ(CallCdecl(sub_000266C0, {0}), 0u);
  // Bits 31, 8 and 0 are set, hence 3. The argument is still whole in edx, and ecx ends at 32, the
  // number of bits gone through.
  EXPECT_EQ(CallCdecl(sub_000266C0, {0x80000101}), 3u);
  EXPECT_EQ(ctx().edx, 0x80000101u);
  EXPECT_EQ(ctx().ecx, 32u);

  // The routine jumps through this table in guest memory, so the test must supply it. Entry 0
  // leads to the body that returns 0, and the values checked fit three times the index: 1 gives 3,
  // 9 gives 27.
  WriteTable(0x2673C, {0x26736, 0x26700, 0x26706, 0x2670C, 0x26712, 0x26718, 0x2671E, 0x26724,
                       0x2672A, 0x26730});
  EXPECT_EQ(CallCdecl(sub_000266F0, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000266F0, {1}), 3u);
  EXPECT_EQ(CallCdecl(sub_000266F0, {9}), 27u);
  // Entry 1's body, which returns 3, is planted just past the tenth entry. Getting 0 for index 10
  // therefore shows that the range check comes before the table read.
  guest::Write32(0x2673C + 40, 0x26700);  // past the table: not read
  EXPECT_EQ(CallCdecl(sub_000266F0, {10}), 0u);
}

}  // namespace
