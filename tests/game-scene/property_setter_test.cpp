// The node property setter through synthetic dispatch tables: ids 1..23 name
// the 23 cases in their order, ids 50..53 the four column writes, 54..57 the
// decomposition, the rest the empty case.
#include "tests/game-scene/counting_builders.h"
#include "tests/game-scene/scene_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Two id ranges share cases in the synthetic tables: 50 to 53 select the same entries as 18 to 21,
// and 54 to 57 all select the entry of id 22, so only the id itself can tell the decomposition
// which groups to write.
enum Id : uint32_t {
  kPath = 1,
  kRotationX = 2,
  kTranslationX = 5,
  kScaleZ = 10,
  kSubtreeVisibility = 11,
  kNodeVisibility = 12,
  kHandlersFloat = 13,
  kHandlersWord = 14,
  kEmitterHookId = 15,
  kSoundHookId = 16,
  kEffectHookId = 17,
  kColumn0 = 50,
  kColumn3 = 53,
  kAll = 54,
  kRotationOnly = 55,
};
constexpr uint32_t kHookAddress = 0x13C000;

class Setter : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Written again for each test, so the case entry that one test replaces does not carry over to
    // the next.
    WritePropertySetterTables();
    // The hook records four argument words however many its caller passed. With fewer real
    // arguments the rest are whatever lies next on the stack, which is why most tests compare only
    // a prefix.
    RegisterGuest(kHookAddress, [](X86Context& ctx, uint8_t*) {
      std::string args;
      for (int i = 0; i < 4; ++i) args += (i ? "," : "") + Hex(guest::Arg(ctx, i));
      Calls().push_back("hook(" + args + ")");
      guest::Return(ctx);
    });
  }
  // The third argument is usually the guest address of the value, not the value itself; the
  // decomposition ids are given 0 because they take their input from the node.
  void Set(uint32_t node, uint32_t id, uint32_t value) {
    CallCdecl(sub_00018160, {node, id, value});
  }
  uint32_t Value(float v) { return Put({v}); }
};

TEST_F(Setter, PathPositionIsClampedAndWrittenBack) {
  // A straight key curve from (0, 0, 0) to (10, 20, 30), held by the value node.
  const uint32_t curve = Alloc(24);
  // Alloc zero-fills, so the curve fields that are not written here read as 0.
  guest::Write16(curve + curve::kCount, 2);
  guest::Write32(curve + curve::kPoints, Put({0, 0, 0, 10, 20, 30}));
  guest::Write32(curve + curve::kTimes, Put({0, 1}));
  WriteTable(curve::kShapeCases, {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F});
  WriteTable(curve::kEndCases, {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7});
  // The setter has to follow n to its value node, from there to the held node, and from that
  // node's attachment to the curve.
  const uint32_t held = NewNode(0, 0);
  guest::Write32(held + kAttached, curve);
  const uint32_t value_node = Alloc(28);
  guest::Write32(value_node + kValueNodeHeld, held);
  const uint32_t n = NewNode(0, 0);
  guest::Write32(n + kValueNode, value_node);

  struct Case {
    float t, stored, x;
  };
  // The curve gives (10t, 20t, 30t). So -0.5 is stored back as 0 and yields the origin, 1.5 is
  // stored as 1 and yields (10, 20, 30), and 0.3 stays and yields (3, 6, 9).
  for (const Case& c : {Case{-0.5f, 0, 0}, Case{1.5f, 1, 10}, Case{0.3f, 0.3f, 3}}) {
    const uint32_t v = Value(c.t);
    Set(n, kPath, v);
    EXPECT_FLOAT_EQ(guest::ReadF32(v), c.stored);
    EXPECT_THAT(Get(n + kTranslation, 3), Pointwise(FloatNear(1e-5), {c.x, 2 * c.x, 3 * c.x}));
  }
  // The node was made with flags 0, so a pending rebuild can only come from the setter.
  EXPECT_TRUE(Pending(n));
  // A node with nothing to follow is left alone.
  const uint32_t lone = NewNode(0, 0);
  Set(lone, kPath, Value(0.5f));
  EXPECT_THAT(Get(lone + kTranslation, 3), ElementsAre(0, 0, 0));
}

