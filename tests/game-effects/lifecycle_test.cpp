// The effect system's start, frame task, stop, release and draw entry.
#include "game/tasks/tasks.h"
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

// One block of this size, 3.75 MiB, serves as the leak test: a request this large fails while the
// effect system's pools sit in the arena.
constexpr uint32_t kProbeBytes = 0x3C0000;

// The fixture leaves the system stopped, so each test that needs it running calls StartSystem
// itself.
class LifecycleTest : public EffectsTest {
 protected:
  // True when the arena still holds one block of kProbeBytes.
  bool ArenaWhole() {
    // The probe block goes straight back, so asking does not change the arena. Tests call this
    // before the start for a baseline and after the release for the result.
    const uint32_t block = CallCdecl(sub_0001A7F0, {kProbeBytes});
    if (block != 0) CallCdecl(sub_0001A7D0, {block});
    return block != 0;
  }
  // A particle of `bank` with a plain velocity, and an endless emitter of it.
  uint32_t BankParticle(uint32_t bank) {
    const uint32_t p = Particle(0);
    // The bank number decides which particles event 1001 purges, and it is stored as a single
    // byte.
    guest::Write8(p + pf::kBank, static_cast<uint8_t>(bank));
    return p;
  }
  uint32_t Draw(uint32_t flags) {
    const uint32_t record = Alloc(64);
    guest::Write32(record + kDrawRecordFlags, flags);
    // Emptying the log first makes the returned size the number of calls from this draw alone.
    Calls().clear();
    CallCdecl(sub_000AB350, {record});
    return static_cast<uint32_t>(Calls().size());
  }
};

TEST_F(LifecycleTest, StartBuildsPoolsClearsTablesAndRegistersHooksAndTask) {
  // Tables, group slots and the live count get junk first, so the zeros checked below can only
  // come from the start itself.
  for (uint32_t table : kBankTables) guest::Fill(table, 0xAB, 4 * kBankCount);
  guest::Fill(kGroupSlots, 0xAB, 32);
  guest::Write16(kParticleLiveCount, 7);
  const uint32_t data = StartSystem();
  ASSERT_NE(data, 0u);
  EXPECT_EQ(FreeCount(kParticleFreeList), 1200u);
  EXPECT_EQ(FreeCount(kEmitterFreeList), 120u);
  EXPECT_EQ(FreeCount(kAttachmentFreeList), 120u);
  EXPECT_EQ(guest::Read16(kAttachmentSize), 164u);
  EXPECT_EQ(LiveParticles(), 0u);
  for (uint32_t table : kBankTables) {
    for (uint32_t b = 0; b < kBankCount; ++b) EXPECT_EQ(guest::Read32(table + 4 * b), 0u);
  }
  for (uint32_t g = 0; g < 8; ++g) EXPECT_EQ(guest::Read32(GroupSlot(g)), 0u);
  EXPECT_EQ(guest::Read32(kParticleCallbackTable), 0x960E6Cu);
  EXPECT_EQ(guest::Read32(0x9A1AE8), 0x2B060u);
  EXPECT_EQ(guest::Read32(0x9A1D5C), 0x2B180u);
  EXPECT_EQ(guest::Read32(0x9A1D64), 0x2B9A0u);
  EXPECT_EQ(guest::Read32(kEffectRunning), 1u);
  EXPECT_EQ(guest::Read32(kEffectTaskData), data);
  // The task is looked up by its handler's address, the same function that takes the messages in
  // the later tests. Once the task is stopped this lookup gives 0.
  EXPECT_EQ(CallCdecl(sub_0007C050, {0xAB580}), data);
  // The new task's node comes directly after the sentinel of list 16, so it is first there.
  EXPECT_EQ(tasks::Next(tasks::Sentinel(16)), tasks::NodeOf(data));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(guest::Read32(data + 4 * i), i == 0 ? 1u : 0u);
}

TEST_F(LifecycleTest, TickRunsParticlesThenEmittersUnlessPaused) {
  StartSystem();
  const uint32_t p = BankParticle(0);
  WriteFloats(p + pf::kVelocity, {1, 2, 3});
  // The paused tick must leave the particle at the origin. The tick after the pause adds the
  // velocity once, giving (1, 2, 3).
  guest::Write16(kPauseWord, 1);
  CallCdecl(sub_0007BE50);
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(0, 0, 0));
  EXPECT_EQ(guest::Read16(p + pf::kLife), 101u);
  EXPECT_EQ(Draw(kDrawEffects), 3u) << "drawing goes on while paused";
  EXPECT_THAT(Calls(), testing::ElementsAre("draw(FFFF,0)", "draw(FFFF,1)", "draw(FFFF,2)"));
  guest::Write16(kPauseWord, 0);
  CallCdecl(sub_0007BE50);
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(1, 2, 3));
  EXPECT_EQ(guest::Read32(guest::Read32(kEffectTaskData) + kTaskState), 1u);
}

