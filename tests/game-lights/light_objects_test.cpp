// Light objects: the class on the scene's test engine, templates and chains,
// the property method, the link nodes and the global light list.
#include <cmath>
#include <limits>

#include "tests/game-lights/light_tables.h"
#include "tests/game-lights/lights_fixture.h"

namespace lights_test {
namespace {

using namespace game::lights;
using testing::ElementsAre;
using testing::HasSubstr;

// Exercises light objects one routine at a time: the ordered global list and its reference
// counting, building lights from template chains, setting properties by id, link nodes, animation
// and release. Lights, templates and vectors are laid out in guest memory, the routines are called
// on them, and the results are read back from the fields or from the calls the fixture records in
// Calls(). The low two bits of a light's flags give its type, 0 to 3 for ambient, directional,
// point and spot.
class LightObjectsTest : public LightsTest {
 protected:
  void SetUp() override {
    LightsTest::SetUp();
    // Routines that branch by light type or property id read their targets from these tables, so
    // they must be in guest memory before a test body calls one.
    WriteLightTables();
  }
  // Counts holders beyond the first: a light held just by its creator reads 0, and one that is
  // also on the list reads 1.
  static uint16_t Refs(uint32_t l) { return guest::Read16(l + kRefs); }

  // A template: next, flags, raw selector, colour, sources 0x71 and 0x72,
  // and its parameter record.
  uint32_t Template(uint32_t next, uint16_t flags, uint16_t raw,
                    std::initializer_list<uint32_t> params) {
    const uint32_t at = Alloc(64);
    guest::Write32(at + kTplNext, next);
    guest::Write16(at + kTplFlags, flags);
    guest::Write16(at + kTplRaw, raw);
    guest::Write32(at + kTplColour, 0x80402010);
    guest::Write32(at + kTplPosition, 0x71);
    guest::Write32(at + kTplTarget, 0x72);
    // The parameter record shares the block with its template, starting at byte 32, which leaves
    // room for eight words; the longest list passed here has six.
    guest::Write32(at + kTplParams, at + 32);
    uint32_t p = at + 32;
    for (uint32_t w : params) {
      guest::Write32(p, w);
      p += 4;
    }
    return at;
  }
};

TEST_F(LightObjectsTest, ListKeepsKeyOrderAndEqualKeysInInsertionOrder) {
  const uint32_t a = NewLight(0x0006, 2), b = NewLight(0x0006, 1), c = NewLight(0x0006, 2);
  for (uint32_t l : {a, b, c}) CallCdecl(sub_0001A6F0, {l});
  // Adding a (key 2) and b (key 1) gives b, a; c has key 2 like a and goes behind it.
  EXPECT_THAT(Listed(), ElementsAre(b, a, c));
  for (uint32_t l : {a, b, c}) EXPECT_EQ(Refs(l), 1) << "one holder more for the list";
}

TEST_F(LightObjectsTest, ReAddingMovesALightAndKeepsItsReferenceWord) {
  const uint32_t a = NewLight(0x0006, 1), b = NewLight(0x0006, 2);
  CallCdecl(sub_0001A6F0, {a});
  CallCdecl(sub_0001A6F0, {b});
  // The key changes while the light is listed, which moves nothing by itself. Adding it again
  // takes it from its old place and files it under 3, behind b.
  guest::Write8(a + kOrderKey, 3);
  CallCdecl(sub_0001A6F0, {a});
  EXPECT_THAT(Listed(), ElementsAre(b, a));
  // A second list reference would make this 2. The move must keep the one the list already has and
  // must not go through a release of the light.
  EXPECT_EQ(Refs(a), 1);
  EXPECT_THAT(Calls(), testing::Not(testing::Contains("release(" + Hex(a) + ")")));
}

TEST_F(LightObjectsTest, RemovingClearsTableSlotsButNotTheCount) {
  const uint32_t a = NewLight(0x0006), b = NewLight(0x0006);
  CallCdecl(sub_0001A6F0, {a});
  CallCdecl(sub_0001A270, {b});  // not listed: nothing
  EXPECT_THAT(Listed(), ElementsAre(a));
  // The same light sits in two slots, and removal has to clear both while leaving b's slot alone.
  guest::Write32(TableSlot(0), a);
  guest::Write32(TableSlot(kAmbientSlot), a);
  guest::Write32(TableSlot(1), b);
  guest::Write32(kCount, 2);
  CallCdecl(sub_0001A270, {a});
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(guest::Read32(TableSlot(0)), 0u);
  EXPECT_EQ(guest::Read32(TableSlot(kAmbientSlot)), 0u);
  EXPECT_EQ(guest::Read32(TableSlot(1)), b);
  // The count still covers the emptied slot 0, so after a removal it is no measure of how many
  // slots are filled.
  EXPECT_EQ(guest::Read32(kCount), 2u);
  EXPECT_EQ(Refs(a), 0) << "the list's reference went, the creator's stays";
}

TEST_F(LightObjectsTest, EmptyingTheListReleasesEachEntryAndClearsTheTable) {
  const uint32_t a = NewLight(0x0006), b = NewLight(0x0006);
  CallCdecl(sub_0001A6F0, {a});
  CallCdecl(sub_0001A6F0, {b});
  guest::Write32(TableSlot(3), a);
  guest::Write32(kCount, 4);
  CallCdecl(sub_0001A300, {0});
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(guest::Read32(TableSlot(3)), 0u);
  EXPECT_EQ(guest::Read32(kCount), 0u);
  EXPECT_EQ(Refs(a), 0);
  EXPECT_EQ(Refs(b), 0);
  // A second release of the creator's reference destroys the light.
  CallCdecl(sub_0001A7A0, {0});
  guest::Write32(a + kNext, 0);
  CallCdecl(sub_0001A760, {a});
  CallCdecl(sub_0001A3C0, {a});
  // The reference word was already 0, so the creator was the last holder and giving that up has to
  // show among the recorded calls.
  EXPECT_THAT(Calls(), testing::Contains("release(" + Hex(a) + ")"));
}

TEST_F(LightObjectsTest, LinkNodesGoAfterTheHeadOrStandAlone) {
  const uint32_t alone = CallCdecl(sub_000190F0, {0, 0x11});
  EXPECT_EQ(guest::Read32(alone), 0u);
  EXPECT_EQ(guest::Read32(alone + 4), 0x11u);
  const uint32_t tail = CallCdecl(sub_00019130, {0, 0x33});
  // Joined by hand, so that the next insertion has a successor to preserve: the chain goes from
  // alone, tail to alone, second, tail, and the head is returned unchanged.
  guest::Write32(alone, tail);
  EXPECT_EQ(CallCdecl(sub_000190F0, {alone, 0x22}), alone);
  const uint32_t second = guest::Read32(alone);
  EXPECT_EQ(guest::Read32(second + 4), 0x22u);
  EXPECT_EQ(guest::Read32(second), tail);
  EXPECT_EQ(CallCdecl(sub_00019160, {second}), tail);
  EXPECT_EQ(CallCdecl(sub_00019160, {0}), 0u);
}

TEST_F(LightObjectsTest, FirstLightOfATypeAndClassResetForgetsTheList) {
  const uint32_t point = NewLight(0x0006), spot = NewLight(0x0007);
  CallCdecl(sub_0001A760, {0});
  CallCdecl(sub_0001A6F0, {point});
  CallCdecl(sub_0001A6F0, {spot});
  EXPECT_EQ(CallCdecl(sub_0001A390, {3}), spot);
  // 7 & 3 is 3, the spot type, so the higher bit makes no difference to the search.
  EXPECT_EQ(CallCdecl(sub_0001A390, {7}), spot) << "only the type bits count";
  EXPECT_EQ(CallCdecl(sub_0001A390, {1}), 0u);
  CallCdecl(sub_000197A0, {kClass});
  EXPECT_EQ(guest::Read32(kListHead), 0u);
  // The reference the list held is not given back, so the word stays 1 although the head is now
  // null.
  EXPECT_EQ(Refs(point), 1) << "the list is forgotten, not released";
}

TEST_F(LightObjectsTest, SpotTemplateFillsConeAndAttenuation) {
  const uint32_t t =
      Template(0, 0x0007, 0, {guest::F(30.0f), 2, guest::F(0.5f), guest::F(100.0f), 1, 0xABC});
  const uint32_t l = CallCdecl(sub_000196E0, {t});
  guest::Write32(l + kRaw6, 0x1234);
  ASSERT_NE(l, 0u);
  EXPECT_EQ(guest::ReadF32(l + kConeAngle), 30.0f);
  EXPECT_EQ(guest::Read32(l + kConeMode), 2u);
  EXPECT_EQ(guest::ReadF32(l + kFraction), 0.5f);
  EXPECT_EQ(guest::ReadF32(l + kRange), 100.0f);
  EXPECT_EQ(guest::Read32(l + kAttenuationMode), 1u);
  // With a raw selector of 0 the template's flags arrive unchanged; a raw template would add 0x40.
  EXPECT_EQ(guest::Read16(l + kFlags), 0x0007);
  EXPECT_EQ(guest::Read32(l + kColour), 0x80402010u);
  EXPECT_NE(guest::Read32(l + kPosition), 0u);
  EXPECT_NE(guest::Read32(l + kTarget), 0u);
  // The hex numbers are the template's two source words. Other calls may be recorded as well, in
  // whatever order.
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"vector from(71)", "vector from(72)"}));
}

