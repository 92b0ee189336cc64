// The render-state cache, its broadcast, the draw-state records, the stage
// counter and the pending records. This binary's wrappers record each call
// and then run the wrapper's own body, so the tests see both what got
// through the cache and what reached the device.
#include <gmock/gmock.h>

#include <bit>

#include "game/pools/fixed_pool.h"
#include "tests/game-render-device/render_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0005A1F0)

using namespace render_test;
using namespace game::render_device;
using testing::ElementsAre;

namespace {

// Wrapper calls in order, each with its address and stack arguments. Kept apart from Calls(),
// which holds what the registered fakes saw.
std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& Wrapped() {
  static std::vector<std::pair<uint32_t, std::vector<uint32_t>>> s_calls;
  return s_calls;
}

std::vector<uint32_t> WrappedAddresses() {
  std::vector<uint32_t> out;
  for (const auto& c : Wrapped()) out.push_back(c.first);
  return out;
}

// Reads the arguments relative to the guest stack as it stands on entry, so it has to run before
// the wrapper's body returns and moves the stack pointer.
void Note(X86Context& ctx, uint32_t address, int args) {
  std::vector<uint32_t> a;
  for (int i = 0; i < args; ++i) a.push_back(guest::Arg(ctx, i));
  Wrapped().emplace_back(address, a);
}

}  // namespace

// ADDR is pasted into both the symbol names and a hex literal, so it must be the eight hex digits
// without 0x. ARGS is how many stack words to log. The real body still runs, which is why tests
// can check device state as well.
#define RECORDED_WRAPPER(ADDR, ARGS)                           \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) { \
    Note(ctx, 0x##ADDR, ARGS);                                 \
    __imp__sub_##ADDR(ctx, base);                              \
  }

RECORDED_WRAPPER(000353B0, 1)
RECORDED_WRAPPER(000353E0, 1)
RECORDED_WRAPPER(00035410, 4)
RECORDED_WRAPPER(000354A0, 3)
RECORDED_WRAPPER(000354E0, 5)
RECORDED_WRAPPER(00035530, 1)
RECORDED_WRAPPER(000356C0, 2)
RECORDED_WRAPPER(000356F0, 2)
RECORDED_WRAPPER(00035730, 1)
RECORDED_WRAPPER(00035380, 1)

namespace {

class StateCacheTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The base set-up knows nothing of this log, so it is emptied here, or calls from the previous
    // test would be counted.
    Wrapped().clear();
  }
};

TEST_F(StateCacheTest, RepeatedValuesAreDroppedAndInvalidationResetsByteEntries) {
  CallCdecl(sub_0001F570, {5, 7});
  // 0x105 has the low byte 5, the same as the entry, so this second call is dropped.
  CallCdecl(sub_0001F570, {0x105, 7});  // only the low byte is kept and compared
  EXPECT_EQ(Wrapped().size(), 1u);
  // The byte is scaled before it reaches the device: 5 * 0.25 = 1.25.
  EXPECT_EQ(std::bit_cast<float>(state().render_states[157]), 5 * kByteScaleValue);

  CallCdecl(sub_0001F7C0);
  // Dropped although the cache was just invalidated: the byte matches its reset value 0 and the
  // other value is still 7. A caller that needs 0 to go through cannot rely on this invalidation.
  CallCdecl(sub_0001F570, {0, 7});  // byte entry reset to 0, value entry kept
  EXPECT_EQ(Wrapped().size(), 1u);
  CallCdecl(sub_0001F570, {1, 7});
  ASSERT_EQ(Wrapped().size(), 2u);
  EXPECT_THAT(Wrapped()[1].second, ElementsAre(1u, 7u));

  // The cull mode entry is -1 after invalidation, so any value goes through.
  CallCdecl(sub_0001F5B0, {0xFFFFFFFF});
  // 0xFFFFFFFF equals the invalidated entry itself, so it is the one value that is not forwarded
  // and the count stays at 2.
  EXPECT_EQ(Wrapped().size(), 2u);
  CallCdecl(sub_0001F5B0, {2});
  EXPECT_EQ(state().render_states[147], 2u);
}

TEST_F(StateCacheTest, EnableAndWriteCompareAsBooleans) {
  CallCdecl(sub_0001F630, {1, 0x203, 1});
  // 5 and 9 count as the 1s already cached, so nothing goes out. When the comparison then changes
  // to 0x207, the wrapper receives plain 1s, not 5 and 9.
  CallCdecl(sub_0001F630, {5, 0x203, 9});
  EXPECT_THAT(WrappedAddresses(), ElementsAre(0x354A0u));
  CallCdecl(sub_0001F630, {5, 0x207, 9});
  ASSERT_EQ(Wrapped().size(), 2u);
  EXPECT_THAT(Wrapped()[1].second, ElementsAre(1u, 0x207u, 1u));

  guest::Write8(cache::kColourWrite, 0);
  // 0x100 has a zero low byte yet switches the write on: the whole word is tested against zero,
  // unlike the byte entries that keep only the low byte.
  CallCdecl(sub_0001F760, {0x100});
  EXPECT_EQ(guest::Read8(cache::kColourWrite), 1u);
  EXPECT_THAT(Wrapped().back().second, ElementsAre(1u));
  EXPECT_EQ(state().Method(0x358) & 0x00010101u, 0x00010101u);
}

