// The scene object's small commands and the node helpers.
#include "game/actors/actor_messages.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

class SceneCommandsTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    object_ = NewObject(1);
  }
  void Gauge(int32_t amount) { CallCdecl(sub_0006A0C0, {object_, static_cast<uint32_t>(amount)}); }
  uint32_t object_ = 0;
};

// The sum is not cut to a maximum: 1999 + 500 is stored as 2499 and sets the full flag, and that
// flag then blocks further additions.
TEST_F(SceneCommandsTest, GaugeFillsUntilFull) {
  Set(object_ + kObjectGauge, 1999);
  Gauge(500);
  EXPECT_EQ(I32(object_ + kObjectGauge), 2499);
  EXPECT_EQ(guest::Read32(object_) & kObjectGaugeFull, kObjectGaugeFull);
  Gauge(500);
  EXPECT_EQ(I32(object_ + kObjectGauge), 2499);

  // Clears the full flag, which would otherwise block the next change too.
  Set(object_, 0);
  Set(object_ + kObjectGauge, 300);
  Gauge(-100);
  EXPECT_EQ(I32(object_ + kObjectGauge), 200);
  Set(object_, static_cast<int32_t>(kObjectNoDamage));
  Gauge(100);
  EXPECT_EQ(I32(object_ + kObjectGauge), 200);
}

TEST_F(SceneCommandsTest, ReleaseTwiceIsHarmless) {
  Set(object_ + kObjectBurstModel, 0x4000);
  // Fills only the slot at offset 12, so the release has to go past empty debris slots to find it.
  Set(object_ + kObjectDebrisModels + 12, 0x4100);
  CallCdecl(sub_00069EA0, {object_});
  EXPECT_EQ(CallsOf("release").size(), 3u);  // parts, burst and one debris set
  EXPECT_EQ(CallsOf("setfree").size(), 2u);  // burst and entry shapes
  for (uint32_t at = 16; at <= 52; at += 4) EXPECT_EQ(guest::Read32(object_ + at), 0u) << at;
  for (uint32_t at = 72; at <= 80; at += 4) EXPECT_EQ(guest::Read32(object_ + at), 0u) << at;
  Calls().clear();
  // The first call zeroed the stored pointers, so the second finds nothing left to give back.
  CallCdecl(sub_00069EA0, {object_});
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SceneCommandsTest, ResetKeepsWordTwelveAndTheHoldings) {
  // Fills all 176 bytes with 7, so that a word still reading 7 after the reset is one it kept,
  // such as word 12 and the query value.
  for (uint32_t at = 0; at < 176; at += 4) Set(object_ + at, 7);
  CallCdecl(sub_0006A130, {object_});
  EXPECT_EQ(I32(object_ + 12), 7);
  EXPECT_EQ(I32(object_ + kObjectPartsModel), 0);
  EXPECT_EQ(I32(object_ + 108), 0);
  EXPECT_EQ(I32(object_ + 112), -1);
  EXPECT_EQ(I32(object_ + 120), -1);
  EXPECT_EQ(I32(object_ + kObjectDampPeriod), 2);
  EXPECT_EQ(F32(object_ + kObjectMatrix), 1.0f);
  EXPECT_EQ(F32(object_ + kObjectMatrix + 4), 0.0f);
  EXPECT_EQ(I32(object_ + kObjectQueryValue), 7);
}

TEST_F(SceneCommandsTest, StatusRecordAccessors) {
  WriteFloats(kImageZero, {0.0f});
  // While no object is set in the message record, the accessors fall back to zero and to the
  // identity block. Afterwards the matrix is answered as an address inside the object, not as a
  // copy.
  EXPECT_EQ(CallFloat(__imp__sub_00069FD0), 0.0);
  EXPECT_EQ(CallCdecl(sub_00069FF0), kIdentityBlock);
  Set(message_ + 44, static_cast<int32_t>(object_));
  SetF(object_ + kObjectGround, 12.5f);
  EXPECT_EQ(CallFloat(__imp__sub_00069FD0), 12.5);
  EXPECT_EQ(CallCdecl(sub_00069FF0), object_ + kObjectMatrix);
}

TEST_F(SceneCommandsTest, BroadcastsAndMatrixCopy) {
  Answers()["broadcast"] = 4;
  // Both routines send message 512 and differ in the parameter they store first, 7 here and 6
  // below.
  EXPECT_EQ(CallCdecl(sub_00069F90, {11}), 4u);
  EXPECT_EQ(guest::Read32(kBroadcastParameter), 7u);
  EXPECT_EQ(guest::Read32(kBroadcastValue), 11u);
  CallCdecl(sub_00069FB0, {12});
  EXPECT_EQ(guest::Read32(kBroadcastParameter), 6u);
  EXPECT_EQ(CallsOf("broadcast"), (std::vector<std::string>{"broadcast 512", "broadcast 512"}));

  const uint32_t from = Alloc(48), to = Alloc(48);
  for (uint32_t i = 0; i < 12; ++i) SetF(from + 4 * i, static_cast<float>(i));
  // The destination comes first. Checking the last of the 12 floats shows that all 48 bytes are
  // covered.
  CallCdecl(sub_0006B8A0, {to, from});
  EXPECT_EQ(F32(to + 44), 11.0f);
}