TEST_F(LightObjectsTest, RawTemplatesCopyTheirWords) {
  const uint32_t spot = Template(0, 0x0007, 0x100, {1, 2, 3, 4, 5, 6});
  // The chain is built from its tail: the point template names the spot as its next, so the point
  // light comes out first.
  const uint32_t point = Template(spot, 0x0006, 0x1, {7, 8, 9, 10, 11, 12});
  const uint32_t first = CallCdecl(sub_000196E0, {point});
  const uint32_t second = guest::Read32(first + kNext);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(guest::Read32(second + kNext), 0u);
  // 0x0006 gains the raw bit 0x40 here, as 0x0007 does for the spot below.
  EXPECT_EQ(guest::Read16(first + kFlags), 0x0046);
  EXPECT_EQ(guest::Read32(first + kRange), 10u);
  EXPECT_EQ(guest::Read32(first + kAttenuationMode), 11u);
  EXPECT_EQ(guest::Read32(first + kRaw6), 12u);
  EXPECT_EQ(guest::Read16(second + kFlags), 0x0047);
  // A raw record is copied word for word into six consecutive fields from kConeAngle on, so word
  // i, which holds i + 1, lands 4 * i bytes further.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(guest::Read32(second + kConeAngle + 4 * i), i + 1);
}

