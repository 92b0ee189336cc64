// The view entry's and the model entries' draw handlers, through the
// graphics library's own state setters: the captured state and the
// library's state words are checked after each pass.
#include "game/actors/draw_handlers.h"
#include "game/actors/actor_steps.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

namespace gd = d3d::guest_data;

class DrawTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    guest::Fill(gd::kStreamTable, 0, 0x2000);
    guest::Fill(gd::kDevice, 0, gd::kDeviceSize);
    d3d::g_state = gpu::State{};
    // The game state's two draw mode words, as the game starts them: an
    // earlier test's modes would reach this one's draws.
    guest::Write32(0x9BFAD4, 0);
    guest::Write32(0x9BFAD8, 0);
    model_ = NewModel(4);
    entry_ = Alloc(64);
    Set(entry_ + 40, static_cast<int32_t>(guest::Read32(model_ + 48)));
    Set(entry_ + 44, static_cast<int32_t>(model_));
    // With these factors the expected numbers stay simple: 128 * 2 * 0.5 keeps the tint at 128.
    WriteFloats(0x140ACC, {2.0f});
    WriteFloats(0x1409C4, {0.5f});
    WriteFloats(0x141ABC, {0.25f});
    Answers()["current"] = view_;
    guest::Write32(kActorTable, a_);
    guest::Write32(kActorTable + 4, b_);
  }
  void Draw(uint32_t pass) { CallCdecl(sub_0006DB70, {entry_, pass}); }
  std::vector<std::string> Trees() const { return CallsOf("tree"); }
  std::string Root() const { return std::to_string(guest::Read32(model_ + 48)); }

  uint32_t model_ = 0, entry_ = 0;
};

// The tree's third value tells the draws apart: a normal one passes 10 + pass, so 11 here, while
// the tinted, see-through and shadow draws pass 5.
TEST_F(DrawTest, PlainModelDrawsItsTreeWithThePassValue) {
  Draw(1);
  EXPECT_EQ(Trees(), std::vector<std::string>{"tree " + Root() + " 0 11 0"});
  EXPECT_EQ(CallsOf("env"), std::vector<std::string>{"env"});
  EXPECT_EQ(CallsOf("mode"), std::vector<std::string>{"mode 0 0"});
  Calls().clear();
  Set(model_, 0x180);
  Draw(1);
  EXPECT_EQ(CallsOf("env0"), std::vector<std::string>{"env0"});
  EXPECT_EQ(CallsOf("mode"), std::vector<std::string>{"mode 1 0"});
}

// Either condition ends the handler before its first recorded call, so not even the mode is set.
TEST_F(DrawTest, HiddenOrMissingModelDrawsNothing) {
  Set(model_, 0x2);
  Draw(2);
  Set(entry_ + 44, 0);
  Draw(2);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawTest, TintedModelDrawsOnlyInPassTwoGreyAtFullAlpha) {
  Set(model_, 0x1000);
  // These two passes must stay empty, or the tinted model would be drawn more than once per frame.
  Draw(0);
  Draw(1);
  EXPECT_TRUE(Trees().empty());
  Draw(2);
  // 128 × 2 × 0.5 = 128 in every channel.
  EXPECT_EQ(d3d::g_state.render_states[148], 0x80808080u);
  EXPECT_EQ(guest::Read32(0xFA348) & 0x800, 0x800u);
  EXPECT_EQ(guest::Read32(0xFA400), 1u);
  EXPECT_EQ(CallsOf("material"), std::vector<std::string>{"material 1367404 0"});  // 0x14DD6C
  EXPECT_EQ(Trees(), std::vector<std::string>{"tree " + Root() + " 0 5 67108864"});
}

