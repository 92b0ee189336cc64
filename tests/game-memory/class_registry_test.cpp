// The class registry and the instance allocator, over an engine arena that
// serves MemAlloc. Test classes live in the game image's data range and
// register through routines placed at free guest code addresses.
#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "tests/game-memory/engine_arena.h"

namespace {

using game::classes::Descriptor;
using game::classes::kRootClass;
using game::classes::SizeClass;

// The descriptors stand 0x80 bytes apart, which leaves room for the 64 bytes each test class
// registers. SetUp clears them as one range from kClassA to the end of kFailing, so a new one must
// lie inside that range or be cleared separately.
constexpr uint32_t kClassA = 0x14B700;
constexpr uint32_t kClassB = 0x14B780;
constexpr uint32_t kFailing = 0x14B800;
constexpr uint32_t kRegisterA = 0x13F000;
constexpr uint32_t kRegisterB = 0x13F010;
constexpr uint32_t kRegisterFailing = 0x13F020;
constexpr uint32_t kConstructFails = 0x13F030;
constexpr uint32_t kFactoryLookup = 0x165C0;

// Size 64 is one slot more than the root's 60, so slot 5 is the class's own and the five before it
// come from the root. The marker 0x12345 in it lets a test see that the registration routine ran.
void RegisterUnder(X86Context& ctx, uint32_t d, uint32_t instance_size) {
  guest::Call(ctx, sub_00012D20, {d, kRootClass, 0x13FCDC, 0x13FCF4, 64, instance_size});
  Descriptor{d}.slot(5) = 0x12345;
}

// Creating an instance of an unregistered class runs the routine named in the first word of its
// descriptor. The tests rely on this: they mostly create instances and then read the descriptors
// and size-class records that result.
class ClassRegistryTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    // The root's slots 1 and 2 point at these two addresses, and the test classes inherit them.
    // The first is the constructor, where a result of 0 means success; the second does nothing
    // here.
    RegisterGuest(0x5A940, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0;
      guest::Return(ctx);
    });
    RegisterGuest(0x5A1F0, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
    RegisterGuest(kRegisterA, [](X86Context& ctx, uint8_t*) {
      RegisterUnder(ctx, kClassA, 16);
      guest::Return(ctx);
    });
    RegisterGuest(kRegisterB, [](X86Context& ctx, uint8_t*) {
      RegisterUnder(ctx, kClassB, 40);
      guest::Return(ctx);
    });
    RegisterGuest(kRegisterFailing, [](X86Context& ctx, uint8_t*) {
      RegisterUnder(ctx, kFailing, 8);
      // Set after RegisterUnder, because registering copies the root's constructor into this slot
      // and would overwrite an earlier value.
      Descriptor{kFailing}.slot(game::classes::kConstruct) = kConstructFails;
      guest::Return(ctx);
    });
    RegisterGuest(kConstructFails, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0xFFFFFFFF;
      guest::Return(ctx);
    });
    // Descriptors keep their registration and live counts for the process:
    // start them unregistered, as a fresh image has them.
    guest::Fill(kRootClass, 0, 0x80);
    guest::Fill(kClassA, 0, kFailing + 0x80 - kClassA);
    // These writes must follow the fills, which would otherwise wipe the routine addresses and
    // leave nothing to register the classes with.
    WriteTable(kRootClass, {0x13230});
    WriteTable(kClassA, {kRegisterA});
    WriteTable(kClassB, {kRegisterB});
    WriteTable(kFailing, {kRegisterFailing});
    guest::Write32(game::classes::kFactory, 0);  // no factory, as a test may leave one
  }
  uint32_t InstanceAlloc(uint32_t size) { return CallCdecl(sub_000130E0, {size}); }
  // The table holds pointers to records, and record i serves blocks of 32 * (i + 1) bytes. Its
  // address is read afresh on each call because the table moves when it grows.
  SizeClass Record(uint32_t index) {
    return {guest::Read32(guest::Read32(game::classes::kSizeClassTable) + 4 * index)};
  }
};

