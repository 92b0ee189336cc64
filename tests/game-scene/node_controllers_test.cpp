// Controller records over the real pools, IdHashTable and lock protocol.
#include "game/scene/node_controllers.h"

#include <limits>

#include "game/pools/fixed_pool.h"
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

namespace ctl = game::scene::controllers;
using testing::HasSubstr;

// Clones controller records from descriptions laid out in guest memory and reads the resulting
// words back. A test builds a description chain, clones it with sub_0001E6C0, may bind it to nodes
// with sub_0001E650 and gives it back with sub_0001E7F0. SetUp puts 0.5 in both the limit factor
// and the threshold, and the expected numbers rest on that. TearDown wants both pools empty, so a
// cloned chain left unfreed fails its test. ControllerValues repeats the scheme with value nodes
// that switch the records.
class NodeControllers : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The controllers under test, not the scene fixture's stand-ins.
    for (const uint32_t routine : {0x1E6C0u, 0x1E650u, 0x1E7F0u, 0x1D9F0u}) {
      harness::StandIn(routine, nullptr);
    }
    CallCdecl(sub_0001D960);
    WriteFloats(ctl::kLimitFactor, {0.5f});
    guest::WriteF64(ctl::kThreshold, 0.5);
    // The report for an invalid kind prints this string as its source file, and the test for that
    // kind searches the log for it.
    WriteString(0x140B88, "controllers.cpp");
  }
  void TearDown() override {
    for (const uint32_t pool : {ctl::kControllerPool, ctl::kInputSourcePool}) {
      // Input sources have a pool of their own, so freeing the records but not their source lists
      // would still be caught here.
      EXPECT_EQ(game::pools::Pool{pool}.in_use(), 0u) << "pool " << Hex(pool);
    }
    SceneTest::TearDown();
  }
  // A description: next, control, kind data.
  uint32_t Description(uint32_t next, uint32_t control, uint32_t data) {
    // Descriptions are linked through their first word, so a chain has to be built from its last
    // element to its first.
    const uint32_t d = Alloc(12);
    WriteTable(d, {next, control, data});
    return d;
  }
  // A node the default IdHashTable finds under `key`, held by one reference.
  uint32_t Keyed(uint32_t key) {
    const uint32_t n = NewNode();
    guest::Write16(n + kRefs, 1);
    CallCdecl(sub_000167D0, {0, key, n});
    return n;
  }
  uint16_t Locks(uint32_t node) { return guest::Read16(node + kLocks); }
};

TEST_F(NodeControllers, ClonesDescriptionsInOrder) {
  const uint32_t inputs = Alloc(24);
  // Pairs of mask and node key, ended by a zero mask: (0x80, 0xA1) and (0x100, 0xA2) must become
  // two source records in that order.
  WriteTable(inputs, {0x80, 0xA1, 0x100, 0xA2, 0, 0});
  const uint32_t expression = Alloc(8);
  WriteTable(expression, {0x777000, inputs});
  const uint32_t words = Alloc(8);
  WriteTable(words, {11, 22});
  const uint32_t d3 = Description(0, 0x40000009, words);
  const uint32_t d2 = Description(d3, 0x30000005, expression);
  const uint32_t d1 = Description(d2, 0x90000002, 0xA1);
  const uint32_t r1 = CallCdecl(sub_0001E6C0, {d1});
  const uint32_t r2 = guest::Read32(r1), r3 = guest::Read32(r2);
  EXPECT_EQ(guest::Read32(r1 + ctl::kControl), 0x90000002u);
  EXPECT_EQ(guest::Read32(r1 + ctl::kTarget), 0u);  // bound later
  // The clone does not keep kind 3: control 0x30000005 is stored as 0x00000005, so the record
  // passes for kind 0 from then on.
  EXPECT_EQ(guest::Read32(r2 + ctl::kControl), 0x00000005u);
  EXPECT_EQ(guest::Read32(r2 + ctl::kFunction), 0x777000u);
  EXPECT_EQ(guest::Read32(r2 + ctl::kCount), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read8(r2 + ctl::kEvaluator), 1u);
  const uint32_t s1 = guest::Read32(r2 + ctl::kSources), s2 = guest::Read32(s1);
  EXPECT_EQ(guest::Read32(s1 + ctl::kSourceMask), 0x80u);
  EXPECT_EQ(guest::Read32(s2 + ctl::kSourceMask), 0x100u);
  EXPECT_EQ(guest::Read32(s2), 0u);
  // The data of a kind 4 description is a pointer to two words, and the words themselves are
  // copied into the record.
  EXPECT_EQ(guest::Read32(r3 + ctl::kData), 11u);
  EXPECT_EQ(guest::Read32(r3 + ctl::kData + 4), 22u);
  EXPECT_EQ(guest::Read32(r3), 0u);
  CallCdecl(sub_0001E7F0, {r1});
}