// Pass 1 draws the tree as it stands. Pass 2 draws it normally, then once more faintly; afterwards
// node 1 is shown and node 2 hidden, so the faint tree adds the blocking node without repeating
// what was already drawn. The swap is still in place when the pass returns.
TEST_F(DrawTest, SeeThroughRedrawsBlockingNodesFaint) {
  Set(model_, 0x2000);
  Set(Node(model_, 1), 0x10000);  // hidden as blocking
  Set(Scene(model_, 1) + 20, 0x10);
  Set(Node(model_, 2), 0x20000);  // drawn normally
  Draw(1);
  EXPECT_EQ(Trees(), std::vector<std::string>{"tree " + Root() + " 0 11 0"});
  EXPECT_TRUE(Hidden(model_, 1));

  Calls().clear();
  Draw(2);
  EXPECT_EQ(Trees(), (std::vector<std::string>{"tree " + Root() + " 0 12 0",
                                               "tree " + Root() + " 0 5 67108864"}));
  EXPECT_FALSE(Hidden(model_, 1));
  EXPECT_TRUE(Hidden(model_, 2));
  // 0x20 is a quarter of the tint's 128; the colour channels stay at 0x80.
  EXPECT_EQ(d3d::g_state.render_states[148], 0x20808080u);  // alpha 32
  EXPECT_EQ(CallsOf("material"), std::vector<std::string>{"material 1367368 0"});
}

// The shadow list answers as it does in the shadow tests. What is absent is a fighter whose
// kActorInstance is this model, so one normal tree remains.
TEST_F(DrawTest, ModelOfNoFighterGetsNoShadow) {
  Answers()["shadowlist"] = 1;
  Draw(1);
  EXPECT_TRUE(CallsOf("project").empty());
  EXPECT_EQ(Trees().size(), 1u);
}

// A view of an item with no position object publishes no light direction,
// and the fighter's model then casts no shadow.
TEST_F(DrawTest, NoLightDirectionCastsNoShadow) {
  Answers()["shadowlist"] = 1;
  Set(b_ + kActorInstance, static_cast<int32_t>(model_));
  // Zero stands for no direction. The fighter owns the model as in the shadow test, so nothing
  // else holds the shadow back.
  guest::Write32(0x9A6060, 0);
  Draw(1);
  EXPECT_TRUE(CallsOf("project").empty());
  EXPECT_EQ(Trees().size(), 1u);
}

TEST_F(DrawTest, ShadowPassDarkensAndRestores) {
  Answers()["shadowlist"] = 1;
  guest::Write32(0x9A6060, 0x14DDD0);  // the light's direction, published by its view
  Set(b_ + kActorInstance, static_cast<int32_t>(model_));
  SetF(b_ + kActorHeight, 3.0f);
  // Four different values, so that a restore from the wrong word shows: they have to come back in
  // methods 0x304, 0x344, 0x348 and 0x35C.
  guest::Write32(0xFA63C, 0);
  guest::Write32(0xFA648, 2);
  guest::Write32(0xFA64C, 0x303);
  guest::Write32(0xFA650, 1);
  d3d::g_state.Method(0x304) = 0;
  uint32_t blend_during = 0, stencil_during = 0;
  // The hook runs for both trees and the later one overwrites the earlier, so the two variables
  // end up with the state of the shadow's tree.
  Hooks()["tree"] = [&](X86Context&) {
    blend_during = d3d::g_state.Method(0x304);
    stencil_during = d3d::g_state.Method(0x364);
  };
  Draw(1);
  // The fighter's height 3.0 plus 0.25.
  EXPECT_FLOAT_EQ(F32(0x14DDC0 + 4), 3.25f);
  ASSERT_EQ(Trees().size(), 2u);
  EXPECT_EQ(Trees()[1], "tree " + Root() + " 1367520 5 67108864");  // 0x14DDE0
  EXPECT_EQ(blend_during, 1u);
  EXPECT_EQ(stencil_during, 0x205u);
  // Restored: blend enable, both factors, depth writes, smooth shading.
  EXPECT_EQ(d3d::g_state.Method(0x304), 0u);
  EXPECT_EQ(d3d::g_state.Method(0x344), 2u);
  EXPECT_EQ(d3d::g_state.Method(0x348), 0x303u);
  EXPECT_EQ(d3d::g_state.Method(0x35C), 1u);
  EXPECT_EQ(d3d::g_state.Method(0x37C), 0x1D01u);
  EXPECT_EQ(guest::Read32(0xFA658), 0x1D01u);
  EXPECT_EQ(guest::Read32(0xFA64C), 0x303u);
  EXPECT_EQ(d3d::g_state.render_states[144], 0u);
  // Kept: the stencil function, reference, pass operation and blend colour.
  EXPECT_EQ(d3d::g_state.Method(0x364), 0x205u);
  EXPECT_EQ(d3d::g_state.Method(0x368), 1u);
  EXPECT_EQ(d3d::g_state.Method(0x378), 0x1E01u);
  EXPECT_EQ(d3d::g_state.Method(0x34C), 0x90000000u);
  EXPECT_EQ(guest::Read32(0xFA67C), 0x90000000u);
}