TEST_F(LifecycleTest, MessagesStopPurgeOrAreIgnored) {
  const uint32_t data = StartSystem();
  const uint32_t p27 = BankParticle(27), p28 = BankParticle(28);
  // The handler takes the event code from this global, not from the message, so it has to be
  // written before each 0x800 message.
  guest::Write32(kEventCode, 1001);
  // Bit 0 wins over the event: only the stop is requested.
  EXPECT_EQ(CallCdecl(sub_000AB580, {data, 0x801}), 1u);
  // State 240 is only a request: both particles survive it, and the running flag falls at the next
  // tick.
  EXPECT_EQ(guest::Read32(data + kTaskState), 240u);
  EXPECT_EQ(LiveParticles(), 2u);
  guest::Write32(kEventCode, 1000);
  EXPECT_EQ(CallCdecl(sub_000AB580, {data, 0x800}), 0u);
  EXPECT_EQ(CallCdecl(sub_000AB580, {data, 0x10000}), 0u);
  EXPECT_EQ(LiveParticles(), 2u);
  guest::Write32(kEventCode, 1001);
  EXPECT_EQ(CallCdecl(sub_000AB580, {data, 0x800}), 1u);
  // Banks 27 and 28 lie on either side of the purge's limit: 27 is removed and 28 stays.
  EXPECT_THAT(List(0), testing::ElementsAre(p28));
  (void)p27;
  // The next tick stops the task.
  CallCdecl(sub_0007BE50);
  EXPECT_EQ(guest::Read32(kEffectRunning), 0u);
  EXPECT_EQ(CallCdecl(sub_0007C050, {0xAB580}), 0u);
  EXPECT_EQ(Draw(kDrawEffects), 0u);
}

TEST_F(LifecycleTest, ReleaseAfterStopFreesEveryRecord) {
  ASSERT_TRUE(ArenaWhole());
  const uint32_t data = StartSystem();
  LoadBank(3, {Tpl{.flags = em::kOwnAttachment, .rate = -1.0f}});
  // Ten more emitters than the 120 made at the start, each with its own attachment, so the release
  // has to deal with more than the first pools.
  for (int i = 0; i < 130; ++i) CallCdecl(sub_0002AC00, {0, 3, 0});  // past 120
  for (int i = 0; i < 1300; ++i) BankParticle(i % 40);               // the pool grows past 1200
  EXPECT_FALSE(ArenaWhole());
  // The stop comes before the release: it clears the running flag, while the release empties the
  // pools and lists.
  CallCdecl(sub_000AB450, {data});
  EXPECT_EQ(guest::Read32(kEffectRunning), 0u);
  CallCdecl(sub_000AB540);
  EXPECT_EQ(guest::Read32(kParticleFreeList), 0u);
  EXPECT_EQ(guest::Read32(kEmitterFreeList), 0u);
  EXPECT_EQ(guest::Read32(kAttachmentFreeList), 0u);
  // Offset 12 is the entry of bank 3, loaded above, at four bytes a bank.
  EXPECT_EQ(guest::Read32(kBankTemplates + 12), 0u);
  EXPECT_EQ(LiveEmitters(), 0u);
  EXPECT_EQ(LiveParticles(), 0u);
  EXPECT_EQ(LiveAttachments(), 0u);
  EXPECT_TRUE(ArenaWhole());
}

TEST_F(LifecycleTest, DrawNeedsTheEffectsBitAndARunningSystem) {
  EXPECT_EQ(Draw(kDrawEffects), 0u);
  StartSystem();
  // Every bit is set except bit 30, so no other bit can stand in for it.
  EXPECT_EQ(Draw(0xBFFFFFFF), 0u);
  EXPECT_EQ(Draw(kDrawEffects), 3u);
}

TEST_F(LifecycleTest, NoRoomForTheTaskLeavesTheSystemStoppedButReleasable) {
  ASSERT_TRUE(ArenaWhole());
  // The game heap is set up again with just 64 bytes, too few for the task. The pools come from
  // the arena and are still built.
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_memory_, 64});
  EXPECT_EQ(StartSystem(), 0u);
  EXPECT_EQ(guest::Read32(kEffectRunning), 0u);
  EXPECT_EQ(guest::Read32(kEffectTaskData), 0u);
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("no room for the effect task"));
  EXPECT_EQ(Draw(kDrawEffects), 0u);
  // With no task there is no data to pass, and the stop must accept 0. It leaves the pools full
  // for the release to free.
  CallCdecl(sub_000AB450, {0});
  EXPECT_EQ(FreeCount(kParticleFreeList), 1200u);
  CallCdecl(sub_000AB540);
  EXPECT_TRUE(ArenaWhole());
}

TEST_F(LifecycleTest, EffectCameraHoldsOneReference) {
  const uint32_t cls = Alloc(64), view = Alloc(64);
  guest::Write32(view, cls);
  // The two function addresses sit in the class at offset 48, where the end of an instance calls
  // them in this order, release before delete.
  WriteTable(cls + 48, {0x13C100, 0x13C104});
  RegisterGuest(0x13C100, [](X86Context& ctx, uint8_t*) {
    Saw("view release", guest::Arg(ctx, 0));
    guest::Return(ctx);
  });
  RegisterGuest(0x13C104, [](X86Context& ctx, uint8_t*) {
    Saw("view delete", guest::Arg(ctx, 0));
    guest::Return(ctx);
  });
  CallCdecl(sub_0002B0B0, {view});
  EXPECT_EQ(guest::Read16(view + 4), 1u);
  CallCdecl(sub_0002B0B0, {view});  // released and taken again
  // Setting the same view again drops one reference and takes one, so the count goes 1, 0, 1
  // without ending the instance.
  EXPECT_EQ(guest::Read16(view + 4), 1u);
  CallCdecl(sub_0002B0B0, {0});
  EXPECT_EQ(guest::Read16(view + 4), 0u);
  EXPECT_EQ(guest::Read32(kEffectCamera), 0u);
  EXPECT_TRUE(Calls().empty());
  // Writing the pointer directly takes no reference, so the view is held with a count of 0 when
  // the next call lets it go.
  guest::Write32(kEffectCamera, view);
  CallCdecl(sub_0002B0B0, {0});  // a count that was 0 ends the instance
  EXPECT_THAT(Calls(), testing::ElementsAre("view release(" + Hex(view) + ")",
                                            "view delete(" + Hex(view) + ")"));
}

}  // namespace
}  // namespace effects_test