TEST_F(NodeControllers, ExpressionsWithoutAFunctionOrATemplate) {
  const uint32_t expression = Alloc(8);  // no function, no inputs
  // The outer description, first in the chain, is kind 0 with an empty expression; the inner one
  // is kind 3 with a null template.
  const uint32_t chain =
      CallCdecl(sub_0001E6C0, {Description(Description(0, 0x30000000, 0), 0x00000001, expression)});
  const uint32_t plain = guest::Read32(chain);
  // A null function is replaced by the address of sub_0001DE00, and the evaluator byte is 0 where
  // a given function made it 1.
  EXPECT_EQ(guest::Read32(chain + ctl::kFunction), 0x1DE00u);
  EXPECT_EQ(guest::Read32(chain + ctl::kSources), 0u);
  EXPECT_EQ(guest::Read8(chain + ctl::kEvaluator), 0u);
  EXPECT_EQ(guest::Read32(plain + ctl::kFunction), 0u);  // kind 3 without template: all zero
  EXPECT_EQ(guest::Read32(plain + ctl::kCount), 0u);
  WriteFloats(ctl::kNoFunctionValue, {0.25f});
  // The default function returns the float stored at kNoFunctionValue. 0.25 is exact in binary, so
  // comparing it for equality is sound.
  EXPECT_EQ(CallFloat(sub_0001DE00), 0.25);
  CallCdecl(sub_0001E7F0, {chain});
}

TEST_F(NodeControllers, LimitsScaleForTheTransformIdsOnly) {
  struct Case {
    uint32_t id;
    float limit, stored;
  };
  // With the factor at 0.5, ids 3, 1 and 6 store half the limit, so 90 becomes 45 and -4 becomes
  // -2. Ids 7 and 0 lie just outside that range and keep the limit as given.
  for (const Case c :
       {Case{3, 90, 45}, Case{1, 2, 1}, Case{6, -4, -2}, Case{7, 90, 90}, Case{0, 8, 8}}) {
    SCOPED_TRACE(c.id);
    const uint32_t r =
        CallCdecl(sub_0001E6C0, {Description(0, 0x20000000 | c.id, guest::F(c.limit))});
    EXPECT_EQ(guest::ReadF32(r + ctl::kData), c.stored);
    CallCdecl(sub_0001E7F0, {r});
  }
}

TEST_F(NodeControllers, AnInvalidKindIsReportedAndKeepsZeroData) {
  const uint32_t r =
      CallCdecl(sub_0001E6C0, {Description(Description(0, 0x20000007, 5), 0x50000001, 0x1234)});
  EXPECT_THAT(harness::LogText(), HasSubstr("controllers.cpp(895)"));
  EXPECT_EQ(guest::Read32(r + ctl::kData), 0u);
  EXPECT_NE(guest::Read32(r), 0u) << "the chain goes on";
  CallCdecl(sub_0001E7F0, {r});
}