// The shadow's marking walk leaves every item but the body's undrawn: a
// model without a node apart has its items shown again right after the
// shadow, or its next draw would draw none of them; one with a node apart
// shows them again itself before each draw.
TEST_F(DrawTest, AShadowGivesTheModelsItemsBackToItsNextDraw) {
  Answers()["shadowlist"] = 1;
  guest::Write32(0x9A6060, 0x14DDD0);
  Set(b_ + kActorInstance, static_cast<int32_t>(model_));
  std::vector<std::pair<uint32_t, size_t>> walks;  // mode, trees drawn before it
  // Mode 0 hides items and mode 1 shows them again, as the marking step's test has it. A pair
  // therefore reads: a walk in this mode, after this many trees.
  Hooks()["walk"] = [&](X86Context&) {
    walks.emplace_back(guest::Read32(0x9A5FC8), Trees().size());
  };
  Draw(1);
  using Walks = std::vector<std::pair<uint32_t, size_t>>;
  // In order: normal tree, hiding walk, shadow tree, showing walk.
  EXPECT_EQ(walks, (Walks{{0, 1}, {1, 2}}));

  walks.clear();
  Calls().clear();
  Set(model_, 0x800);
  Draw(1);
  // With the 0x800 flag the showing walk comes before the first tree, so none follows the shadow.
  EXPECT_EQ(walks, (Walks{{1, 0}, {0, 1}}));
}

TEST_F(DrawTest, OneNodeApartIsKeptOutOfTheMarkingWalk) {
  const uint32_t limit = Alloc(4);
  // The limit is a 16-bit count behind a pointer. Index 2 lies within it; index 4 is already
  // outside.
  Set16(limit, 4);
  Set(model_ + 36, static_cast<int32_t>(limit));
  Set(model_ + 268, 2);
  Set(Node(model_, 2) + 176, 0x700);
  Set(model_, 0x800);
  Draw(1);
  EXPECT_EQ(CallsOf("hide"), std::vector<std::string>{"hide 1792 1"});
  EXPECT_EQ(guest::Read32(0x9A5FC4), 0x700u);
  EXPECT_EQ(guest::Read32(0x9A5FC8), 1u);
  EXPECT_EQ(CallsOf("walk"), std::vector<std::string>{"walk " + Root() + " 449200 0"});

  // Outside the limit (or with no limit) no node is kept apart: the word
  // before the node array is the heap's, never an item to mark or keep.
  const uint32_t before = guest::Read32(model_ + 56) - 4;
  guest::Write32(before, 0xFFFFFFFF);
  for (const auto& [node, limit_word] :
       {std::pair{4, limit}, std::pair{-1, limit}, std::pair{2, 0u}}) {
    SCOPED_TRACE(node);
    Set(model_ + 36, static_cast<int32_t>(limit_word));
    Set(model_ + 268, node);
    Calls().clear();
    Draw(1);
    EXPECT_EQ(CallsOf("hide"), std::vector<std::string>{"hide 0 1"});
    EXPECT_EQ(guest::Read32(0x9A5FC4), 0u);
    EXPECT_EQ(guest::Read32(before), 0xFFFFFFFFu);
  }
}

// The items form a chain through + 4. With the middle one kept, either mode handles just the other
// two: mode 0 hides them and mode 1 shows them.
TEST_F(DrawTest, MarkingStepSkipsTheKeptItem) {
  const uint32_t items[] = {Alloc(32), Alloc(32), Alloc(32)};
  Set(items[0] + 4, static_cast<int32_t>(items[1]));
  Set(items[1] + 4, static_cast<int32_t>(items[2]));
  Answers()["attached"] = items[0];
  guest::Write32(0x9A5FC4, items[1]);
  guest::Write32(0x9A5FC8, 0);
  CallCdecl(sub_0006DAB0, {Scene(model_, 1)});
  EXPECT_EQ(CallsOf("hide").size(), 2u);
  EXPECT_TRUE(CallsOf("unhide").empty());
  guest::Write32(0x9A5FC8, 1);
  CallCdecl(sub_0006DAB0, {Scene(model_, 1)});
  EXPECT_EQ(CallsOf("unhide").size(), 2u);
}

