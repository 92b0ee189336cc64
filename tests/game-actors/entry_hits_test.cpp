// Blows on a scene object's parts: damage, kicks, sounds, breaks and groups.
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

// Drives sub_0006A320, which applies one blow to the touched parts of an object, and checks
// damage, kicks, sounds and breaks. Touch marks a part's shape, Hit runs the routine with a
// strength and one of these kinds, and Sounds reads the logged calls. Damage adds up toward 100;
// -1 means broken, and 99 is where a part that may not break is held. Flags, damage and contacts
// stay in guest memory between hits, so looped cases set what they depend on anew.
constexpr uint32_t kGraded = 0, kHeavy = 2, kSilent = 3;

// Hit sound 100 on the three parts lets a logged 101 or 102 be read directly as variant 1 or 2.
class EntryHitsTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    WriteTable(0x6A6D8, {0x6A3FB, 0x6A4A8, 0x6A4B1, 0x6A554});
    WriteTable(0x6A0A8, {0x6A078, 0x6A07C, 0x6A083, 0x6A083});
    object_ = NewObject(3);
    for (int i = 0; i < 3; ++i) Set16(Entry(object_, i) + kEntryHitSound, 100);
  }
  void Touch(int i, bool touched = true) {
    SetF(Shape(guest::Read32(object_ + kObjectEntryShapes), i) + kShapeDepth, touched ? 1 : 0);
  }
  void Hit(int32_t strength, uint32_t kind) {
    CallCdecl(sub_0006A320, {object_, static_cast<uint32_t>(strength), kind});
  }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    // Skips the 10 characters of "sound 768 " and takes the number up to the next blank, so it
    // relies on a first argument of three digits.
    for (const auto& c : CallsOf("sound")) out.push_back(c.substr(10, c.find(' ', 10) - 10));
    return out;
  }
  uint32_t object_ = 0;
};

// The kick is a quarter of the strength: 19 gives 4.75, and 150 is capped at 100 and gives 25.
// Strength 19 is silent, 20 is heard. 85 + 20 passes 100, so the part breaks if it is breakable
// and otherwise stops at 99.
TEST_F(EntryHitsTest, GradedHits) {
  struct Case {
    int16_t damage;
    uint32_t flags;
    int32_t strength;
    int16_t after;
    std::vector<std::string> sounds;
    float kick;
  } cases[] = {
      {0, 0, 19, 19, {}, 4.75f},
      {0, 0, 20, 20, {"100"}, 5.0f},
      {40, 0, 20, 60, {"101"}, 5.0f},                // beyond half: variant 1
      {85, 0, 20, 99, {}, 5.0f},                     // reaches the maximum: held one short
      {85, kEntryBreakable, 20, -1, {"102"}, 0.0f},  // breaks: the break sound
      {0, kEntryShaking, 50, 0, {}, 9.0f},           // already shaking: nothing
      {0, kEntryIgnored, 150, 0, {}, 25.0f},         // ignored: the kick only, capped at 100
  };
  const uint32_t e = Entry(object_, 0);
  Touch(0);
  for (const auto& c : cases) {
    Calls().clear();
    Set(e, static_cast<int32_t>(c.flags));
    Set16(e + kEntryDamage, c.damage);
    // No kick in these cases comes to 9, so finding it afterwards shows that the shaking part was
    // left alone.
    SetF(e + kEntryShake + 8, 9.0f);
    Hit(c.strength, kGraded);
    EXPECT_EQ(I16(e + kEntryDamage), c.after) << c.damage << " " << c.strength;
    EXPECT_EQ(Sounds(), c.sounds) << c.damage << " " << c.strength;
    EXPECT_FLOAT_EQ(F32(e + kEntryShake + 8), c.kick) << c.damage << " " << c.strength;
    if (c.after < 0) {
      EXPECT_EQ(I16(e + kEntryShapeTimer), 30);
    }
  }
}

// The strength doubles after the damage is dealt and stays doubled. Part 0 takes 30 and is kicked
// by 60 / 4 = 15; part 1 takes 60, and its 120 is capped at 100 for a kick of 25.
TEST_F(EntryHitsTest, HeavyKickCarriesOverToLaterParts) {
  Touch(0);
  Touch(1);
  Hit(30, kHeavy);
  EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), 30);
  EXPECT_EQ(I16(Entry(object_, 1) + kEntryDamage), 60);
  EXPECT_FLOAT_EQ(F32(Entry(object_, 0) + kEntryShake + 8), 15.0f);
  EXPECT_FLOAT_EQ(F32(Entry(object_, 1) + kEntryShake + 8), 25.0f);
  EXPECT_EQ(I16(Entry(object_, 2) + kEntryDamage), 0);
}

// 95 + 10 passes 100. Unlike a graded hit, a heavy one breaks a part without kEntryBreakable; the
// last case takes no damage at all.
TEST_F(EntryHitsTest, HeavyAtTheMaximum) {
  struct Case {
    uint32_t entry_flags, object_flags;
    int16_t after;
  } cases[] = {{0, 0, -1},
               {kEntryNeverBreaks, 0, 99},
               {0, 0x1, 99},
               {0, 0x1000, 99},
               {kEntryNoShake, 0x2000, 95}};
  const uint32_t e = Entry(object_, 0);
  Touch(0);
  for (const auto& c : cases) {
    Set(e, static_cast<int32_t>(c.entry_flags));
    Set(object_, static_cast<int32_t>(c.object_flags));
    Set16(e + kEntryDamage, 95);
    Hit(10, kHeavy);
    EXPECT_EQ(I16(e + kEntryDamage), c.after) << c.entry_flags << " " << c.object_flags;
  }
}

