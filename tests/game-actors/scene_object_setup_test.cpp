// The ground probe and the entry set-up.
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

// Calls the ground probe with a point, an output word and a collect switch. The output starts at
// 77, so a test can tell a word left alone from one set to 0. The contact shape points at a
// surface holding 1234 at offset 20, the value expected in the output when a surface is found.
class ProbeTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    Set(message_ + 44, static_cast<int32_t>(Alloc(176)));
    point_ = Alloc(16);
    SetF3(point_, 3, 7, 5);
    out_ = Alloc(4);
    Set(out_, 77);
    surface_ = Alloc(64);
    Set(surface_ + 20, 1234);
    guest::Write32(game::model::collision::kContactShape, surface_);
  }
  // The segment test answers `first` for the bit-2 sets and `second` for bit 4.
  void Contacts(uint32_t first, uint32_t second) {
    // One probe can run the segment test twice, so the answer is chosen at call time from argument
    // 1. The two values are captured by copy because the hook outlives this call.
    Hooks()["segment"] = [=](X86Context& ctx) {
      Answers()["segment"] = guest::Arg(ctx, 1) == 2 ? first : second;
    };
  }
  uint32_t Probe(uint32_t collect = 0) {
    return CallCdecl(__imp__sub_0006A1B0, {point_, out_, collect});
  }

  uint32_t point_ = 0, out_ = 0, surface_ = 0;
};

// Collecting is switched on here, yet the result is 0 and no recorded routine is called: the
// status record is checked before anything else.
TEST_F(ProbeTest, NoStatusRecordLeavesOutAlone) {
  Set(message_ + 44, 0);
  EXPECT_EQ(Probe(1), 0u);
  EXPECT_EQ(I32(out_), 77);
  EXPECT_TRUE(Calls().empty());
}

// The result is 1 only when the second test alone finds a contact. A found contact with a nearest
// height of 0 still writes 0 to the output, and with no contact the search is not run but the
// output is cleared from 77 to 0.
TEST_F(ProbeTest, SurfaceFoundByEitherTest) {
  struct Case {
    uint32_t first, second;
    double height;
    uint32_t result;
    int32_t out;
    float limit;  // of the nearest-surface search; 0 = no search
  } cases[] = {
      {1, 0, 2.0, 0, 1234, 1000.0f},
      {1, 0, 0.0, 0, 0, 1000.0f},
      {0, 1, 2.0, 1, 1234, 7.0f},  // the point's own height
      {0, 0, 2.0, 0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    Calls().clear();
    Set(out_, 77);
    Contacts(c.first, c.second);
    FloatAnswers()["nearest"] = c.height;
    EXPECT_EQ(Probe(), c.result);
    EXPECT_EQ(I32(out_), c.out);
    const auto nearest = CallsOf("nearest");
    if (c.limit == 0.0f) {
      EXPECT_TRUE(nearest.empty());
      continue;
    }
    ASSERT_EQ(nearest.size(), 1u);
    // Arguments are recorded as signed decimals, so the limit is put in the same form and compared
    // with the tail of the record, where the last argument stands.
    const std::string limit = std::to_string(static_cast<int32_t>(guest::F(c.limit)));
    EXPECT_EQ(nearest[0].substr(nearest[0].size() - limit.size()), limit);
  }
}

// The first shape gives 0x80001000. The shape in the chained set gives only 0x8000 of its 0x8F0C,
// and the second segment test adds 1, which makes 0x80009001. The shape that is off and the one
// with depth 0 add nothing. Without collecting only the 1 remains.
TEST_F(ProbeTest, CollectOrsTheTouchedShapesSurfaceBits) {
  Contacts(0, 1);
  FloatAnswers()["nearest"] = 1.0;
  const uint32_t set1 = NewShapeSet(3), set2 = NewShapeSet(1);
  // Offset 12 links one shape set to the next, so set2 is reached only by following set1.
  Set(set1 + 12, static_cast<int32_t>(set2));
  guest::Write32(game::model::collision::kWallProbeList + 12, set1);
  const struct {
    uint32_t set, k, flags;
    float depth;
  } shapes[] = {{set1, 0, 0x80001000, 1},
                {set1, 1, 0x40002001, 1},  // off
                {set1, 2, 0x00004000, 0},  // untouched
                {set2, 0, 0x00008F0C, 2}};
  for (const auto& s : shapes) {
    Set(Shape(s.set, s.k), static_cast<int32_t>(s.flags));
    SetF(Shape(s.set, s.k) + kShapeDepth, s.depth);
  }
  EXPECT_EQ(Probe(1), 0x80009001u);
  EXPECT_EQ(Probe(0), 1u);
}

// Runs the set-up routine on an object with two entries. Entry 1 carries the ignored flag and
// damage 40, which shows which modes leave such an entry alone.
class SetupTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    Set(message_ + 44, static_cast<int32_t>(Alloc(176)));
    // Object modes 0..7 and entry modes 0..7 in the routine's order.
    WriteTable(0x6B198, {0x6AFC5, 0x6AFCA, 0x6AFCF, 0x6B011, 0x6AFD6, 0x6B018, 0x6B018, 0x6B018});
    // Modes 3 to 7 share one body here, as object modes 5 to 7 do in the table above.
    WriteTable(0x6B1B8, {0x6B09A, 0x6B0AB, 0x6B0BC, 0x6B0C9, 0x6B0C9, 0x6B0C9, 0x6B0C9, 0x6B0C9});
    object_ = NewObject(2);
    Set16(Entry(object_, 1) + kEntryDamage, 40);
    Set(Entry(object_, 1), kEntryIgnored);
  }
  void Setup(uint32_t mode) { CallCdecl(sub_0006AF30, {object_, mode}); }
  uint32_t object_ = 0;
};