// A refused apply ends the handler after two calls. Once it answers 1 the whole sequence is
// compared, so moving a step, say the particles before the objects, fails here. The 3 and 4 show
// that the two mode words are passed on.
TEST_F(DrawTest, ViewEntryDrawsEverythingOnceTheViewApplies) {
  const uint32_t view_entry = Alloc(64);
  Set(view_entry + 40, static_cast<int32_t>(view_));
  CallCdecl(sub_0006D810, {view_entry, 0});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"restore -1", "apply " + std::to_string(view_)}));

  Calls().clear();
  Answers()["apply"] = 1;
  guest::Write32(0x9BFAD4, 3);
  guest::Write32(0x9BFAD8, 4);
  CallCdecl(sub_0006D810, {view_entry, 0});
  const std::string e = std::to_string(view_entry);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"restore -1", "apply " + std::to_string(view_),
                                      "layers " + e + " 7", "mode 3 4", "objects", "empty " + e,
                                      "particles " + e, "overlay " + e, "lights 0", "fog 0"}));
}

}  // namespace
}  // namespace actors_test

using actors_test::Record;
// These definitions take the place of the routines by linking under the same names. Record logs
// the name with as many arguments as its last number says, and returns the answer a test has set
// for that name.
extern "C" void sub_00018F70(X86Context& ctx, uint8_t*) {
  Record(ctx, "tree", 4);
}
// Returns 10 plus its first argument and logs nothing, so it stays out of the call lists that are
// compared whole.
extern "C" void sub_00027390(X86Context& ctx, uint8_t*) {
  ctx.eax = 10 + guest::Arg(ctx, 0);
  guest::Return(ctx);
}
extern "C" void sub_0001FAC0(X86Context& ctx, uint8_t*) {
  Record(ctx, "material", 2);
}
extern "C" void sub_00014B30(X86Context& ctx, uint8_t*) {
  Record(ctx, "mode", 2);
}
extern "C" void sub_0006F2C0(X86Context& ctx, uint8_t*) {
  Record(ctx, "env0", 0);
}
extern "C" void sub_0006F290(X86Context& ctx, uint8_t*) {
  Record(ctx, "env", 0);
}
extern "C" void sub_00075640(X86Context& ctx, uint8_t*) {
  Record(ctx, "shadowlist", 1);
}
extern "C" void sub_000333D0(X86Context& ctx, uint8_t*) {
  Record(ctx, "project", 5);
}
// Answers view_, which SetUp puts in place for every test here.
extern "C" void sub_000135D0(X86Context& ctx, uint8_t*) {
  Record(ctx, "current", 0);
}
extern "C" void sub_00016E70(X86Context& ctx, uint8_t*) {
  Record(ctx, "walk", 3);
}
// Gives the marking step the first item of a node's chain.
extern "C" void sub_000170E0(X86Context& ctx, uint8_t*) {
  Record(ctx, "attached", 1);
}
extern "C" void sub_00015480(X86Context& ctx, uint8_t*) {
  Record(ctx, "hide", 2);
}
extern "C" void sub_000154A0(X86Context& ctx, uint8_t*) {
  Record(ctx, "unhide", 2);
}
extern "C" void sub_0001F860(X86Context& ctx, uint8_t*) {
  Record(ctx, "restore", 1);
}
// Refuses unless a test sets an answer, which is how the view entry's handler is made to stop
// early.
extern "C" void sub_000143F0(X86Context& ctx, uint8_t*) {
  Record(ctx, "apply", 1);
}
extern "C" void sub_000273A0(X86Context& ctx, uint8_t*) {
  Record(ctx, "layers", 2);
}
extern "C" void sub_00013320(X86Context& ctx, uint8_t*) {
  Record(ctx, "objects", 0);
}
extern "C" void sub_0005A1F0(X86Context& ctx, uint8_t*) {
  Record(ctx, "empty", 1);
}
extern "C" void sub_000AB350(X86Context& ctx, uint8_t*) {
  Record(ctx, "particles", 1);
}
extern "C" void sub_000B8670(X86Context& ctx, uint8_t*) {
  Record(ctx, "overlay", 1);
}
// This and the next call close the view entry's sequence, both with the argument 0.
extern "C" void sub_0001A300(X86Context& ctx, uint8_t*) {
  Record(ctx, "lights", 1);
}
extern "C" void sub_000161F0(X86Context& ctx, uint8_t*) {
  Record(ctx, "fog", 1);
}
