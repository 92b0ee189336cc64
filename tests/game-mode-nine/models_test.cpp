// The viewer's models and lights: loading by argument, the grid, the motion
// names, the frame handler's spin, fall and bounce, and the light entries.
#include "tests/game-mode-nine/model_fixture.h"

namespace mode_nine_test {
namespace {

TEST_F(ModelTest, ModelsFillFiveByFiveLayers) {
  Offer(27);
  Load(2);
  const auto models = Models();
  ASSERT_EQ(models.size(), 27u);
  struct Place {
    uint32_t index;
    // With the fixture's spacings, x is 10 * (i % 5), z is 10 * (i / 5 % 5) and y is 100 * (i /
    // 25). Model 24 lands at x 40, z 40, and model 25 starts again at the origin one layer up, at
    // y 100.
    float x, y, z;
  } const places[] = {{0, 0, 0, 0},    {4, 40, 0, 0},   {5, 0, 0, 10},
                      {24, 40, 0, 40}, {25, 0, 100, 0}, {26, 10, 100, 0}};
  for (const Place& p : places) {
    const uint32_t root = Root(Instances()[p.index]);
    EXPECT_EQ(guest::ReadF32(root + game::scene::kTranslation), p.x) << p.index;
    EXPECT_EQ(Y(root), p.y) << p.index;
    EXPECT_EQ(guest::ReadF32(root + game::scene::kTranslation + 8), p.z) << p.index;
  }
  const uint32_t inst = Instances()[3];
  EXPECT_TRUE(guest::Read32(inst) & 0x20);
  // The links must agree in both directions: the instance names its entry, the entry names the
  // root and the model block, and the block names the instance.
  const uint32_t e = guest::Read32(inst + game::model::kInstanceOwnerEntry);
  EXPECT_EQ(guest::Read32(e + kEntryObject), Root(inst));
  const uint32_t m = guest::Read32(e + kEntryData);
  EXPECT_EQ(guest::Read32(m + model::kInstance), inst);
  EXPECT_NE(guest::Read32(m + model::kPlayer), 0u);
  EXPECT_EQ(guest::Read32(e + 48), 0x8C1A0u);
}

TEST_F(ModelTest, MotionNamesAreCutAtTheFirstFullStop) {
  Offer(1);
  Load(0, "A.B.C");
  // Offer appends, so this instance has index 1 and the first one keeps index 0.
  Offer(1);
  // The loop head, entered by dispatch on its address.
  guest::CallAddress(ctx(), 0x8DA85, {1, 2, Text("NOSTOP"), 0});
  // The stem before the first full stop is joined to "_" and "MOT", and a name without a stop is
  // used whole. BA2C is word +48 of the motion record, so the trace shows that this word is
  // installed, not the record's address.
  EXPECT_THAT(Trace(), testing::ElementsAre("load(A_MOT)", "install(slot 0,BA2C)", "dirty",
                                            "load(NOSTOP_MOT)", "install(slot 0,BA2C)", "dirty"));
}

TEST_F(ModelTest, ModeOneLoadsTheOptionMotionAndTheFixedOne) {
  guest::Write16(Option(0x7E), 7);
  Offer(1);
  Load(1);
  EXPECT_THAT(Trace(), testing::ElementsAre("name K3-7-0-0.BIN", "load(K3-7-0-0.BIN)",
                                            "install(slot 0,BA2C)", "load(FIXED)",
                                            "install(slot 1,BA2C)", "dirty"));
}

TEST_F(ModelTest, ArgumentsChooseWhatIsLoaded) {
  for (uint32_t p = 0; p < 4; ++p) guest::Write16(Option(0x56 + 2 * p), 10 + p);
  // Answering 0 on the first call ends the light loading at once. The lambda captures nothing, so
  // it can be stored as a plain function pointer.
  LightsLoad() = [](X86Context& ctx, uint8_t*) {
    Trace().push_back(Seen(ctx, "lights", 2));
    ctx.eax = 0;
    guest::Return(ctx);
  };
  guest::Write32(kViewerArgument, 2);
  CallCdecl(sub_0008DCF0);
  // No instances are offered, so each model load stops after its name is built and no motion is
  // loaded. The lights come after the first name and before the other three.
  EXPECT_THAT(Trace(), testing::ElementsAre("name K1-10-0-0.BIN", testing::StartsWith("lights"),
                                            "name K1-11-0-0.BIN", "name K1-12-0-0.BIN",
                                            "name K1-13-0-0.BIN"));
  Trace().clear();
  guest::Write32(kViewerArgument, 3);
  CallCdecl(sub_0008DCF0);
  EXPECT_THAT(Trace(), testing::IsEmpty());
}

// Loads one model and keeps its entry, root, model block and motion player at hand, so that each
// test can run single frames on known values.
class ModelFrame : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Offer(1);
    Load(2);
    entry_ = Models().at(0);
    root_ = guest::Read32(entry_ + kEntryObject);
    m_ = guest::Read32(entry_ + kEntryData);
    player_ = guest::Read32(m_ + model::kPlayer);
    guest::Write8(player_ + 64, 0x10);  // the second part prints its state
    guest::WriteF32(m_ + model::kSpin, 2.0f);
    guest::WriteF32(root_ + game::scene::kTranslation + 4, 10.0f);
    // Loading writes to the trace as well, so it is emptied to leave only what the frame does.
    Trace().clear();
  }
  void Frame() { CallCdecl(sub_0008D900, {entry_}); }
  uint32_t entry_ = 0, root_ = 0, m_ = 0, player_ = 0;
};

