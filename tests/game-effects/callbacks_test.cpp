// The particle callback routines.
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/game-effects/effects_fixture.h"
#include "tests/game-effects/fake_random.h"

GUEST_DECLARE(000AB480);
GUEST_DECLARE(000AB4A0);
GUEST_DECLARE(000AB4C0);
GUEST_DECLARE(000AB500);
GUEST_DECLARE(000AB710);
GUEST_DECLARE(000AB770);
GUEST_DECLARE(000AB7A0);
GUEST_DECLARE(000AB8B0);

namespace effects_test {
namespace {

class CallbacksTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    RandomWords().clear();
    // FloorEventKillsBelowTheCapturedHeight expects this word not to be 23 before the event is
    // sent, so a leftover value would fail it.
    guest::Write32(kEventCode, 0);  // the last floor event, as a test may leave it
    StartSystem(16, 4, 4);
    LoadBank(1, {Tpl{.program = {0x3F, 0xFF}}});
    e_ = CallCdecl(sub_0002AC00, {0, 1, 0});
    // The particle hangs on the emitter e_, which the capture hooks read their position or node
    // from; a particle made without the last argument has no owner.
    p_ = Particle(0, {0x3F, 0xFF}, 9, e_);
  }
  uint32_t e_ = 0, p_ = 0;
};

TEST_F(CallbacksTest, ValueHookWritesAByteOffsetIntoTheArray) {
  CallCdecl(sub_000AB480, {p_, 4, guest::F(2.5f)});  // no array: nothing
  const uint32_t values = Alloc(16);
  guest::Write32(p_ + pf::kValues, values);
  // The second argument counts bytes, not elements: 4 lands on the second float.
  CallCdecl(sub_000AB480, {p_, 4, guest::F(2.5f)});
  EXPECT_EQ(F32(values + 4), 2.5f);
}

TEST_F(CallbacksTest, HeightCaptureRewritesTheProgramAndNeedsAnOwner) {
  WriteFloats(e_ + em::kPosition, {1, 7, 2});
  const uint32_t program = guest::Read32(p_ + pf::kProgram);
  CallCdecl(sub_000AB4A0, {p_});
  // Here kValues holds the height itself as a float, the y of (1, 7, 2), while other hooks keep
  // the address of an array in the same field.
  EXPECT_EQ(F32(p_ + pf::kValues), 7.0f);
  // Read as a little-endian word: the program's first two bytes, 3F FF, have become E1 04.
  EXPECT_EQ(guest::Read16(program), 0x04E1u);
  const uint32_t orphan = Particle(0, {0x3F, 0xFF});
  CallCdecl(sub_000AB4A0, {orphan});
  EXPECT_EQ(guest::Read32(orphan + pf::kValues), 0u);
  EXPECT_EQ(guest::Read8(guest::Read32(orphan + pf::kProgram)), 0x3Fu);
}

TEST_F(CallbacksTest, FloorBounceUsesThePortsActorOrZero) {
  WriteFloats(p_ + pf::kPosition, {
                                      0,
                                      -1,
                                      0,
                                  });
  WriteFloats(p_ + pf::kVelocity, {0, -3, 0});
  guest::Write32(0x9C1F48, 0);
  CallCdecl(sub_000AB4C0, {p_});
  EXPECT_EQ(F32(p_ + pf::kPosition + 4), 0.0f);
  EXPECT_EQ(F32(p_ + pf::kVelocity + 4), 3.0f);
  const uint32_t actor = Alloc(400);
  WriteFloats(actor + 340, {5});
  // The second routine takes its actor from the next word, 4 bytes on, and the floor from the
  // float at 340 in that actor.
  guest::Write32(0x9C1F4C, actor);
  CallCdecl(sub_000AB500, {p_});
  EXPECT_EQ(F32(p_ + pf::kPosition + 4), 5.0f);
  // The speed is negated whatever its direction: the +3 left by the first bounce turns into −3.
  EXPECT_EQ(F32(p_ + pf::kVelocity + 4), -3.0f);
}

