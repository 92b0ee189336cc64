// Models: the shading graph their flags and materials give, the build and
// its rebuild, the draw set-up's calls, the value sink and release.
#include "game/classes/instance_alloc.h"
#include "tests/game-model/model_fixture.h"

namespace drawing_test {
namespace {

using game::shading::kConstantInput;
using game::shading::StageNode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Graph drives the graph builder alone on a hand-made model, for tests of the graph's shape;
// CreateModel goes through the whole creation and serves the rest. Blocks lets a test compare
// allocations before and after.
class ModelsTest : public ModelTest {
 protected:
  // A model of the flags, its graph built by slot 7 into a fresh list.
  struct Built {
    uint32_t model, root, list;
  };
  Built Graph(uint32_t flags, uint32_t materials = 0) {
    const uint32_t model = Alloc(kInstanceSize);
    guest::Write32(model, kModelClass);
    guest::Write32(model + kFlags, flags);
    guest::Write32(model + kMaterials, materials);
    guest::Write32(model + kColours, Colours());
    const uint32_t list = Alloc(4);
    const uint32_t root = CallCdecl(sub_0001AA90, {model, materials, list});
    return {model, root, list};
  }
  static uint32_t Source(uint32_t stage, int half, int i) {
    return StageNode{stage}.operand(half, i).source();
  }
  // Word +8 of a const node is the address its value is read from, which lets a test tell r + 4
  // from r + 12.
  static uint32_t KeyOf(uint32_t const_node) { return guest::Read32(const_node + 8); }
  // Blocks of the size's class in use.
  static uint32_t Blocks(uint32_t bytes) {
    const uint32_t index = game::classes::SizeClassIndex(bytes);
    // A size beyond the largest class, or a class not yet made, counts as 0 blocks; otherwise the
    // blocks in use are the existing ones less the free ones. Sizes that share a class are counted
    // together.
    if (index >= guest::Read32(game::classes::kSizeClassCount)) return 0;
    const uint32_t r = guest::Read32(guest::Read32(game::classes::kSizeClassTable) + 4 * index);
    return r != 0 ? game::classes::SizeClass{r}.existing() - game::classes::SizeClass{r}.free() : 0;
  }
};

TEST_F(ModelsTest, PlainModelCompilesFromItsFirstStageAlone) {
  for (const uint32_t flags : {0u, 1u, 0x2000u}) {  // Y = 0 acts as 1; mode 0 as Y x 0x2000
    const Built b = Graph(flags);
    const uint32_t r = guest::Read32(b.model + kColours);
    const auto stages = NodesOf(guest::Read32(b.list), game::shading::kStageType);
    ASSERT_EQ(stages.size(), 1u) << flags;
    EXPECT_EQ(b.root, stages[0]);
    EXPECT_EQ(KeyOf(Source(b.root, 0, 3)), r + 4) << flags;   // colour 1
    EXPECT_EQ(KeyOf(Source(b.root, 1, 3)), r + 12) << flags;  // the value, as a selector
    EXPECT_EQ(guest::Read8(Source(b.root, 1, 3) + 12), 6);
    EXPECT_EQ(guest::Read8(Source(b.root, 1, 3) + 13), 3);
  }
}

TEST_F(ModelsTest, WithoutATextureMaterialTheInputIsTheConstantAndBindsStoreZero) {
  // Y = 2: colour from X; mode 0x4000: alpha from the constant input.
  const Built b = Graph(2);
  EXPECT_EQ(Source(b.root, 0, 3), kConstantInput);
  EXPECT_EQ(Source(b.root, 1, 3), kConstantInput);
  EXPECT_EQ(StageNode{b.root}.bound_object(), 0u);
  EXPECT_EQ(StageNode{b.root}.bound_slot(), 4);

  // With a material of texture-coordinate kind 4 the input is the texture and
  // the stage is bound to the last such material.
  const uint32_t m0 = Material(4), m1 = Material(4), m2 = Material(1);
  Link({m0, m1, m2});
  const Built t = Graph(2, m0);
  EXPECT_EQ(Source(t.root, 0, 3), game::shading::kTextureInput);
  EXPECT_EQ(StageNode{t.root}.bound_object(), m1);
}

TEST_F(ModelsTest, MaterialPassesRunInOrderWithTheirMasks) {
  const uint32_t first = Material(0x50), skipped = Material(0xF0, 255), second = Material(0x20),
                 third = Material(0x80);
  Link({first, skipped, second, third});
  const Built b = Graph(kTextureFirst | kSecondColour, first);
  std::vector<std::vector<uint32_t>> passes;
  for (const Call& c : CallsTo(kMaterialGraph)) passes.push_back({c.args[0], c.args[1], c.args[2]});
  // Each call carries the material, its own pass bits and the bits of those run before it: 0, then
  // 0x50, then 0x50 | 0x20 = 0x70. The skipped material has all four bits, but its stage of 255
  // keeps it out of both the calls and the mask.
  EXPECT_THAT(passes, ElementsAre(ElementsAre(first, 0x50u, 0u), ElementsAre(second, 0x20u, 0x50u),
                                  ElementsAre(third, 0x80u, 0x70u)));
  // S1, S3, S4, S5, S6 and S7 (the colour and alpha ends differ).
  EXPECT_EQ(NodesOf(guest::Read32(b.list), game::shading::kStageType).size(), 6u);
}

TEST_F(ModelsTest, MaterialThatReplacesTheColourGetsAFinalStage) {
  // A pass-3 material replacing H with the first stage's own node keeps H =
  // CA: no S7. Any other handle makes one.
  const Built plain = Graph(0);
  const uint32_t stages_before =
      static_cast<uint32_t>(NodesOf(guest::Read32(plain.list), game::shading::kStageType).size());
  EXPECT_EQ(stages_before, 1u);
  // The recording graph slot writes the third argument into the colour handle. kConstantInput is
  // not the first stage's node, so a second stage is added to carry it.
  const uint32_t other = Material(0x80, 0, kConstantInput);
  const Built b = Graph(0, other);
  EXPECT_EQ(NodesOf(guest::Read32(b.list), game::shading::kStageType).size(), 2u);
  EXPECT_EQ(Source(b.root, 0, 3), kConstantInput);
}

TEST_F(ModelsTest, RebuildFreesTheFirstBuildBeforeMakingTheNext) {
  const uint32_t model = CreateModel(ModelSource(kSecondColour));
  ASSERT_NE(model, 0u);
  EXPECT_NE(guest::Read32(model + kRecords), 0u);
  // Counted while the first build is live. The same three numbers after the rebuild mean that it
  // gave back as many blocks as it took; a first build left behind would raise them.
  const uint32_t records = Blocks(kRecordBytes), stages = Blocks(108), consts = Blocks(20);
  EXPECT_GE(CallCdecl(sub_0001B0B0, {model}), 1u);
  EXPECT_EQ(Blocks(kRecordBytes), records);
  EXPECT_EQ(Blocks(108), stages);
  EXPECT_EQ(Blocks(20), consts);
}

TEST_F(ModelsTest, CreationAndReleaseReturnEveryBlock) {
  const uint32_t draw_state = Alloc(kDrawStateBytes);
  guest::Write32(draw_state, 0x01020304);
  // The baselines are taken before creation, so whatever the model, its colour record and its draw
  // state took from these classes must be back after the release.
  const uint32_t baseline32 = Blocks(32), baseline64 = Blocks(64), baseline128 = Blocks(128);
  const uint32_t m = Material(0);
  const uint32_t model = CreateModel(ModelSource(3, m, false, draw_state));
  ASSERT_NE(model, 0u);
  EXPECT_EQ(guest::Read32(model + kFlags), 3u | kSharedFront);
  EXPECT_EQ(guest::Read32(model + kMaterials), m);
  // No colour record in the source: a zeroed one.
  const uint32_t r = guest::Read32(model + kColours);
  EXPECT_THAT(
      (std::vector<uint32_t>{guest::Read32(r), guest::Read32(r + 4), guest::Read32(r + 16)}),
      ElementsAre(0u, 0u, 0u));
  EXPECT_EQ(guest::Read32(guest::Read32(model + kDrawState)), 0x01020304u);
  EXPECT_EQ(CallsTo(kMaterialsStages).size(), 1u);

  CallCdecl(sub_0001B480, {model});
  EXPECT_EQ(Blocks(32), baseline32);
  EXPECT_EQ(Blocks(64), baseline64);
  EXPECT_EQ(Blocks(128), baseline128);
  ASSERT_EQ(CallsTo(kMaterialsDestroy).size(), 1u);
  EXPECT_EQ(CallsTo(kMaterialsDestroy)[0].args[0], m);
  CallCdecl(sub_0001B480, {0});
  EXPECT_EQ(CallCdecl(sub_0001B430, {0}), 0u);
}

TEST_F(ModelsTest, DrawSetUpCallsInOrderOverTheSharedList) {
  const uint32_t own = Material(0), shared0 = Material(0), shared1 = Material(0);
  const uint32_t front = Material(0);
  guest::Write32(front + kMatFrontSwitch, 1);
  Link({shared0, shared1});
  guest::Write32(kSharedMaterials, shared0);
  guest::Write32(kFrontMaterial, front);
  const uint32_t draw_state = Alloc(kDrawStateBytes);
  const uint32_t model =
      CreateModel(ModelSource(kSecondColour | kSharedList, own, true, draw_state));
  ASSERT_NE(model, 0u);
  // Creation calls some of the recorders too, so the log is emptied to leave only the draw
  // set-up's calls.
  Calls().clear();
  // A starting value other than 0 shows that the counter is cleared and not just stepped: kept, it
  // would end at 9 plus the number of records.
  guest::Write32(game::render_device::cache::kStageCounter, 9);
  CallCdecl(sub_0001B1B0, {model, 0});

  std::vector<uint32_t> order;
  for (const Call& c : Calls()) {
    if (c.address != game::kEmptyRoutine && c.address != kBroadcast) order.push_back(c.address);
  }
  EXPECT_THAT(order, ElementsAre(kColourConstants, kDrawValue, kDrawStateSetUp, kMaterialsBegin,
                                 kMaterialsApply, kMaterialsTextures));
  const uint32_t r = guest::Read32(model + kColours);
  EXPECT_THAT(Args(CallsTo(kColourConstants)[0], 4),
              ElementsAre(0x00112233u, 0x00445566u, 0x00778899u, guest::Read32(r + 12)));
  EXPECT_EQ(CallsTo(kDrawValue)[0].args[0], guest::Read32(r + 16));
  const uint32_t flags = guest::Read32(model + kFlags);
  EXPECT_THAT(Args(CallsTo(kDrawStateSetUp)[0], 2),
              ElementsAre(flags, guest::Read32(model + kDrawState)));
  // For the length of the set-up the chain is the front material, the model's own, then the shared
  // list hung on the last of its own. The test did not link own to shared0, so its zero link below
  // shows that the join is undone; left in place, the shared materials would stay reachable from
  // the model.
  EXPECT_THAT(CallsTo(kMaterialsBegin)[0].args, ElementsAre(front, own, shared0, shared1));
  EXPECT_THAT(Args(CallsTo(kMaterialsTextures)[0], 2), ElementsAre(front, flags));
  // The counter was cleared and stepped once per record; the shared list is
  // off the chain again.
  uint32_t records = 0;
  for (uint32_t rec = guest::Read32(model + kRecords); rec != 0; rec = guest::Read32(rec))
    ++records;
  EXPECT_EQ(guest::Read32(game::render_device::cache::kStageCounter), records);
  EXPECT_EQ(guest::Read32(own + kMatNext), 0u);
  EXPECT_EQ(guest::Read32(shared1 + kMatNext), 0u);

  Calls().clear();
  CallCdecl(sub_0001B280, {model});
  ASSERT_EQ(CallsTo(kMaterialsBegin).size(), 1u);
  EXPECT_TRUE(CallsTo(kMaterialsBegin)[0].args.empty());
}

TEST_F(ModelsTest, ValueSinkBodiesByTheImageTable) {
  // The table names the bodies in their listed order, except that selector 1
  // names the float body and selector 7 the first byte body.
  std::vector<uint32_t> bodies = {0x1A967, 0x1A8EA, 0x1A903, 0x1A91C, 0x1A935, 0x1A94E, 0x1A8D2,
                                  0x1A97B, 0x1A994, 0x1A9AD, 0x1A9C6, 0x1A9E3, 0x1AA00};
  for (uint32_t i = 0; i < bodies.size(); ++i) WriteTable(0x1AA20 + 4 * i, {bodies[i]});
  WriteFloats(0x13FD18, {1.0f});
  const uint32_t with_state = CreateModel(ModelSource(0, 0, true, Alloc(kDrawStateBytes)));
  const uint32_t without = CreateModel(ModelSource(0));
  const uint32_t value = Alloc(4);
  guest::WriteF32(value, 0.5f);  // x 255 = 127.5 -> 127
  // Thirteen entries cover selectors 1 to 13, so 0 and 14 lie outside on either side and must
  // write nothing.
  for (uint32_t selector = 0; selector <= 14; ++selector) {
    CallCdecl(sub_0001A8B0, {with_state, selector, value});
    CallCdecl(sub_0001A8B0, {without, selector, value});
  }
  CallCdecl(sub_0001A8B0, {0, 2, value});
  const uint32_t r = guest::Read32(with_state + kColours);
  EXPECT_EQ(guest::ReadF32(r + 12), 0.5f);  // 1.0 - 0.5, written as a float
  // Nine of the twelve byte selectors fill the low three bytes of the colours and leave the top
  // byte 0; the other three fill the upper three bytes of the draw state's first word, whose
  // lowest byte stays 0.
  EXPECT_THAT((std::vector<uint32_t>{guest::Read32(r), guest::Read32(r + 4), guest::Read32(r + 8)}),
              ElementsAre(0x007F7F7Fu, 0x007F7F7Fu, 0x007F7F7Fu));
  EXPECT_EQ(guest::Read32(guest::Read32(with_state + kDrawState)), 0x7F7F7F00u);
  EXPECT_EQ(guest::Read32(without + kDrawState), 0u);
}

TEST_F(ModelsTest, SharedMaterialListRemoval) {
  const uint32_t a = Material(0), b = Material(0), c = Material(0);
  CallCdecl(sub_0001B290, {0});  // empty: nothing
  Link({a, b, c});
  guest::Write32(kSharedMaterials, a);
  CallCdecl(sub_0001B290, {b});
  EXPECT_EQ(guest::Read32(a + kMatNext), c);
  EXPECT_EQ(guest::Read32(b + kMatNext), 0u);
  CallCdecl(sub_0001B290, {a});
  EXPECT_EQ(guest::Read32(kSharedMaterials), c);
  // c is linked to a again so that two entries are listed: taking off just the head would leave a,
  // while 0 has to empty the list.
  guest::Write32(c + kMatNext, a);
  CallCdecl(sub_0001B290, {0});
  EXPECT_EQ(guest::Read32(kSharedMaterials), 0u);
  EXPECT_EQ(guest::Read32(c + kMatNext), 0u);
}

TEST_F(ModelsTest, ValueNodeHooks) {
  const uint32_t m0 = Material(0), m1 = Material(0);
  Link({m0, m1});
  guest::Write32(m1 + kMatValueNode, 0x66);
  const uint32_t model = CreateModel(ModelSource(0, m0));
  const uint32_t entry = Alloc(12);
  guest::Write32(entry + 4, 0x30);
  guest::Write32(entry + 8, 0x31);
  CallCdecl(sub_0001A820, {model, entry});
  EXPECT_EQ(guest::Read32(model + kValueNode), 0x7000030u);
  // The entry's +4 word leads to the model's value node, and its +8 word goes to the materials'
  // bind, called on the head of the chain.
  EXPECT_THAT(Args(CallsTo(kMaterialsBind)[0], 2), ElementsAre(m0, 0x31u));
  CallCdecl(sub_0001A870, {model, 5, 4});
  EXPECT_EQ(CallsTo(kValueNodeRestart).size(), 1u);  // the model's only: bit 4 clear
  CallCdecl(sub_0001AA60, {model});
  const auto updates = CallsTo(kValueNodeUpdate);
  ASSERT_EQ(updates.size(), 3u);
  // Each update names a node, the object to write to and the routine that takes the values: the
  // model's is 0x1A8B0, the sink tested above, and m1's is kMaterialSink. The model comes first
  // and m1, the end of the chain, last.
  EXPECT_THAT(Args(updates[0], 3), ElementsAre(0x7000030u, model, 0x1A8B0u));
  EXPECT_THAT(Args(updates[2], 3), ElementsAre(0x66u, m1, kMaterialSink));
}

}  // namespace
}  // namespace drawing_test