TEST_F(NodeControllers, SearchFindsOnlyActiveRecords) {
  // These records are written by hand and do not come from the pool, so they need no freeing.
  const uint32_t c = Alloc(28), b = Alloc(28), a = Alloc(28);
  WriteTable(a, {b, 0x10000002});  // inactive
  WriteTable(b, {c, 0x90000004});
  WriteTable(c, {0, 0xC0000001});
  // An id of 0 matches any id. Record a has the right kind but its top bit is clear, so the search
  // passes over it to b.
  EXPECT_EQ(CallCdecl(sub_0001D9F0, {a, 0x10000000, 0}), b);
  EXPECT_EQ(CallCdecl(sub_0001D9F0, {a, 0x10000000, 2}), 0u);
  EXPECT_EQ(CallCdecl(sub_0001D9F0, {a, 0x40000000, 1}), c);
  // Clearing the top bit turns b's control from 0x90000004 into 0x10000004, which leaves no active
  // record of kind 1.
  CallCdecl(sub_0001D9D0, {b, 0x80000000});
  EXPECT_EQ(CallCdecl(sub_0001D9F0, {a, 0x10000000, 0}), 0u);
  // The counterpart sets bits: a goes from 0x10000002 to 0x90000002, as the read below confirms.
  CallCdecl(sub_0001D9B0, {a, 0x80000000});
  EXPECT_EQ(CallCdecl(sub_0001D9A0, {a}), 0x90000002u);
  EXPECT_EQ(CallCdecl(sub_0001D9A0, {0}), 0u);
  // Both bit routines must accept a null record, as the reader does.
  CallCdecl(sub_0001D9B0, {0, 1});
  CallCdecl(sub_0001D9D0, {0, 1});
}