// The breaks in the other tests start the shape timer at 30. The 7 set here shows that this one
// really writes 0.
TEST_F(EntryHitsTest, SilentBreakHasNoKickAndDropsTheShapeAtOnce) {
  const uint32_t e = Entry(object_, 0);
  Touch(0);
  Set16(e + kEntryDamage, 95);
  Set16(e + kEntryShapeTimer, 7);
  Hit(10, kSilent);
  EXPECT_EQ(I16(e + kEntryDamage), -1);
  EXPECT_EQ(I16(e + kEntryShapeTimer), 0);
  EXPECT_EQ(guest::Read32(e) & kEntryShaking, 0u);
}

// Parts are handled in index order. The leader, part 1, breaks although 10 is far below the
// maximum. Part 2 comes later and breaks in the same call; part 0 has already been passed, so it
// keeps a mark and breaks in the next call without being touched.
TEST_F(EntryHitsTest, GroupMembersBreakNowWhenLaterAndNextCallWhenEarlier) {
  for (int i = 0; i < 3; ++i) Set16(Entry(object_, i) + kEntryGroup, 5);
  Set(Entry(object_, 1), kEntryGroupLeader | kEntryBreakable);
  Touch(1);
  Hit(10, kHeavy);
  EXPECT_EQ(I16(Entry(object_, 1) + kEntryDamage), -1);
  EXPECT_EQ(I16(Entry(object_, 2) + kEntryDamage), -1);
  EXPECT_EQ(I16(Entry(object_, 2) + kEntryShapeTimer), 30);
  EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), 0);
  EXPECT_EQ(guest::Read32(Entry(object_, 0)) & kEntryGroupBreak, kEntryGroupBreak);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"101", "102"}));  // hit, then break

  Calls().clear();
  Touch(1, false);
  Hit(10, kHeavy);
  EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), -1);
  EXPECT_TRUE(Sounds().empty());
}

// Damage of -1 outranks both the contact and the group mark, so the timer is not started again.
TEST_F(EntryHitsTest, BrokenEntryIsNeverHandled) {
  const uint32_t e = Entry(object_, 0);
  Set(e, kEntryGroupBreak);
  Set16(e + kEntryDamage, -1);
  Set16(e + kEntryShapeTimer, 5);
  Set16(e + kEntryDebrisSet, 0);
  Touch(0);
  Hit(50, kHeavy);
  EXPECT_EQ(I16(e + kEntryShapeTimer), 5);
  EXPECT_TRUE(Calls().empty());
}

// Both parts are already shaking, so the graded hit adds no sound of its own. The object's flag is
// cleared with the first sound, which keeps part 1 and the second call silent.
TEST_F(EntryHitsTest, FirstContactSoundIsPlayedOnce) {
  Set(object_, static_cast<int32_t>(kObjectFirstContactSound));
  Set16(Entry(object_, 0) + kEntryHitSound, -1);
  Set16(Entry(object_, 0) + kEntryAltSound, 300);
  Set(Entry(object_, 0), kEntryShaking);
  Set(Entry(object_, 1), kEntryShaking);
  Touch(0);
  Touch(1);
  Hit(10, kGraded);
  Hit(10, kGraded);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"300"});
  EXPECT_EQ(guest::Read32(object_), 0u);
}

// The variant is added to the sound number, as in 100 + 2 = 102. Two cases differ: variant 2 plays
// the plain hit sound when the part has both, and variant 3 of the alternative gives 202. -1 means
// no such sound.
TEST_F(EntryHitsTest, HitSoundVariants) {
  struct Case {
    int16_t hit, alt;
    uint32_t variant;
    std::vector<std::string> sounds;
  } cases[] = {
      {100, 200, 2, {"100"}}, {100, -1, 2, {"102"}}, {-1, 200, 0, {"200"}}, {-1, 200, 1, {"201"}},
      {-1, 200, 3, {"202"}},  {-1, 200, 7, {"207"}}, {-1, -1, 1, {}},
  };
  const uint32_t e = Entry(object_, 0);
  for (const auto& c : cases) {
    Calls().clear();
    Set16(e + kEntryHitSound, c.hit);
    Set16(e + kEntryAltSound, c.alt);
    CallCdecl(sub_0006A010, {e, c.variant});
    EXPECT_EQ(Sounds(), c.sounds) << c.hit << " " << c.alt << " " << c.variant;
  }
}

// A zero shape pointer ends the call before damage is dealt.
TEST_F(EntryHitsTest, NoShapeSetNothingHappens) {
  Set(object_ + kObjectEntryShapes, 0);
  Hit(50, kHeavy);
  EXPECT_EQ(I16(Entry(object_, 0) + kEntryDamage), 0);
}

}  // namespace
}  // namespace actors_test