// Only class A is registered here, yet the root ends up registered too. The category 1 and name 2
// are not real addresses; they only have to come back as they were passed.
TEST_F(ClassRegistryTest, ParentRegistersFirstAndItsSlotsAreCopied) {
  CallCdecl(sub_00012D20, {kClassA, kRootClass, 1, 2, 64, 16});
  const Descriptor root{kRootClass}, a{kClassA};
  EXPECT_EQ(root.flags(), 1u);
  EXPECT_EQ(root.descriptor_size(), 60u);
  EXPECT_EQ(root.instance_size(), 4u);
  EXPECT_EQ(root.name(), 0x13FCF4u);
  EXPECT_EQ(a.flags(), 1u);
  EXPECT_EQ(a.parent(), kRootClass);
  EXPECT_EQ(a.category(), 1u);
  EXPECT_EQ(a.name(), 2u);
  EXPECT_EQ(a.descriptor_size(), 64u);
  EXPECT_EQ(a.instance_size(), 16u);
  const uint32_t root_slots[] = {0x13200, 0x5A940, 0x5A1F0, 0x12DE0, 0x12E20};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(a.slot(k), root_slots[k]) << k;
  EXPECT_EQ(root.child(), kClassA);
}

// Each new child goes to the head of the root's list, so creating A and then B gives root, B, A,
// with a zero sibling ending the list.
TEST_F(ClassRegistryTest, ChildrenAreListedNewestFirst) {
  CallCdecl(sub_00012E50, {kClassA});
  CallCdecl(sub_00012E50, {kClassB});
  const Descriptor root{kRootClass};
  EXPECT_EQ(root.child(), kClassB);
  EXPECT_EQ(Descriptor{kClassB}.sibling(), kClassA);
  EXPECT_EQ(Descriptor{kClassA}.sibling(), 0u);
  EXPECT_EQ(Descriptor{kClassB}.slot(5), 0x12345u);
  CallCdecl(sub_00012ED0, {0, 0, 1});  // walks the tree; stack discipline checked
}

TEST_F(ClassRegistryTest, FirstAllocationsShapeTheSizeClasses) {
  // Four bytes round up to one 32-byte block. It is cut from the front of a 1024-byte chunk, and
  // the remaining 992 bytes become a single free block in record 30 (31 * 32).
  const uint32_t first = InstanceAlloc(4);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(guest::Read32(game::classes::kSizeClassCount), 32u);
  EXPECT_EQ(BlockSize(guest::Read32(game::classes::kSizeClassTable)), 160u);
  EXPECT_EQ(BlockSize(first), 1024u + 32);
  EXPECT_EQ(Record(0).existing(), 1u);
  EXPECT_EQ(Record(0).next(), Record(30).at);
  EXPECT_EQ(Record(30).block_size(), 992u);
  EXPECT_EQ(Record(30).free_head(), first + 32);
  EXPECT_EQ(Record(30).free(), 1u);

  // Record 0 has no free block, so the 992-byte one is split: 32 bytes are handed out and 960 go
  // to record 29. Record 30 stays linked although it is now empty.
  EXPECT_EQ(InstanceAlloc(4), first + 32);
  EXPECT_EQ(Record(30).free(), 0u);
  EXPECT_EQ(Record(30).existing(), 0u);
  EXPECT_EQ(Record(29).free_head(), first + 64);
  EXPECT_EQ(Record(29).existing(), 1u);
  EXPECT_EQ(Record(0).next(), Record(29).at);
  EXPECT_EQ(Record(29).next(), Record(30).at);
  EXPECT_EQ(Record(0).existing(), 2u);

  // 1100 bytes round up to 1120, which needs record 34 and so a table of more than 32 entries. The
  // old table's 128 bytes of pointers are not lost: they become a free block in record 3.
  const uint32_t old_table = guest::Read32(game::classes::kSizeClassTable);
  ASSERT_NE(InstanceAlloc(1100), 0u);
  EXPECT_EQ(guest::Read32(game::classes::kSizeClassCount), 64u);
  EXPECT_EQ(Record(3).free_head(), old_table);
  EXPECT_EQ(Record(3).existing(), 1u);
  EXPECT_EQ(Record(0).next(), Record(3).at);
  EXPECT_EQ(Record(3).next(), Record(28).at);  // the 2048-byte chunk left 928 bytes
}

