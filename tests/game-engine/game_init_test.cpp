// GameInit: the settings, EngineInit, the entry lists and the reserves, with
// every pool wrapper and getter standing in by name.
#include <gmock/gmock.h>

#include <cstdio>
#include <iterator>
#include <utility>

#include "game/entries/entry_lists.h"
#include "tests/game-engine/engine_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00026C70)
STAND_IN_ROUTINE(0001F860)
STAND_IN_ROUTINE(0005A1F0)
STAND_IN_ROUTINE(000272D0)
STAND_IN_ROUTINE(00014B30)
STAND_IN_ROUTINE(00019090)
STAND_IN_ROUTINE(00011000)
STAND_IN_ROUTINE(00015840)
STAND_IN_ROUTINE(0001BE60)
STAND_IN_ROUTINE(0001BE90)
STAND_IN_ROUTINE(0001D960)
STAND_IN_ROUTINE(0001FFA0)
STAND_IN_ROUTINE(0001EAD0)
STAND_IN_ROUTINE(000147F0)
STAND_IN_ROUTINE(000190B0)
STAND_IN_ROUTINE(000190C0)
STAND_IN_ROUTINE(00011020)
STAND_IN_ROUTINE(00015830)
STAND_IN_ROUTINE(0001BE50)
STAND_IN_ROUTINE(0001BE80)
STAND_IN_ROUTINE(0001D980)
STAND_IN_ROUTINE(0001D990)
STAND_IN_ROUTINE(0001EAC0)
STAND_IN_ROUTINE(0001FFD0)
STAND_IN_ROUTINE(0001FFE0)
STAND_IN_ROUTINE(0001FFF0)

namespace {

using namespace game::engine;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_engine_start::Calls;
using testing_engine_start::kBodies;

}  // namespace