// Only a value above 0.5 shows the node: 0.5 itself hides it, and so does NaN, for which no
// ordered comparison holds.
TEST_F(Setter, VisibilityAtTheThresholdHides) {
  struct Case {
    float v;
    bool hidden;
  };
  for (uint32_t id : {kSubtreeVisibility, kNodeVisibility}) {
    for (const Case& c :
         {Case{0.25f, true}, Case{0.5f, true}, Case{0.75f, false}, Case{std::nanf(""), true}}) {
      const uint32_t n = NewNode(0, 0);
      // Node and child both start in the state opposite to the one the value asks for, so a flag
      // that was not written is told apart from one that was.
      const uint32_t child = NewNode(n, c.hidden ? 0 : kHidden);
      guest::Write32(n + kFlags, c.hidden ? 0 : kHidden);
      Set(n, id, Value(c.v));
      EXPECT_EQ((guest::Read32(n + kFlags) & kHidden) != 0, c.hidden) << c.v;
      // Only the subtree case reaches the child.
      EXPECT_EQ((guest::Read32(child + kFlags) & kHidden) != 0,
                id == kSubtreeVisibility ? c.hidden : !c.hidden);
    }
  }
}

TEST_F(Setter, ValueCasesUseTheMarkingSetters) {
  const uint32_t n = NewNode(0, 0);
  Set(n, kTranslationX, Value(4));
  Set(n, kScaleZ, Value(3));
  EXPECT_FLOAT_EQ(guest::ReadF32(n + kTranslation), 4);
  EXPECT_FLOAT_EQ(guest::ReadF32(n + kScale + 8), 3);
  EXPECT_TRUE(Pending(n));
  // Aim nodes also keep the raw value as the twist of their first kind-4 record.
  const uint32_t aim = NewNode(0, kAimKind);
  const uint32_t record = Controller(0, kControllerKind4, 2);
  // The kind-1 record stands in front, so the setter must walk the chain to find the kind-4 one.
  guest::Write32(aim + kControllers, Controller(record, kControllerKind1, 1));
  Set(aim, kRotationX, Value(0.75f));
  EXPECT_FLOAT_EQ(guest::ReadF32(record + 12), 0.75f);
  EXPECT_FLOAT_EQ(guest::ReadF32(aim + kRotation), 0.75f);
  // Ids outside 1..57 and a null node do nothing.
  Set(n, 0, Value(9));
  Set(n, 58, Value(9));
  Set(0, kTranslationX, Value(9));
  // Still 4 and not 9: the null-node call and the two ids just outside the range left the node
  // alone.
  EXPECT_FLOAT_EQ(guest::ReadF32(n + kTranslation), 4);
}