TEST_F(NodeControllers, ActivationFollowsTheThreshold) {
  const uint32_t r = Alloc(28), value = Alloc(4);
  struct Case {
    uint32_t id;
    float v;
    uint32_t before, after;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A value equal to the threshold activates and 0.49 deactivates. NaN must deactivate too, so a
  // test written as "not below the threshold" would be wrong. The id is not the number in the
  // control word: id 1 switches a record that ends in 2, while id 2 leaves it alone even at 9.0.
  for (const Case c :
       {Case{1, 0.5f, 0x10000002, 0x90000002}, Case{1, 0.49f, 0x90000002, 0x10000002},
        Case{1, nan, 0x90000002, 0x10000002}, Case{2, 9.0f, 0x10000002, 0x10000002}}) {
    guest::Write32(r + ctl::kControl, c.before);
    guest::WriteF32(value, c.v);
    CallCdecl(sub_0001DA30, {r, c.id, value});
    EXPECT_EQ(guest::Read32(r + ctl::kControl), c.after) << c.v;
  }
  CallCdecl(sub_0001DA30, {0, 1, value});
}

TEST_F(NodeControllers, BindingLocksTheNamedNodesAndFreeingUnlocksThem) {
  // Both nodes start unlocked. The chain names 0xA1 twice, as the first record's target and as a
  // source of the second, and 0xA2 once, as the third's target.
  const uint32_t a = Keyed(0xA1), b = Keyed(0xA2);
  const uint32_t inputs = Alloc(24);
  WriteTable(inputs, {0x80, 0xA1, 0x100, 0xA9, 0, 0});  // 0xA9 is not known
  const uint32_t expression = Alloc(8);
  WriteTable(expression, {0x777000, inputs});
  const uint32_t d3 = Description(0, 0x90000002, 0xA2);
  const uint32_t d2 = Description(d3, 0x80000001, expression);
  const uint32_t d1 = Description(d2, 0x90000001, 0xA1);
  const uint32_t chain = CallCdecl(sub_0001E6C0, {d1});
  CallCdecl(sub_0001E650, {chain, d1});
  CallCdecl(sub_0001E650, {chain, d1});  // a re-bind trades each lock for a new one
  EXPECT_EQ(guest::Read32(chain + ctl::kTarget), a);
  const uint32_t sources = guest::Read32(guest::Read32(chain) + ctl::kSources);
  EXPECT_EQ(guest::Read32(sources + ctl::kSourceNode), a);
  // An unknown key leaves the source's node at 0 and the binding goes on to the next record.
  EXPECT_EQ(guest::Read32(guest::Read32(sources) + ctl::kSourceNode), 0u);
  // After two binds the counts are still 2 and 1. Without the unlock of the old node they would be
  // 4 and 2.
  EXPECT_EQ(Locks(a), 2);
  EXPECT_EQ(Locks(b), 1);
  // A shorter description binds the common prefix only.
  const uint32_t third = guest::Read32(guest::Read32(chain));
  // The third record's target and b's lock are cleared by hand together, so the one lock expected
  // on b afterwards can come from the first record alone.
  guest::Write32(third + ctl::kTarget, 0);
  guest::Write16(b + kLocks, 0);
  CallCdecl(sub_0001E650, {chain, Description(0, 0x90000001, 0xA2)});
  EXPECT_EQ(guest::Read32(chain + ctl::kTarget), b);
  EXPECT_EQ(guest::Read32(third + ctl::kTarget), 0u);
  // The first record moved from a to b and dropped its lock, but the source in the second record
  // lies beyond the short description and still holds a.
  EXPECT_EQ(Locks(a), 1);
  CallCdecl(sub_0001E7F0, {chain});
  EXPECT_EQ(Locks(a), 0);
  EXPECT_EQ(Locks(b), 0);
}

TEST_F(NodeControllers, ADescriptionWithoutExpressionBindsNoSources) {
  // Kind 0 with a null expression pointer: cloning and binding both have to cope without reading
  // through it.
  const uint32_t d = Description(0, 0x80000001, 0);
  const uint32_t chain = CallCdecl(sub_0001E6C0, {d});
  CallCdecl(sub_0001E650, {chain, d});
  EXPECT_EQ(guest::Read32(chain + ctl::kSources), 0u);
  CallCdecl(sub_0001E7F0, {chain});
}

// The value nodes that switch records on and off, over the real value-node
// and track pools.
class ControllerValues : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    RealControllers();
    CallCdecl(sub_0001D960);
    guest::WriteF64(ctl::kThreshold, 0.5);
  }
  void TearDown() override {
    EXPECT_EQ(game::pools::Pool{ctl::kControllerPool}.in_use(), 0u);
    AnimationTest::TearDown();
  }
  // Three limit records, each inactive.
  uint32_t Chain() {
    uint32_t d = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t next = d;
      d = Alloc(12);
      // Id 7 is one whose limit is not scaled, and the top bit is clear, so each record starts as
      // 0x20000007.
      WriteTable(d, {next, 0x20000007, 0});
    }
    return CallCdecl(sub_0001E6C0, {d});
  }
  // A value list whose entries play the constant values given.
  uint32_t Values(std::initializer_list<float> values) {
    uint32_t list = 0;
    // Going through the values backwards puts the first one at the head of the list, in step with
    // the first record.
    for (auto v = std::rbegin(values); v != std::rend(values); ++v) {
      const uint32_t entry = Alloc(8);
      WriteTable(entry, {list, NodeTemplate(0, 10, LinearTrackTemplate(*v, *v, 4, 1))});
      list = entry;
    }
    return list;
  }
  static uint32_t Record(uint32_t chain, int i) {
    for (; i > 0; --i) chain = guest::Read32(chain);
    return chain;
  }
  static uint32_t ValueNodeOf(uint32_t chain, int i) {
    return guest::Read32(Record(chain, i) + ctl::kValueNode);
  }
  static float TimeOf(uint32_t chain, int i) {
    return guest::ReadF32(ValueNodeOf(chain, i) + values::kNodeTime);
  }
};