TEST_F(SceneCommandsTest, ValueSetsAreReadToEachListsOwnEnd) {
  const uint32_t model = NewModel(1);
  const uint32_t binding = Alloc(16);
  Set(model + 32, static_cast<int32_t>(binding));
  EXPECT_EQ(CallCdecl(sub_0006D4B0, {model}), 0u);
  EXPECT_EQ(CallCdecl(sub_0006D520, {model, 0}), 0u);

  const uint32_t l1 = Alloc(16), l2 = Alloc(16), l3 = Alloc(16);
  WriteTable(l1, {0x100, 0x101, 0});
  WriteTable(l2, {0x200, 0});  // shorter: its second entry reads 0
  WriteTable(l3, {0x300, 0x301, 0x302, 0});
  WriteTable(binding + 4, {l1, l2, l3});
  // The count is taken from the first list, which has two entries before its zero, and not from
  // the longer third one.
  EXPECT_EQ(CallCdecl(sub_0006D4B0, {model}), 2u);
  EXPECT_EQ(CallCdecl(sub_0006D520, {model, 1}), 1u);
  // Index 2 is refused although the third list still has an entry there.
  EXPECT_EQ(CallCdecl(sub_0006D520, {model, 2}), 0u);
  const std::string root = std::to_string(guest::Read32(model + 48));
  // Set 1 takes the second entry of each list: 0x101 is 257, the short list gives its closing 0,
  // and 0x301 is 769.
  EXPECT_EQ(CallsOf("apply"), std::vector<std::string>{"apply " + root + " 257 0 769"});
  EXPECT_EQ(CallsOf("restart"), std::vector<std::string>{"restart " + root + " 0"});

  WriteTable(binding + 4, {0, l2, l3});  // L2 first: a is 0
  Calls().clear();
  CallCdecl(sub_0006D520, {model, 0});
  EXPECT_EQ(CallsOf("apply"), std::vector<std::string>{"apply " + root + " 0 512 768"});
}

TEST_F(SceneCommandsTest, ViewEntriesDestroyed) {
  EXPECT_EQ(CallCdecl(sub_0006D7D0), 0u);
  EXPECT_TRUE(CallsOf("camera").empty());

  const uint32_t entry = Alloc(64);
  int finds = 0;
  // Finds the entry twice and then nothing. The routine goes on until the search answers 0, so the
  // hook has to reach it.
  Hooks()["findentry"] = [&](X86Context&) { Answers()["findentry"] = finds++ < 2 ? entry : 0; };
  EXPECT_EQ(CallCdecl(sub_0006D7D0), 2u);
  EXPECT_EQ(CallsOf("camera"), (std::vector<std::string>{"camera 0", "camera 0"}));
  EXPECT_EQ(guest::Read8(entry + 6), 0xFF);
  EXPECT_EQ(CallsOf("destroy").size(), 2u);
}

TEST_F(SceneCommandsTest, ModelCameraBecomesTheEffectCamera) {
  const uint32_t model = NewModel(1);
  EXPECT_EQ(CallCdecl(sub_0006D740, {model}), 0u);
  const uint32_t record = Alloc(64), item = Alloc(16), owner = Alloc(16);
  // The view's source is reached through model + 28, record + 40 and item + 4, and its first word,
  // 0x777, is what newview receives as 1911. Without a record the routine answered 0.
  Set(model + 28, static_cast<int32_t>(record));
  Set(record + 40, static_cast<int32_t>(item));
  Set(item + 4, static_cast<int32_t>(owner));
  Set(owner, 0x777);
  Answers()["newview"] = 0x5500;
  EXPECT_EQ(CallCdecl(sub_0006D740, {model}), 0x5500u);
  EXPECT_EQ(CallsOf("newview"), std::vector<std::string>{"newview 1911"});
  EXPECT_EQ(CallsOf("camera"), std::vector<std::string>{"camera 21760"});
  EXPECT_EQ(CallsOf("aspect"),
            std::vector<std::string>{"aspect 21760 " +
                                     std::to_string(static_cast<int32_t>(guest::F(1.27f)))});
}

TEST_F(SceneCommandsTest, OffsetWalkMovesOnlyTheNodesAfterTheAwaitedOne) {
  const uint32_t nodes[] = {Alloc(136), Alloc(136), Alloc(136), Alloc(136)};
  // The counter starts at -1 and goes up for each node walked, moved or not, which makes 3 after
  // four calls.
  guest::Write32(0x9A6000, 0xFFFFFFFF);
  // The walk waits for this node. It and the one before it stay in place, and nodes 2 and 3
  // receive the offsets.
  guest::Write32(0x9A6008, nodes[1]);
  WriteFloats(0x9A5FD8, {1.0f});
  WriteFloats(0x9A5FE8, {2.0f});
  WriteFloats(0x9A5FF8, {3.0f});
  for (const uint32_t n : nodes) CallCdecl(sub_0006DF50, {n});
  const float moved[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(F32(nodes[i] + 80), moved[i]) << i;
    EXPECT_EQ(F32(nodes[i] + 112), 3 * moved[i]) << i;
  }
  EXPECT_EQ(I32(0x9A6000), 3);
}

}  // namespace
}  // namespace actors_test

// The tree and entry neighbours of the helpers, recorded.
using actors_test::Record;
// Defined outside the namespaces with C linkage, so the helpers' direct calls link here. The
// number is how many arguments are recorded.
extern "C" void sub_000180D0(X86Context& ctx, uint8_t*) {
  Record(ctx, "apply", 4);
}
extern "C" void sub_00016F70(X86Context& ctx, uint8_t*) {
  Record(ctx, "restart", 2);
}
extern "C" void sub_000284C0(X86Context& ctx, uint8_t*) {
  Record(ctx, "findentry", 1);
}
extern "C" void sub_00028000(X86Context& ctx, uint8_t*) {
  Record(ctx, "destroy", 1);
}
extern "C" void sub_0002B0B0(X86Context& ctx, uint8_t*) {
  Record(ctx, "camera", 1);
}
extern "C" void sub_00013600(X86Context& ctx, uint8_t*) {
  Record(ctx, "newview", 1);
}
extern "C" void sub_000133B0(X86Context& ctx, uint8_t*) {
  Record(ctx, "aspect", 2);
}