TEST_F(Setter, ColumnWritesAreNotMarkedAndTheNextRebuildWins) {
  const uint32_t n = NewNode();
  CallCdecl(sub_0001DE10, {n});
  Set(n, kColumn3, Put({7, 8, 9}));
  Set(n, kColumn0, Put({2, 0, 0}));
  EXPECT_FALSE(Pending(n));
  // The world matrix is stored as three rows of four floats, so column 3 lands at indices 3, 7 and
  // 11, and column 0 at 0, 4 and 8.
  EXPECT_THAT(Get(n + kWorld, 12), ElementsAre(2, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9));
  CallCdecl(sub_00017B40, {n});
  CallCdecl(sub_0001DE10, {n});
  // The columns were written to the world matrix only. The rotation, translation and scale fields
  // still describe the identity, and the rebuild composes from them.
  EXPECT_THAT(Get(n + kWorld, 12), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
}

TEST_F(Setter, DecompositionWritesTheGroupsItsIdNames) {
  const uint32_t p = NewNode();
  // A parent away from the origin makes the node's world differ from its local transform, so the
  // decomposition must take the parent out to get the fields back.
  WriteFloats(p + kTranslation, {1, 2, 3});
  const uint32_t n = NewNode(p);
  WriteFloats(n + kRotation, {0.1f, 0.2f, 0.3f, 0, 2, 3, 4, 5, 6, 7});
  CallCdecl(sub_0001DE10, {n});
  const std::vector<float> fields = Get(n + kRotation, 10);
  // Nines mark every float a decomposition could write; one that is still 9 afterwards was not
  // touched. The fourth float belongs to none of the compared groups.
  const auto reset = [&] { WriteFloats(n + kRotation, {9, 9, 9, 0, 9, 9, 9, 9, 9, 9}); };

  reset();
  Set(n, kRotationOnly, 0);
  std::vector<float> got = Get(n + kRotation, 10);
  EXPECT_THAT(std::vector<float>(got.begin(), got.begin() + 3),
              Pointwise(FloatNear(1e-5), {0.1f, 0.2f, 0.3f}));
  EXPECT_THAT(std::vector<float>(got.begin() + 4, got.end()), testing::Each(9.0f));

  reset();
  Set(n, kAll, 0);
  got = Get(n + kRotation, 10);
  // Copying the expected fourth float over the result takes it out of the comparison.
  got[3] = fields[3];
  EXPECT_THAT(got, Pointwise(FloatNear(1e-5), fields));
  EXPECT_FALSE(Pending(n));

  // Under a parent whose world cannot be inverted nothing is written.
  WriteFloats(p + kWorld, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  reset();
  Set(n, kAll, 0);
  got = Get(n + kRotation, 10);
  got[3] = 9;
  EXPECT_THAT(got, testing::Each(9.0f));
}

TEST_F(Setter, HandlersAndHooksGetTheirValues) {
  const uint32_t second = Alloc(8), first = Alloc(8);
  // A handler record is the next record's address followed by a function. Both records name the
  // same hook, so each Set gives two calls.
  WriteTable(first, {second, kHookAddress});
  WriteTable(second, {0, kHookAddress});
  guest::Write32(kPropertyHandlers, first);
  const uint32_t n = NewNode(0, 0);
  const uint32_t word = Alloc(4);
  guest::Write32(word, 3);
  // This case reads the word as an integer and passes it on as a float: 3 becomes 40400000, the
  // bits of 3.0. The next one passes the 3 unchanged.
  Set(n, kHandlersFloat, word);
  Set(n, kHandlersWord, word);
  const std::string node = Hex(n);
  // Three arguments each: the fourth word is the caller's return address.
  const std::string f = "hook(" + node + ",D,40400000,", w = "hook(" + node + ",E,3,";
  ASSERT_EQ(Calls().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_THAT(Calls()[i], testing::StartsWith(i < 2 ? f : w));
  Calls().clear();
  Set(n, kEmitterHookId, word);  // unset hooks do nothing
  CallCdecl(sub_00017190, {kHookAddress});
  CallCdecl(sub_000171A0, {kHookAddress});
  CallCdecl(sub_000171B0, {kHookAddress});
  // The word is 48E5. The emitter hook gets it split into the low six bits, 25, and the rest, 123;
  // the other two hooks get it whole.
  guest::Write32(word, (0x123 << 6) | 0x25);
  Set(n, kEmitterHookId, word);
  Set(n, kSoundHookId, word);
  Set(n, kEffectHookId, word);
  const std::string v = Hex((0x123 << 6) | 0x25);
  // Index 0 is the emitter's call, which also shows that the Set made before the hooks were
  // installed recorded nothing.
  EXPECT_THAT(Calls()[0], "hook(0,25,123," + node + ")");
  EXPECT_THAT(Calls()[1], testing::StartsWith("hook(" + v + ","));
  EXPECT_THAT(Calls()[2], testing::StartsWith("hook(" + node + "," + v + ","));
}

TEST_F(Setter, AnEntryOutsideTheCasesRunsAsCode) {
  // Entry 22 is the empty case, and id 30 maps to it. With the hook's address there, the hook
  // finds the setter's own arguments: the node, 1E and the raw 444, which is never read as an
  // address.
  guest::Write32(kCaseTable + 4 * 22, kHookAddress);
  const uint32_t n = NewNode(0, 0);
  Set(n, 30, 0x444);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_THAT(Calls()[0], testing::StartsWith("hook(" + Hex(n) + ",1E,444,"));
}

}  // namespace
}  // namespace scene_test