TEST_F(LightObjectsTest, ALightThatCannotBeMadeSkipsItsTemplate) {
  const uint32_t c = Template(0, 0x0002, 0, {0, 0, 0, 0, 0, 0});
  const uint32_t b = Template(c, 0x0001, 0, {0, 0, 0, 0, 0, 0});
  const uint32_t a = Template(b, 0x0000, 0, {0, 0, 0, 0, 0, 0});
  // Resetting the counter makes the failing number count from the first light. The second
  // allocation belongs to b, the directional template.
  scene_test::Allocations() = 0;
  scene_test::FailingAllocation() = 2;
  const uint32_t first = CallCdecl(sub_000196E0, {a});
  ASSERT_NE(first, 0u);
  // The chain closes over the gap: a's light links straight to the one made from c, and the walk
  // along the templates does not stop at the failure.
  const uint32_t second = guest::Read32(first + kNext);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(guest::Read32(second + kNext), 0u);
  EXPECT_EQ(guest::Read16(first + kFlags) & 3, 0);
  EXPECT_EQ(guest::Read16(second + kFlags) & 3, 2) << "the directional light was never made";
  EXPECT_THAT(harness::LogText(), HasSubstr("no light could be made"));
}

TEST_F(LightObjectsTest, PropertiesByIdThroughTheImageTable) {
  struct Case {
    uint32_t id;
    float value;
    uint16_t flags_before, flags_after;
    uint32_t field, expected;  // field 0: none
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Flag 0x20 means off, and id 9 clears it for values of at least 0.5. Flag 0x40 means raw, and
  // it redirects ids: 11 writes kRange on an ordinary light but kConeMode on a raw one. Ids 16 and
  // 19 write the lowest and the highest colour byte. Ids 8 and 23 lie just outside the table's
  // range of 9 to 22.
  const Case cases[] = {
      {9, 0.25f, 0x0006, 0x0026, 0, 0},  // below the threshold: off
      {9, nan, 0x0006, 0x0026, 0, 0},    // not a number: off
      {9, 0.5f, 0x0026, 0x0006, 0, 0},   // at the threshold: on
      {9, 2.0f, 0x0026, 0x0006, 0, 0},
      {10, 1.5f, 0x0006, 0x0006, kConeAngle, guest::F(1.5f)},
      {11, 1.5f, 0x0006, 0x0006, kRange, guest::F(1.5f)},
      {11, 1.5f, 0x0046, 0x0046, kConeMode, guest::F(1.5f)},
      {12, 1.5f, 0x0006, 0x0006, kFraction, guest::F(1.5f)},
      {13, 1.5f, 0x0006, 0x0006, kRange, 0},  // raw only
      {13, 1.5f, 0x0046, 0x0046, kRange, guest::F(1.5f)},
      {15, 1.5f, 0x0046, 0x0046, kRaw6, guest::F(1.5f)},
      {16, 0.5f, 0x0006, 0x0006, kColour, 0x7F},  // 0.5 * 255, truncated
      {19, 1.0f, 0x0006, 0x0006, kColour, 0xFF000000},
      {20, 1.0f, 0x0006, 0x0006, kColour, 0},  // spare ids do nothing
      {8, 0.0f, 0x0006, 0x0006, 0, 0},
      {23, 0.0f, 0x0006, 0x0006, 0, 0},
  };
  const uint32_t value = Alloc(16);
  for (const Case& c : cases) {
    // A new light for each case, with colour 0, so an expected colour word shows just the byte
    // that the property wrote.
    const uint32_t l = NewLight(c.flags_before, 0, 0);
    guest::WriteF32(value, c.value);
    CallCdecl(sub_00019230, {l, c.id, value});
    EXPECT_EQ(guest::Read16(l + kFlags), c.flags_after) << "id " << c.id;
    if (c.field != 0) {
      // Fields are compared as bit patterns, which lets one column hold floats, colours and plain
      // words.
      EXPECT_EQ(guest::Read32(l + c.field), c.expected) << "id " << c.id;
    }
  }
  CallCdecl(sub_00019230, {0, 9, value});  // a null light is ignored
}

TEST_F(LightObjectsTest, AnimationsAttachUpdateAndRestart) {
  const uint32_t a = NewLight(0x0006), b = NewLight(0x0006);
  guest::Write32(a + kNext, b);
  guest::Write32(a + kValueNode, 0x1234);
  const uint32_t record = Alloc(16);
  guest::Write32(record + 4, 0x40);
  guest::Write32(record + 8, 0x41);
  guest::Write32(record + 12, 0x42);
  // Lights and records are followed side by side. The first light's old value node is freed before
  // it gets the new one, and b is reached after the records have run out.
  CallCdecl(sub_00019740, {a, record});
  EXPECT_EQ(guest::Read32(a + kValueNode), kValueNodeTag + 0x40);
  EXPECT_EQ(guest::Read32(b + kValueNode), 0u) << "no record left for it";
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"free value node(1234)", "make value node(40)",
                                              "animate vector(41)", "animate vector(42)"}));
  Calls().clear();
  CallCdecl(sub_00019850, {a});
  EXPECT_EQ(CountCalls("update value node(" + Hex(kValueNodeTag + 0x40) + ")"), 1u);
  // The update goes along the whole chain and passes b's empty node on as 0.
  EXPECT_EQ(CountCalls("update value node(0)"), 1u);
  Calls().clear();
  // 0x1F has the five bits below 0x20 set, so the result depends on that one missing bit.
  CallCdecl(sub_00019890, {a, 7, 0x1F});
  EXPECT_TRUE(Calls().empty()) << "no restart without flag 0x20";
  CallCdecl(sub_000198E0, {a, 7});
  EXPECT_EQ(CountCalls("restart value node(" + Hex(kValueNodeTag + 0x40) + ")"), 1u);
}