TEST_F(StateCacheTest, AfterInvalidationARecordReachesEveryWrapper) {
  // Every group differs from the invalidated cache.
  const uint32_t record = Data(36);
  WriteTable(record, {0x7F | (0x40 << 8) | (3 << 16) | (9u << 24), 2, 0x302, 0x303, 0, 0x201, 0x206,
                      11, 12});
  // The first pass only fills the cache. The same record applied again must then be silent, both
  // in the wrappers and in the notifications.
  CallCdecl(sub_0001FAC0, {0, record});
  Wrapped().clear();
  Calls().clear();
  CallCdecl(sub_0001FAC0, {0, record});
  EXPECT_TRUE(Wrapped().empty());
  EXPECT_TRUE(Calls().empty());

  // After this invalidation the unchanged record goes out in full, and the wrappers must be
  // reached in exactly the order listed.
  CallCdecl(sub_0001F7F0);
  CallCdecl(sub_0001FAC0, {0, record});
  EXPECT_THAT(WrappedAddresses(),
              ElementsAre(0x353E0u, 0x353B0u, 0x35410u, 0x354A0u, 0x354E0u, 0x35730u));
  // The two notification entries reach the empty routine.
  const auto notes = CallsTo(game::kEmptyRoutine);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].args[0], 1u);
  // 9 is the top byte of the record's first word, passed on to the notification.
  EXPECT_EQ(notes[0].args[1], 9u);
  EXPECT_EQ(notes[1].args[0], 1u);

  EXPECT_EQ(state().Method(0x304), 1u);
  EXPECT_EQ(state().Method(0x344), 0x302u);
  EXPECT_EQ(state().Method(0x354), 0x201u);
  EXPECT_EQ(state().Method(0x35C), 1u);
  EXPECT_EQ(state().Method(0x33C), 0x206u);
  EXPECT_EQ(state().Method(0x340), 0x40u);
  EXPECT_EQ(state().Method(0x310), 1u);
  // All four bytes are set because colour and alpha write are both on; with alpha write off the
  // top byte is 0, as in the device set-up test.
  EXPECT_EQ(state().Method(0x358), 0x01010101u);
}

// A zero record pointer makes the routine work the state out from the flag word alone. The three
// calls share one cache, so each shows what its flags change from the call before.
TEST_F(StateCacheTest, DefaultStateForTwoDimensionalDrawing) {
  CallCdecl(sub_0001F7F0);
  CallCdecl(sub_0001FAC0, {0x68000002, 0});
  EXPECT_EQ(state().Method(0x304), 1u);
  EXPECT_EQ(guest::Read32(cache::kBlendMode), 0x8006u);
  // 770 and 771 are the 0x302 and 0x303 that the record test passes explicitly.
  EXPECT_EQ(state().Method(0x344), 770u);
  EXPECT_EQ(state().Method(0x348), 771u);
  // 519 is 0x207. With depth write on, the comparison below becomes 515, which is 0x203.
  EXPECT_EQ(state().Method(0x354), 519u);
  EXPECT_EQ(state().Method(0x35C), 0u);
  EXPECT_EQ(state().render_states[143], 1u);
  EXPECT_EQ(state().Method(0x33C), 519u);  // no cut-out without depth write
  EXPECT_EQ(guest::Read8(cache::kNoteBit8), 1u);
  EXPECT_EQ(state().Method(0x310), 0u);

  // With depth write on, the cut-out test: alpha greater.
  CallCdecl(sub_0001FAC0, {0x40000000, 0});
  EXPECT_EQ(state().Method(0x354), 515u);
  EXPECT_EQ(state().Method(0x35C), 1u);
  EXPECT_EQ(state().Method(0x33C), 516u);
  EXPECT_EQ(guest::Read8(cache::kNoteBit8), 0u);
  // Without blending bit: mode 0 switches blending off.
  CallCdecl(sub_0001FAC0, {0, 0});
  EXPECT_EQ(state().Method(0x304), 0u);
}

// Handler A is the real cache invalidation, recognised by the cull mode entry turning to
// 0xFFFFFFFF; B and C are fakes that are simply counted.
constexpr uint32_t kHandlerA = 0x1F7C0, kHandlerB = 0x60000, kHandlerC = 0x60010;