TEST_F(SetupTest, NoEntriesNoProbeFlagsKept) {
  Set(object_ + kObjectEntries, 0);
  Set(object_, 0x3);
  Setup(0);
  EXPECT_EQ(guest::Read32(object_), 0x3u);
  EXPECT_TRUE(Calls().empty());
}

// Mode 0 sets damage to 99, one below the maximum of 100. Modes 1 and 2 mark the entry broken with
// -1 and add 0x40 or 0x80 to the flags. Mode 3 replaces the flags and zeroes both entries, the
// ignored one included. Mode 8 lies past the tables: it clears the flags and keeps the damage.
TEST_F(SetupTest, ModesSetFlagsAndDamage) {
  struct Case {
    uint32_t mode, flags;
    int16_t damage0, damage1;
  } cases[] = {
      {0, 0x3, 99, 40}, {1, 0x43, -1, 40}, {2, 0x83, -1, 40}, {3, 0x1000, 0, 0}, {8, 0, 5, 40}};
  for (const auto& c : cases) {
    Set(object_, 0x3);
    Set16(Entry(object_, 0) + kEntryDamage, 5);
    Set16(Entry(object_, 1) + kEntryDamage, 40);
    Set16(Entry(object_, 0) + kEntryShapeTimer, 9);
    Setup(c.mode);
    EXPECT_EQ(guest::Read32(object_), c.flags) << c.mode;
    EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), c.damage0) << c.mode;
    EXPECT_EQ(I16(Entry(object_, 1) + kEntryDamage), c.damage1) << c.mode;
    EXPECT_EQ(I16(Entry(object_, 0) + kEntryShapeTimer), c.mode == 1 ? 0 : 9) << c.mode;
  }
}

// Mode 3 is passed, which alone would leave damage 0; the -1 shows it was overridden. The old flag
// 0x40000 is gone in every case.
TEST_F(SetupTest, MatchModesReplaceTheFlagsAndUseModeOne) {
  struct Case {
    uint32_t match_mode, match_flags, flags;
  } cases[] = {{1, 0, 0x1000}, {4, 0, 0x1000}, {8, 0x100000, 0x3}, {9, 0, 0x2000}};
  for (const auto& c : cases) {
    guest::Write32(0x9C18F0, c.match_mode);
    Set(message_, static_cast<int32_t>(c.match_flags));
    Set(object_, 0x40000);
    Set16(Entry(object_, 0) + kEntryDamage, 5);
    Setup(3);
    EXPECT_EQ(guest::Read32(object_), c.flags) << c.match_mode;
    EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), -1) << c.match_mode;
  }
}

// The result 0x83 is what mode 2 yields, although mode 0 is passed. Nodes 4 and 6 are each marked
// once; the damaged node is still -1 from NewObject and causes no call.
TEST_F(SetupTest, OptionByteOverridesTheModeAndMarksItems) {
  guest::Write32(0x9C1F6C, 1);
  guest::Write8(0x9BFB34, 0x28);  // 0x8 then 0x20: the later bit wins
  Set(Entry(object_, 0), kEntryMarkItems);
  Set16(Entry(object_, 0) + kEntryIntactNode, 4);
  Set16(Entry(object_, 0) + kEntryBrokenNode, 6);
  Setup(0);
  EXPECT_EQ(guest::Read32(object_), 0x83u);
  const uint32_t parts = guest::Read32(object_ + kObjectPartsModel);
  const std::string p = std::to_string(static_cast<int32_t>(parts));
  EXPECT_EQ(CallsOf("mark"), (std::vector<std::string>{"mark " + p + " 4", "mark " + p + " 6"}));
}

// Bits 0 and 1 must both be set in each of the six burst shapes.
TEST_F(SetupTest, BurstShapesModeSwitchesEveryShapeOff) {
  Setup(4);
  const uint32_t set = guest::Read32(object_ + kObjectBurstShapes);
  EXPECT_EQ(CallsOf("switch").size(), 1u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(guest::Read32(Shape(set, k)) & 3, 3u);
}

}  // namespace
}  // namespace actors_test