TEST_F(LightObjectsTest, ReleaseGivesUpAnimationAndObjects) {
  const uint32_t l = NewLight(0x0007);
  const uint32_t p = MakeVector(1, 2, 3), t = MakeVector(4, 5, 6);
  // The word counts holders beyond the first, so 1 stands for two. The setters below take over the
  // caller's reference without raising it, which is why one release brings it to 0.
  guest::Write16(t + 4, 1);  // held elsewhere too
  CallCdecl(sub_0001A420, {l, p});
  CallCdecl(sub_0001A470, {l, t});
  guest::Write32(l + kValueNode, 0x99);
  Calls().clear();
  CallCdecl(sub_0001A610, {l});
  // The order is fixed: value node, then position, then the light itself. The target makes no
  // entry because its release just lowers the count.
  EXPECT_THAT(Calls(), ElementsAre("free value node(99)", "release vector(" + Hex(p) + ")",
                                   "delete vector(" + Hex(p) + ")", "release(" + Hex(l) + ")"));
  EXPECT_EQ(guest::Read16(t + 4), 0) << "the other holder keeps the target";
}

TEST_F(LightObjectsTest, FieldSettersAndPositionObjects) {
  const uint32_t l = NewLight(0x0006);
  CallCdecl(sub_00019180, {l, 0x30});
  EXPECT_EQ(guest::Read16(l + kFlags), 0x0036);
  // 0x0036 without the bits of 0x24 leaves 0x0012.
  CallCdecl(sub_000191A0, {l, 0x24});
  EXPECT_EQ(guest::Read16(l + kFlags), 0x0012);
  CallCdecl(sub_00019180, {0, 1});
  CallCdecl(sub_000195F0, {l, 1, 2, 3, 4, 5, 6});
  // This setter takes range, fraction, attenuation mode, which is not the order of the fields; the
  // sixth word from the call before must survive it.
  CallCdecl(sub_000195B0, {l, 10, 11, 12});
  EXPECT_EQ(guest::Read32(l + kRange), 10u);
  EXPECT_EQ(guest::Read32(l + kFraction), 11u);
  EXPECT_EQ(guest::Read32(l + kAttenuationMode), 12u);
  EXPECT_EQ(guest::Read32(l + kRaw6), 6u);
  const uint32_t out = Alloc(16);
  EXPECT_EQ(CallCdecl(sub_00019660, {l, out}), 0u) << "no position object yet";
  const uint32_t v = Alloc(16);
  WriteFloats(v, {1, 2, 3});
  CallCdecl(sub_00019630, {l, v});
  EXPECT_EQ(CallCdecl(sub_00019660, {l, out}), 1u);
  EXPECT_EQ(guest::ReadF32(out + 8), 3.0f);
}

}  // namespace
}  // namespace lights_test