// PoolGrow records what is reserved and grows nothing.
extern "C" void sub_0001C390(X86Context& ctx, uint8_t*) {
  char text[32];
  std::snprintf(text, sizeof text, "grow %X %u", guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  Calls().push_back(text);
  ctx.eax = guest::Arg(ctx, 1);
  guest::Return(ctx);
}

namespace {

// Which pools each wrapper registers, and what each getter returns.
struct Wrapper {
  uint32_t address;
  std::vector<std::pair<uint32_t, uint32_t>> pools;  // pool, element size
};
const Wrapper kWrappers[] = {
    {0x19090, {{0x9A1D6C, 8}, {0x9A1D98, 12}}},
    {0x11000, {{0x9A0F64, 28}}},
    {0x15840, {{0x9A1B14, 48}}},
    {0x1BE60, {{0x9A1EBC, 12}}},
    {0x1BE90, {{0x9A1E90, 48}}},
    {0x1D960, {{0x9A1F18, 28}, {0x9A1F44, 12}}},
    {0x1FFA0, {{0x9A20B8, 28}, {0x9A2050, 20}, {0x9A207C, 48}}},
    {0x1EAD0, {{0x9A1FC8, 40}}},
    {0x147F0, {{0x9A1ABC, 72}}},
};
const std::pair<uint32_t, uint32_t> kGetters[] = {
    {0x190B0, 0x9A1D6C}, {0x190C0, 0x9A1D98}, {0x11020, 0x9A0F64}, {0x15830, 0x9A1B14},
    {0x1BE50, 0x9A1EBC}, {0x1BE80, 0x9A1E90}, {0x1D980, 0x9A1F18}, {0x1D990, 0x9A1F44},
    {0x1EAC0, 0x9A1FC8}, {0x1FFD0, 0x9A20B8}, {0x1FFE0, 0x9A2050}, {0x1FFF0, 0x9A207C},
};

// The renderer's and scene tree's set-up routines do nothing here; the batch
// words are recorded.
constexpr uint32_t kBatchWords = 0x14B30;  // (a, b)
void Silent(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
void BatchWords(X86Context& ctx, uint8_t*) {
  Calls().push_back("batch " + std::to_string(guest::Arg(ctx, 0)) + " " +
                    std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// A wrapper registers its pools; a getter answers its pool.
template <size_t kIndex>
void Registration(X86Context& ctx, uint8_t*) {
  for (const auto& [pool, size] : kWrappers[kIndex].pools)
    guest::Call(ctx, sub_0001C520, {pool, size, 4});
  guest::Return(ctx);
}
template <size_t kIndex>
void Getter(X86Context& ctx, uint8_t*) {
  ctx.eax = kGetters[kIndex].second;
  guest::Return(ctx);
}

template <size_t... I>
void StandInWrappers(std::index_sequence<I...>) {
  (harness::StandIn(kWrappers[I].address, Registration<I>), ...);
}
template <size_t... I>
void StandInGetters(std::index_sequence<I...>) {
  (harness::StandIn(kGetters[I].first, Getter<I>), ...);
}

class GameInit : public testing_engine_start::EngineStartTest {
 protected:
  void SetUp() override {
    EngineStartTest::SetUp();
    // The settings GameInit makes, as this test's table routes them: options
    // 0..2 to the unread settings, 3 to the arena limit, 4 to the device block.
    WriteTable(kConfigureCases, {kBodies[0], kBodies[1], kBodies[5], kBodies[3], kBodies[6],
                                 kBodies[2], kBodies[4]});
    for (uint32_t i = 0; i < 60; ++i) guest::Write8(0x14CC14 + i, 0);
    WriteTable(game::entries::kDefaultConfig, {0x00070507u, 0});
    for (const uint32_t address : {0x26C70u, 0x1F860u, 0x5A1F0u, 0x272D0u})
      harness::StandIn(address, Silent);
    harness::StandIn(kBatchWords, BatchWords);
    StandInWrappers(std::make_index_sequence<std::size(kWrappers)>{});
    StandInGetters(std::make_index_sequence<std::size(kGetters)>{});
  }
};

TEST_F(GameInit, ConfiguresRegistersThePoolsSetsUpTheListsAndReserves) {
  CallCdecl(sub_00079790);
  EXPECT_EQ(guest::Read32(kSettingA), 0x40000u);
  EXPECT_EQ(guest::Read32(kSettingB), 2u);
  EXPECT_EQ(guest::Read32(kSettingC), 2u);
  EXPECT_EQ(guest::Read32(kArenaLimit), 0x80000u);
  EXPECT_EQ(guest::Read32(kDeviceConfig), 0x14CC14u);
  EXPECT_EQ(guest::Read32(kMainArenaEnd) - guest::Read32(kMainArenaStart), 0x80000u);
  EXPECT_EQ(guest::Read32(kInitialised), 1u);

  // The fourteen engine pools in order, then the entry lists' two (newest first).
  std::vector<uint32_t> listed;
  for (uint32_t p = guest::Read32(game::pools::kPoolList); p != 0; p = guest::Read32(p + 40)) {
    listed.push_back(p);
  }
  EXPECT_THAT(listed, ElementsAreArray<uint32_t>(
                          {game::entries::kNodePool, game::entries::kEntryPool, 0x9A1ABC, 0x9A1FC8,
                           0x9A207C, 0x9A2050, 0x9A20B8, 0x9A1F44, 0x9A1F18, 0x9A1E90, 0x9A1EBC,
                           0x9A1B40, 0x9A1B14, 0x9A0F64, 0x9A1D98, 0x9A1D6C}));

  EXPECT_EQ(guest::Read8(game::entries::kHighestList), 63);
  EXPECT_EQ(guest::Read8(game::entries::kHighestLayer), 5);
  EXPECT_EQ(guest::Read8(game::entries::kHighestWalk), 3);
  EXPECT_THAT(Calls(), ElementsAre("batch 0 0", "grow 9C3AA0 550", "grow 9A0F64 650",
                                   "grow 9A1B14 3000", "grow 9A1B40 1400", "grow 9A1D6C 3100",
                                   "grow 9A1EBC 1100", "grow 9A1E90 700", "grow 9A1F18 250",
                                   "grow 9A1F44 200", "grow 9A1FC8 10"));
}

}  // namespace
