// Ending particles from outside: one, an emitter's, all, and the purges.
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

class ReleaseTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    StartSystem(32, 8, 8);
  }
  uint32_t InBank(uint32_t list, uint32_t bank, uint32_t owner = 0) {
    const uint32_t p = Particle(list, {}, 100, owner);
    // The bank byte is overwritten after the particle is made, so a purge can be tested on a bank
    // that was not loaded.
    guest::Write8(p + pf::kBank, static_cast<uint8_t>(bank));
    return p;
  }
};

TEST_F(ReleaseTest, OneParticleWithItsBookkeeping) {
  LoadBank(1, {Tpl{.flags = em::kOwnAttachment}});
  const uint32_t e = CallCdecl(sub_0002AC00, {2, 1, 0});
  const uint32_t hooks = Alloc(12);
  WriteTable(hooks, {0, kDeathHook, 0});
  CallCdecl(sub_0002B660, {e, hooks});
  const uint32_t a = guest::Read32(e + em::kAttachment);
  const uint32_t node = NewNode();
  // This call counts from 1, so it fills slot 3, the group that the flags 0xB000 below make the
  // head particle lead.
  CallCdecl(sub_0002B920, {4, node});
  const uint32_t tail = InBank(2, 1, e);
  const uint32_t head = Particle(2, {}, 100, e, 0xB000);
  // The emitter holds one reference and its two particles one each. The count falls to 2 and then
  // to 1 as they end.
  EXPECT_EQ(guest::Read16(a + at::kRefs), 3u);
  CallCdecl(sub_0002B840, {head});
  EXPECT_THAT(List(2), testing::ElementsAre(tail));
  EXPECT_THAT(Calls(), testing::ElementsAre("died(" + Hex(head) + ")", "still linked(1)"));
  EXPECT_EQ(guest::Read32(e + em::kLive), 1u);
  EXPECT_EQ(guest::Read16(a + at::kRefs), 2u);
  // Ending a leader also empties its group's slot.
  EXPECT_EQ(guest::Read32(GroupSlot(3)), 0u);
  // A particle not in its list is left alone.
  CallCdecl(sub_0002B840, {head});
  EXPECT_EQ(LiveParticles(), 1u);
  CallCdecl(sub_0002B8F0);
  EXPECT_EQ(LiveParticles(), 0u);
  EXPECT_EQ(guest::Read32(e + em::kLive), 0u);
  EXPECT_EQ(guest::Read16(a + at::kRefs), 1u);
}

TEST_F(ReleaseTest, AnEmittersParticlesAreItsOwnSerialsInItsList) {
  LoadBank(1, {Tpl{}});
  const uint32_t e = CallCdecl(sub_0002AC00, {2, 1, 0});
  const uint32_t mine = InBank(2, 1, e);
  const uint32_t elsewhere = InBank(3, 1, e);
  CallCdecl(sub_0002A780, {e});  // kept: it owns particles
  EXPECT_EQ(LiveEmitters(), 1u);
  // Clearing the count by hand lets the emitter go while its particles remain, which sets up the
  // stale pointers tested next.
  guest::Write32(e + em::kLive, 0);
  CallCdecl(sub_0002A780, {e});
  // The record is reused with a new serial: the old particles stay.
  const uint32_t reused = CallCdecl(sub_0002AC00, {2, 1, 0});
  ASSERT_EQ(reused, e);
  CallCdecl(sub_0002BA00, {reused});
  // The particle still points at this record but carries the old serial, so it no longer counts as
  // the emitter's own.
  EXPECT_THAT(List(2), testing::ElementsAre(mine));
  guest::Write16(mine + pf::kSerial, guest::Read16(reused + em::kSerial));
  CallCdecl(sub_0002BA00, {reused});
  EXPECT_TRUE(List(2).empty());
  EXPECT_THAT(List(3), testing::ElementsAre(elsewhere));
}

TEST_F(ReleaseTest, PurgesByBank) {
  const uint32_t b4 = InBank(0, 4), b5 = InBank(1, 5), b6 = InBank(0, 6);
  CallCdecl(sub_000AB3A0, {5, 5});
  // The bounds are inclusive, so 5 to 5 ends bank 5 alone. The range 6 to 4 below is empty and
  // ends nothing.
  EXPECT_THAT(List(0), testing::ElementsAre(b6, b4));
  EXPECT_TRUE(List(1).empty());
  CallCdecl(sub_000AB3A0, {6, 4});
  EXPECT_EQ(LiveParticles(), 2u);
  (void)b5;
  LoadBank(27, {Tpl{}});
  LoadBank(28, {Tpl{}});
  const uint32_t e27 = CallCdecl(sub_0002AC00, {0, 27, 0});
  const uint32_t e28 = CallCdecl(sub_0002AC00, {0, 28, 0});
  const uint32_t p27 = InBank(7, 27, e27), p28 = InBank(7, 28, e28);
  (void)p27;
  CallCdecl(sub_000AB3F0);
  // This purge ends the particles of banks 4, 6 and 27 and the emitter of bank 27, and leaves bank
  // 28 alone.
  EXPECT_THAT(List(7), testing::ElementsAre(p28));
  EXPECT_THAT(List(0), testing::IsEmpty());
  EXPECT_EQ(guest::Read32(kEmitterList), e28);
  EXPECT_EQ(LiveEmitters(), 1u);
}

}  // namespace
}  // namespace effects_test