TEST_F(ModelFrame, SpinsFallsStepsAndRebuilds) {
  Frame();
  EXPECT_EQ(guest::ReadF32(root_ + 32), 2.0f);
  // Gravity is taken off the speed before the speed moves the model: 0 - 0.5 = -0.5, then 10 - 0.5
  // = 9.5. The other order would leave the height at 10 in this frame.
  EXPECT_EQ(Y(root_), 9.5f);
  EXPECT_EQ(guest::ReadF32(m_ + model::kFallSpeed), -0.5f);
  EXPECT_THAT(Trace(), testing::ElementsAre("dirty", "dirty", "step", "step", "step", "step",
                                            "rebuild", "print part"));
}

TEST_F(ModelFrame, PausedModelsOnlyPrint) {
  guest::Write16(kPauseWord, 1);
  Frame();
  EXPECT_EQ(guest::ReadF32(root_ + 32), 0.0f);
  EXPECT_EQ(Y(root_), 10.0f);
  EXPECT_THAT(Trace(), testing::ElementsAre("print part"));
}

TEST_F(ModelFrame, RootsAlreadyDirtyOrKeptCleanAreNotMarked) {
  for (const uint32_t flags : {0x40u, 0x2000000u, 0x40u | 0x800000u}) {
    Trace().clear();
    guest::Write32(root_ + game::scene::kFlags, flags);
    Frame();
    // Bit 0x40 or 0x2000000 alone stops the marking, while 0x800000 brings back both marks even
    // with 0x40 set.
    EXPECT_EQ(Count(Trace(), "dirty"), flags == (0x40u | 0x800000u) ? 2 : 0) << std::hex << flags;
  }
}

TEST_F(ModelFrame, AFallThroughTheGroundIsUndoneAndBounces) {
  guest::WriteF32(root_ + game::scene::kTranslation + 4, 0.25f);
  guest::WriteF32(m_ + model::kFallSpeed, -1.0f);
  Frame();
  // The speed becomes -1.5 and would take the model to -1.25, below the ground at 0, so the old
  // height stays. The bounce then gives -1.5 * -0.8 = 1.2.
  EXPECT_EQ(Y(root_), 0.25f);
  EXPECT_FLOAT_EQ(guest::ReadF32(m_ + model::kFallSpeed), 1.2f);
}

TEST_F(ModelTest, LightEntriesUntilTheLoaderGivesNone) {
  LightsLoad() = [](X86Context& ctx, uint8_t*) {
    Trace().push_back(Seen(ctx, "lights", 3));
    // Each index gets its own value, so the entries can be told apart. Index 2 gives 0, which ends
    // the loop after two lights and explains the third call in the trace.
    ctx.eax = guest::Arg(ctx, 1) < 2 ? 0x5000 + guest::Arg(ctx, 1) : 0;
    guest::Return(ctx);
  };
  const uint32_t name = Text("STAGE");
  CallCdecl(sub_0008D840, {name, 0xFFFFFFFF, 0});
  const auto lights = Entries(kLightId, 10);
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(guest::Read32(lights[0] + kEntryObject), 0x5000u);
  EXPECT_EQ(guest::Read32(lights[1] + kEntryObject), 0x5001u);
  EXPECT_THAT(Trace(),
              testing::ElementsAre("lights(" + Hex(name) + ",0,0)", "lights(" + Hex(name) + ",1,0)",
                                   "lights(" + Hex(name) + ",2,0)"));
  Trace().clear();
  // A null name takes the built-in lights instead, which are asked for once and add a single entry
  // to the two already there.
  CallCdecl(sub_0008D840, {0, 0xFFFFFFFF, 0});
  EXPECT_THAT(Trace(), testing::ElementsAre("builtin lights(95F2D0)"));
  EXPECT_EQ(Entries(kLightId, 10).size(), 3u);
}

TEST_F(ModelTest, RefusedModelBlockLeavesTheModelOut) {
  Offer(1);
  // A heap too small for the block.
  CallCdecl(sub_00079F50, {kGameHeap, Alloc(0x100), 0x40});
  Load(2);
  // The instance was already fetched when the block was refused, so it has to be released. It lies
  // outside the game heap, so shrinking that heap does not touch it.
  EXPECT_THAT(Trace(), testing::Contains("release(" + Hex(Instances()[0]) + ")"));
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("the model is left out"));
}

}  // namespace
}  // namespace mode_nine_test