TEST_F(StateCacheTest, BroadcastRunsTheHandlersTheMaskSelects) {
  RegisterGuest(kHandlerB, &Recorder<kHandlerB, 0>);
  RegisterGuest(kHandlerC, &Recorder<kHandlerC, 0>);
  // Pairs of mask and handler address, closed by a zero mask. A handler runs when its mask shares
  // a bit with the argument: 16 meets 0x10 and 0x11 but not 0x1, so B and C run and the cull mode
  // stays 3.
  WriteTable(0x14C380, {0x1, kHandlerA, 0x10, kHandlerB, 0x11, kHandlerC, 0, 0});
  guest::Write32(cache::kCullMode, 3);
  CallCdecl(sub_0001F860, {16});
  EXPECT_EQ(CallsTo(kHandlerB).size(), 1u);
  EXPECT_EQ(CallsTo(kHandlerC).size(), 1u);
  EXPECT_EQ(guest::Read32(cache::kCullMode), 3u);
  CallCdecl(sub_0001F860, {0xFFFFFFFF});
  EXPECT_EQ(CallsTo(kHandlerB).size(), 2u);
  EXPECT_EQ(guest::Read32(cache::kCullMode), 0xFFFFFFFFu);

  // A zero mask ends the walk even with a handler beside it, so B's count stays at 2 although
  // every bit is asked for.
  WriteTable(0x14C380, {0, kHandlerB});
  CallCdecl(sub_0001F860, {0xFFFFFFFF});
  EXPECT_EQ(CallsTo(kHandlerB).size(), 2u);
}

TEST_F(StateCacheTest, StageSlotsAndTheCounter) {
  // Builds the sixteen-entry jump table in guest memory, with targets four bytes apart from
  // 0x20420.
  for (uint32_t i = 0; i < 16; ++i) guest::Write32(0x20480 + 4 * i, 0x20420 + 4 * i);
  for (uint32_t position : {0u, 7u, 15u}) {
    EXPECT_EQ(CallCdecl(sub_00020410, {position}), position);
  }
  // Positions past the table give 15. The comparison is unsigned, so 0xFFFFFFFF lands there too
  // instead of indexing backwards.
  EXPECT_EQ(CallCdecl(sub_00020410, {16}), 15u);
  EXPECT_EQ(CallCdecl(sub_00020410, {0xFFFFFFFF}), 15u);

  CallCdecl(sub_000203F0);
  // Returns the counter and then advances it, so two calls give 0 and 1, and the plain read
  // afterwards gives 2.
  EXPECT_EQ(CallCdecl(sub_000205B0), 0u);
  EXPECT_EQ(CallCdecl(sub_000205B0), 1u);
  EXPECT_EQ(CallCdecl(sub_00020400), 2u);
}

TEST_F(StateCacheTest, PendingRecordsAreServedWithTheirCodesAndCleared) {
  WriteTable(0x20524, {0x204D0, 0x204E0, 0x204F0, 0x20500});
  // Four records of three words: two values and a pending flag. Any nonzero flag counts, so the
  // first (1) and the third (5) are served, with codes 2 and 0 ahead of their values. Their flags
  // lie at 0x9A20F0 and 0x9A2108 and end up zero.
  WriteTable(0x9A20E8, {10, 11, 1, 20, 21, 0, 30, 31, 5, 40, 41, 0});
  CallCdecl(sub_000204C0);
  const auto notes = CallsTo(game::kEmptyRoutine);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_THAT(Args(notes[0], 3), ElementsAre(2u, 10u, 11u));
  EXPECT_THAT(Args(notes[1], 3), ElementsAre(0u, 30u, 31u));
  EXPECT_EQ(guest::Read32(0x9A20F0), 0u);
  EXPECT_EQ(guest::Read32(0x9A2108), 0u);

  WriteTable(0x9A20E8, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  // Clears all four flags, 12 bytes apart. The result is the loop pointer one step past the last
  // flag: 0x9A20F0 + 4 * 12 = 0x9A2120.
  EXPECT_EQ(CallCdecl(sub_00020580), 0x9A2120u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(guest::Read32(0x9A20F0 + 12 * k), 0u);
  guest::Write32(0x9A2108, 1);
  guest::Write32(0x9A20FC, 1);
  // Enters the same loop past its start, with eax already on the third flag. That flag is cleared,
  // while the second, at 0x9A20FC, lies behind the pointer and keeps its 1.
  CallCdecl(sub_00020587, {}, {.eax = 0x9A2108});
  EXPECT_EQ(guest::Read32(0x9A2108), 0u);
  EXPECT_EQ(guest::Read32(0x9A20FC), 1u);
}

TEST_F(StateCacheTest, RenderPoolsAreRegisteredWithTheirSizes) {
  // Registration has to come first, since the strides checked below are read from the pool records
  // it fills in.
  CallCdecl(sub_0001FFA0);
  EXPECT_EQ(CallCdecl(sub_0001FFD0), 0x9A20B8u);
  EXPECT_EQ(CallCdecl(sub_0001FFE0), 0x9A2050u);
  EXPECT_EQ(CallCdecl(sub_0001FFF0), 0x9A207Cu);
  EXPECT_EQ(game::pools::Pool{0x9A20B8}.stride(), 28u);
  EXPECT_EQ(game::pools::Pool{0x9A2050}.stride(), 20u);
  EXPECT_EQ(game::pools::Pool{0x9A207C}.stride(), 48u);
}

}  // namespace