TEST_F(ControllerValues, ValuesBindInStepAndReplaceTheOldOnes) {
  const uint32_t chain = Chain();
  CallCdecl(sub_0001DB10, {chain, Values({1, 0})});
  const uint32_t first = ValueNodeOf(chain, 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(ValueNodeOf(chain, 1), 0u);
  EXPECT_EQ(ValueNodeOf(chain, 2), 0u) << "the list ended first";
  CallCdecl(sub_0001DB10, {chain, Values({1})});
  // The second list has one entry, so record 0 trades its node and record 1 keeps the one it had.
  // Without the freeing the count would be 3.
  EXPECT_EQ(game::pools::Pool{values::kNodePool}.in_use(), 2u) << "the old node was freed";
  CallCdecl(sub_0001DB10, {chain, 0});
  CallCdecl(sub_0001DB10, {0, Values({1})});
  // A null list or a null chain changes nothing, so the count stays where it was.
  EXPECT_EQ(game::pools::Pool{values::kNodePool}.in_use(), 2u);
  CallCdecl(sub_0001E7F0, {chain});
}

TEST_F(ControllerValues, AnimatingSwitchesEachRecordByItsValue) {
  const uint32_t chain = Chain();
  CallCdecl(sub_0001DB10, {chain, Values({1, 0})});
  // Record 1 is switched on by hand, as its value of 0 would otherwise have nothing to switch off.
  guest::At<uint32_t>(Record(chain, 1) + ctl::kControl) |= ctl::kActive;
  CallCdecl(sub_0001DAE0, {chain, guest::F(0)});
  CallCdecl(sub_0001DA70, {chain});
  // The value 1 reaches the threshold of 0.5 and sets the top bit: 0x20000007 becomes 0xA0000007.
  EXPECT_EQ(guest::Read32(Record(chain, 0) + ctl::kControl), 0xA0000007u);
  EXPECT_EQ(guest::Read32(Record(chain, 1) + ctl::kControl), 0x20000007u);
  EXPECT_EQ(guest::Read32(Record(chain, 2) + ctl::kControl), 0x20000007u) << "no value node";
  CallCdecl(sub_0001DA70, {0});
  CallCdecl(sub_0001E7F0, {chain});
}

TEST_F(ControllerValues, RestartsNeedTheMaskBitOrNothing) {
  const uint32_t chain = Chain();
  CallCdecl(sub_0001DB10, {chain, Values({1, 0})});
  // 0x7F has every low bit except 0x80, the one a restart looks for here, so the time stays 0 and
  // the node stays idle.
  CallCdecl(sub_0001DAA0, {chain, guest::F(2.5f), 0x7F});
  EXPECT_EQ(TimeOf(chain, 0), 0);
  EXPECT_NE(guest::Read32(ValueNodeOf(chain, 0)) & values::kIdle, 0u);
  CallCdecl(sub_0001DAA0, {chain, guest::F(2.5f), 0x80});
  EXPECT_EQ(TimeOf(chain, 0), 2.5f);
  EXPECT_EQ(TimeOf(chain, 1), 2.5f);
  // A restart clears the idle bit and sets the restarted bit in one go, so both are masked in and
  // the result must be the second alone.
  EXPECT_EQ(guest::Read32(ValueNodeOf(chain, 0)) & (values::kIdle | values::kRestarted),
            values::kRestarted);
  // Setting the time takes no mask, and it reaches both records that have a value node; the third
  // has none and must be skipped.
  CallCdecl(sub_0001DAE0, {chain, guest::F(4)});
  EXPECT_EQ(TimeOf(chain, 0), 4);
  EXPECT_EQ(TimeOf(chain, 1), 4);
  CallCdecl(sub_0001DAE0, {0, guest::F(4)});
  CallCdecl(sub_0001E7F0, {chain});
}

}  // namespace
}  // namespace scene_test
