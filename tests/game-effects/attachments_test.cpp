// Shared attachments and the group node slots.
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

// Follows reference counts through taking, sharing and dropping attachments, and through binding
// nodes to group slots. An attachment starts with one reference, gains one for each particle that
// holds it, and goes back to the free list when the last is dropped. A group slot holds one
// reference on its node until it is rebound, unbound or released by its leader's death.
class AttachmentsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    StartSystem(16, 4, 2);
  }
  static uint16_t Refs(uint32_t node) { return guest::Read16(node + 4); }
};

TEST_F(AttachmentsTest, SharedWithParticlesAndFreedByTheEmittersEnd) {
  LoadBank(1, {Tpl{.particle_life = 50,
                   .flags = em::kOwnAttachment,
                   .rate = -1.0f,
                   .program = {0x3F, 0xFF}}});
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
  const uint32_t a = guest::Read32(e + em::kAttachment);
  ASSERT_NE(a, 0u);
  guest::Write32(a + at::kReleaseHook, kReleaseHook);
  for (int i = 0; i < 3; ++i) CallCdecl(sub_0002AB20, {0});
  // One reference is the emitter's and three belong to the particles. Ending the particles leaves
  // 1, so the release hook must not have run yet.
  EXPECT_EQ(guest::Read16(a + at::kRefs), 4u);
  for (uint32_t p : List(0)) CallCdecl(sub_0002B840, {p});
  EXPECT_EQ(guest::Read16(a + at::kRefs), 1u);
  EXPECT_TRUE(Calls().empty());
  CallCdecl(sub_0002A780, {e});
  EXPECT_THAT(Calls(), testing::ElementsAre("attachment released(" + Hex(a) + ")"));
  EXPECT_EQ(LiveAttachments(), 0u);
  // The freed attachment becomes the head of the free list.
  EXPECT_EQ(guest::Read32(kAttachmentFreeList), a);
}

TEST_F(AttachmentsTest, TakingGrowsThePoolAndHoldersTakeOneReferenceEach) {
  const uint32_t a1 = CallCdecl(sub_0002BC20, {1, 300});
  const uint32_t a2 = CallCdecl(sub_0002BC20, {0, 301});
  const uint32_t a3 = CallCdecl(sub_0002BC20, {0, 302});  // past the two of the pool
  ASSERT_NE(a3, 0u);
  EXPECT_EQ(guest::Read16(kAttachmentHighWater), 3u);
  EXPECT_EQ(guest::Read8(a1 + at::kMode), 1u);
  EXPECT_EQ(guest::Read16(a1 + at::kSerial), 300u);
  EXPECT_THAT(Vec(a1 + at::kScale), testing::ElementsAre(1, 1, 1));
  const uint32_t p = Particle(0);
  // The result is the new count: one from taking the attachment plus one for the particle.
  EXPECT_EQ(CallCdecl(sub_0002BD10, {p, a1}), 2u);
  // A refused attach must not touch the count, or a2 would keep a reference that nobody drops.
  EXPECT_EQ(CallCdecl(sub_0002BD10, {p, a2}), 0xFFFFFFFFu) << "already attached";
  EXPECT_EQ(guest::Read16(a2 + at::kRefs), 1u);
  // Detaching returns the references left; a particle with nothing attached gives 0xFFFFFFFF.
  EXPECT_EQ(CallCdecl(sub_0002BD70, {p}), 1u);
  EXPECT_EQ(CallCdecl(sub_0002BD70, {p}), 0xFFFFFFFFu);
}

TEST_F(AttachmentsTest, GroupSlotsHoldOneReferenceEach) {
  const uint32_t n = NewNode(), m = NewNode();
  // Counts are compared with these starting values, so the test does not depend on how many
  // references a new node has.
  const uint16_t n0 = Refs(n), m0 = Refs(m);
  CallCdecl(sub_0002B920, {3, n});
  // Binding the same node again must not add a second reference.
  CallCdecl(sub_0002B920, {3, n});
  EXPECT_EQ(Refs(n), n0 + 1);
  CallCdecl(sub_0002B920, {3, m});
  EXPECT_EQ(Refs(n), n0);
  EXPECT_EQ(Refs(m), m0 + 1);
  // Group numbers start at 1 and slots at 0, so groups 2 and 6 fill slots 1 and 5. Group 0 below
  // clears both.
  CallCdecl(sub_0002B920, {2, n});
  CallCdecl(sub_0002B920, {6, n});
  EXPECT_EQ(Refs(n), n0 + 2);
  CallCdecl(sub_0002B920, {0, n});
  EXPECT_EQ(Refs(n), n0);
  EXPECT_EQ(guest::Read32(GroupSlot(1)), 0u);
  EXPECT_EQ(guest::Read32(GroupSlot(5)), 0u);
  CallCdecl(sub_0002B920, {9, n});
  EXPECT_EQ(Refs(n), n0);
  // The node tree's hook: 9 does nothing at all, 0 only unbinds.
  CallCdecl(sub_0002B9A0, {m, 9});
  EXPECT_EQ(guest::Read32(GroupSlot(2)), m);
  // Moves m from slot 2 to slot 0: one reference is dropped and one taken, so the count stays the
  // same.
  CallCdecl(sub_0002B9A0, {m, 1});
  EXPECT_EQ(guest::Read32(GroupSlot(2)), 0u);
  EXPECT_EQ(guest::Read32(GroupSlot(0)), m);
  EXPECT_EQ(Refs(m), m0 + 1);
  CallCdecl(sub_0002B9A0, {m, 0});
  EXPECT_EQ(Refs(m), m0);
  // A leader's death releases its slot; a non-leader leaves it.
  CallCdecl(sub_0002B920, {5, n});
  const uint32_t follower = Particle(0, {}, 5, 0, 0x4000);
  CallCdecl(sub_0002B610, {follower});
  EXPECT_EQ(guest::Read32(GroupSlot(4)), n);
  // Bit 0x8000 marks the leader; the follower above differs only in lacking it.
  const uint32_t leader = Particle(0, {}, 5, 0, 0xC000);
  CallCdecl(sub_0002B610, {leader});
  EXPECT_EQ(guest::Read32(GroupSlot(4)), 0u);
  EXPECT_EQ(Refs(n), n0);
}

}  // namespace
}  // namespace effects_test