TEST_F(CallbacksTest, NodeCaptureFollowsTheNodeByTheLifeLeft) {
  const uint32_t pool = CallCdecl(sub_0007BD90, {2, 24});
  guest::Write32(0x9BF9E8, pool);
  // Without a node nothing is taken, and a particle with nothing taken
  // follows nothing (its program may still install the follow).
  CallCdecl(sub_000AB710, {p_});
  EXPECT_EQ(guest::Read32(p_ + pf::kValues), 0u);
  EXPECT_EQ(CallCdecl(sub_000AB7A0, {p_}), 0u);
  EXPECT_EQ(F32(p_ + pf::kPosition), 0.0f);
  const uint32_t node = NewNode();
  // The fourth float, at byte 12, is the node's x, 4 at capture; the later steps move the node by
  // rewriting it.
  WriteFloats(node + game::scene::kWorld, {1, 0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(e_ + em::kNode, node);
  guest::Write16(p_ + pf::kLife, 10);
  CallCdecl(sub_000AB710, {p_});
  const uint32_t values = guest::Read32(p_ + pf::kValues);
  ASSERT_NE(values, 0u);
  EXPECT_EQ(guest::Read8(guest::Read32(p_ + pf::kProgram) + 1), 2u);
  // At capture (life left = life captured) the particle moves by the whole
  // displacement.
  WriteFloats(node + game::scene::kWorld + 12, {6});
  CallCdecl(sub_000AB7A0, {p_});
  EXPECT_EQ(F32(p_ + pf::kPosition), 2.0f);
  // Movement counts from the previous call and is scaled by life left over life captured: (10 − 6)
  // × 5 / 10 = 2, so x goes from 2 to 4. At life 0 the next 10 units add nothing.
  guest::Write16(p_ + pf::kLife, 5);
  WriteFloats(node + game::scene::kWorld + 12, {10});
  CallCdecl(sub_000AB7A0, {p_});
  EXPECT_EQ(F32(p_ + pf::kPosition), 4.0f);
  guest::Write16(p_ + pf::kLife, 0);
  WriteFloats(node + game::scene::kWorld + 12, {20});
  CallCdecl(sub_000AB7A0, {p_});
  EXPECT_EQ(F32(p_ + pf::kPosition), 4.0f);
  CallCdecl(sub_000AB770, {p_});
  EXPECT_EQ(guest::Read32(p_ + pf::kValues), 0u);
  // The freed slot heads the pool's list again; it starts 4 bytes before the address that was
  // handed out.
  EXPECT_EQ(guest::Read32(pool), values - 4);
}

TEST_F(CallbacksTest, FloorEventKillsBelowTheCapturedHeight) {
  WriteFloats(p_ + pf::kValues, {2});
  WriteFloats(p_ + pf::kPosition, {1, 2, 3});
  EXPECT_EQ(CallCdecl(sub_000AB8B0, {p_}), 0u) << "exactly at the floor";
  WriteFloats(p_ + pf::kPosition + 4, {1});
  // 26215 and 26214 lie on either side of the chance limit. The particle is killed both times, but
  // the event goes out just for the lower one.
  RandomWords() = {26215};
  EXPECT_EQ(CallCdecl(sub_000AB8B0, {p_}), 0xFFFFFFFFu);
  EXPECT_NE(guest::Read32(kEventCode), 23u);
  RandomWords() = {26214};
  EXPECT_EQ(CallCdecl(sub_000AB8B0, {p_}), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(kEventCode), 23u);
  EXPECT_EQ(F32(0x9BFFA4), 2.0f);
  // The event carries the particle's own position, y = 1, not one raised to the floor height of 2.
  EXPECT_THAT(Vec(0x9C0AA0), testing::ElementsAre(1, 1, 3));
}

}  // namespace
}  // namespace effects_test