TEST_F(ClassRegistryTest, InstancesComeClearedAndStampedAndCountedLive) {
  // Dirties a block and frees it, so that the instance created next gets the same address and has
  // to be cleared. On fresh memory that is already zero, a missing clear could go unnoticed.
  const uint32_t probe = InstanceAlloc(16);
  guest::Fill(probe, 0xAB, 16);
  CallCdecl(sub_00012DA0, {probe, 16});
  const uint32_t m = CallCdecl(sub_00012E50, {kClassA});
  ASSERT_EQ(m, probe);
  EXPECT_EQ(guest::Read32(m), kClassA);
  for (uint32_t i = 4; i < 16; ++i) EXPECT_EQ(guest::Read8(m + i), 0u) << i;
  EXPECT_EQ(Descriptor{kClassA}.live(), 1u);
  EXPECT_EQ(Descriptor{kClassA}.peak(), 1u);
  // Deleting lowers the live count but not the peak, and puts the block back at the head of its
  // free list.
  CallCdecl(sub_00012DE0, {m});
  EXPECT_EQ(Descriptor{kClassA}.live(), 0u);
  EXPECT_EQ(Descriptor{kClassA}.peak(), 1u);
  EXPECT_EQ(Record(0).free_head(), m);
}

TEST_F(ClassRegistryTest, FailedConstructDeletesTheInstance) {
  // This instance stays alive, so the one free block counted at the end can only be that of the
  // failed instance.
  CallCdecl(sub_00012E50, {kClassA});
  const Descriptor failing{kFailing};
  EXPECT_EQ(CallCdecl(sub_00012E50, {kFailing}), 0u);
  EXPECT_EQ(failing.live(), 0u);
  // The peak of 1 shows that the instance was counted before its constructor ran; the failure then
  // takes the live count back to 0.
  EXPECT_EQ(failing.peak(), 1u);
  EXPECT_EQ(Record(0).free(), 1u);
}

TEST_F(ClassRegistryTest, FactoryAnswersOnlyWhenOneIsSet) {
  RegisterGuest(kFactoryLookup, [](X86Context& ctx, uint8_t*) {
    // The sum shows which arguments arrive: 0x1000 + 7 + 0 gives 0x1007. Had the lookup been
    // called with no factory set, it would have returned 7, so the 0 below means that it was not
    // reached.
    ctx.eax = guest::Arg(ctx, 1) + guest::Arg(ctx, 0) + guest::Arg(ctx, 2);
    guest::Return(ctx);
  });
  EXPECT_EQ(CallCdecl(sub_00012EB0, {7}), 0u);
  guest::Write32(game::classes::kFactory, 0x1000);
  EXPECT_EQ(CallCdecl(sub_00012EB0, {7}), 0x1007u);
}

TEST_F(ClassRegistryTest, RootResetForgetsTheSizeClassTable) {
  CallCdecl(sub_00012E50, {kRootClass});
  EXPECT_EQ(Descriptor{kRootClass}.live(), 1u);
  guest::Write32(game::classes::kFactory, 0x1000);
  // The instance is not deleted on its own first; the reset itself brings the live count to 0 and
  // clears the table, its count and the factory together.
  CallCdecl(sub_00012E20, {kRootClass});
  EXPECT_EQ(Descriptor{kRootClass}.live(), 0u);
  EXPECT_EQ(guest::Read32(game::classes::kSizeClassTable), 0u);
  EXPECT_EQ(guest::Read32(game::classes::kSizeClassCount), 0u);
  EXPECT_EQ(guest::Read32(game::classes::kFactory), 0u);
}

}  // namespace
