// The scene item finder and the view records of model instances.
#include <gmock/gmock.h>

#include "game/entries/entry_lists.h"
#include "game/item_marks/item_marks.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0001EAF0)
STAND_IN_ROUTINE(0001EBB0)
STAND_IN_ROUTINE(00013550)
STAND_IN_ROUTINE(000133F0)
STAND_IN_ROUTINE(00013420)
STAND_IN_ROUTINE(0005A1F0)

namespace {

using namespace game::item_marks;
using testing::ElementsAre;

std::vector<std::string> s_calls;
// Address of the next view record to hand out; SetUp points it at a fresh block.
uint32_t s_records = 0;

// The scene's and renderer's view routines, called by name; their stand-ins
// record under these addresses.
constexpr uint32_t kViewRecordMake = 0x1EAF0;     // () -> 40-byte record, camera view at +4
constexpr uint32_t kViewRecordRelease = 0x1EBB0;  // (record)
constexpr uint32_t kViewProjection = 0x13550;     // (view, kind)
constexpr uint32_t kViewNear = 0x133F0;           // (view, float)
constexpr uint32_t kViewFar = 0x13420;            // (view, float)
constexpr uint32_t kDiagnostic = 0x5A1F0;         // the empty routine

// One body serves four routines and picks its log format by address. Near and far log their float,
// the projection logs its kind, and the release logs the record, so the tests can compare both
// order and values.
template <uint32_t kAt>
void ViewCall(X86Context& ctx, uint8_t*) {
  char text[64];
  if (kAt == kViewNear || kAt == kViewFar) {
    std::snprintf(text, sizeof text, "%s %g", kAt == kViewNear ? "near" : "far",
                  guest::ArgF32(ctx, 1));
  } else {
    std::snprintf(text, sizeof text, "%s %X", kAt == kViewProjection ? "kind" : "release",
                  kAt == kViewProjection ? guest::Arg(ctx, 1) : guest::Arg(ctx, 0));
  }
  s_calls.push_back(text);
  guest::Return(ctx);
}

class InstanceViews : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // The view owners' list, its count and the last view's item, as a new
    // process has them.
    guest::Fill(kViewOwners, 0, kLastItem + 4 - kViewOwners);
    s_calls.clear();
    at_ = Scratch();
    // The block comes from Alloc, so at_ must be set first. Being zeroed, it gives records whose
    // unwritten fields read as 0.
    s_records = Alloc(0x1000);
    harness::StandIn(kViewRecordMake, [](X86Context& ctx, uint8_t*) {
      const uint32_t record = s_records;
      // A step of 48 keeps the 40-byte records apart, so each make returns a different address and
      // a release can be matched to its slot.
      s_records += 48;
      guest::Write32(record + 4, 0x5000 + record % 0x1000);  // its camera view
      s_calls.push_back("make");
      ctx.eax = record;
      guest::Return(ctx);
    });
    harness::StandIn(kViewRecordRelease, ViewCall<kViewRecordRelease>);
    harness::StandIn(kViewProjection, ViewCall<kViewProjection>);
    harness::StandIn(kViewNear, ViewCall<kViewNear>);
    harness::StandIn(kViewFar, ViewCall<kViewFar>);
    harness::StandIn(kDiagnostic, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
  }
  // Hands out zeroed guest memory in sequence, with sizes rounded up to 16: an item of 28 bytes
  // takes 32. Nothing is freed singly.
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t a = at_;
    guest::Fill(a, 0, bytes);
    at_ += (bytes + 15) & ~15u;
    return a;
  }
  // The flags at +8 carry the kind in their low two bits, and +12 links to the next item; it stays
  // 0 unless a test chains items.
  uint32_t Item(uint8_t flags, uint32_t word = 0x700) {
    const uint32_t item = Alloc(28);
    guest::Write8(item + 8, flags);
    guest::Write32(item + 24, word);
    return item;
  }
  uint32_t Instance() { return Alloc(280); }
  uint32_t Count() const { return guest::Read32(kViewOwnerCount); }

  uint32_t at_ = 0;
};

TEST_F(InstanceViews, TheFinderCountsKindedItemsOfSceneEntriesListByList) {
  // Lists 0..3: list 1 holds a plain entry and a scene entry with an item
  // without kind, then a kinded one; list 3 a scene entry with two more.
  const uint32_t heads = Alloc(4 * 64);
  guest::Write32(game::entries::kListHeads, heads);
  guest::Write8(game::entries::kHighestList, 63);
  // A new entry goes to the head of its list, so entries are met in the reverse order of their
  // creation.
  auto entry = [&](uint16_t id, uint32_t list, uint32_t items) {
    const game::entries::Entry e{Alloc(56)};
    e.id() = id;
    e.next() = guest::Read32(heads + 4 * list);
    guest::Write32(heads + 4 * list, e.at);
    guest::Write32(e.at + 40, items);
    return e.at;
  };
  // Flags 4 have both low bits clear, so a has no kind and is not counted, while b, c and d are.
  const uint32_t a = Item(4), b = Item(2), c = Item(1), d = Item(3);
  guest::Write32(a + 12, b);
  guest::Write32(c + 12, d);
  entry(0x6000, 3, c);
  entry(0x6000, 1, a);
  // This entry stands at the head of list 1 and its item has a kind, but its id is not 0x6000.
  // Index 0 must therefore still give b.
  entry(0x5000, 1, Item(1));
  EXPECT_EQ(CallCdecl(sub_00075860, {0}), b);
  EXPECT_EQ(CallCdecl(sub_00075860, {1}), c);
  EXPECT_EQ(CallCdecl(sub_00075860, {2}), d);
  // Three items count, so index 3 is past the end and gives 0.
  EXPECT_EQ(CallCdecl(sub_00075860, {3}), 0u);
}

TEST_F(InstanceViews, ItemKindsGiveProjectionKinds) {
  struct Case {
    uint8_t flags;
    const char* kind;
  };
  // Bit 2 decides before bit 1, so flags 3 give the same projection as flags 2. With 0xFC neither
  // bit is set, and the projection call is left out while near and far are still set.
  for (const Case& k : {Case{1, "kind 3"}, Case{2, "kind 2"}, Case{3, "kind 2"}, Case{0xFC, ""}}) {
    s_calls.clear();
    const uint32_t item = Item(k.flags, 0x900);
    const uint32_t record = CallCdecl(sub_000758E0, {item, 0});
    EXPECT_EQ(guest::Read32(record + 36), item);
    std::vector<std::string> expected{"make"};
    if (*k.kind) expected.push_back(k.kind);
    expected.push_back("near 0.1");
    expected.push_back("far 1000");
    EXPECT_EQ(s_calls, expected) << int(k.flags);
    EXPECT_EQ(guest::Read32(kLastItem), item);
    // The published word is the item's word plus 12: 0x900 gives 0x90C.
    EXPECT_EQ(guest::Read32(kLastItemWord), 0x90Cu);
  }
}

// An item with no position object (an ambient light) publishes no light
// direction, rather than the address twelve bytes past 0.
TEST_F(InstanceViews, AnItemWithoutPositionPublishesNoDirection) {
  // A stale value is put in first, so the 0 expected below shows that the word was really written.
  guest::Write32(kLastItemWord, 0x90C);
  const uint32_t item = Item(0, 0);
  CallCdecl(sub_000758E0, {item, 0});
  EXPECT_EQ(guest::Read32(kLastItem), item);
  EXPECT_EQ(guest::Read32(kLastItemWord), 0u);
}

TEST_F(InstanceViews, AnInstanceAttachedTwiceIsListedOnceAndOneReleaseEmptiesTheList) {
  const uint32_t one = Instance(), two = Instance();
  CallCdecl(sub_00075960, {one, Item(1), 0, 0});
  // The third argument chooses the slot. The second attachment fills slot 1 of the same instance
  // without adding it to the list, so two instances count as 2, not 3.
  CallCdecl(sub_00075960, {one, Item(2), 1, 0});
  CallCdecl(sub_00075960, {two, Item(1), 0, 0});
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(CallCdecl(sub_00075640, {one}), 1u);
  EXPECT_EQ(CallCdecl(sub_00075640, {two}), 1u);
  // An address that was never attached is looked up as 0.
  EXPECT_EQ(CallCdecl(sub_00075640, {0x1234}), 0u);
  const uint32_t slot0 = guest::Read32(one + kInstanceSlots);
  const uint32_t slot1 = guest::Read32(one + kInstanceSlots + 4);
  ASSERT_NE(slot0, 0u);
  ASSERT_NE(slot1, 0u);

  s_calls.clear();
  // The two records of this instance are released in slot order. The list is emptied as a whole,
  // so the lookup of the other instance gives 0 as well, though no record of that one is released.
  CallCdecl(sub_00075670, {one});
  char a[32], b[32];
  std::snprintf(a, sizeof a, "release %X", slot0);
  std::snprintf(b, sizeof b, "release %X", slot1);
  EXPECT_THAT(s_calls, ElementsAre(a, b));
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(CallCdecl(sub_00075640, {two}), 0u);
  EXPECT_EQ(guest::Read32(kLastItemWord), 0u);
  EXPECT_EQ(guest::Read32(one + kInstanceSlots), slot0);  // the slots keep their values
  // A null instance is accepted by both routines and leaves the count at 0.
  CallCdecl(sub_00075670, {0});
  CallCdecl(sub_00075960, {0, Item(1), 0, 0});  // a null instance: nothing
  EXPECT_EQ(Count(), 0u);
}

TEST_F(InstanceViews, AnEleventhInstanceGetsItsViewButIsNotListed) {
  std::vector<uint32_t> instances;
  // The list has room for ten. The eleventh instance still gets a record in its slot, but a lookup
  // does not find it, while the tenth is found.
  for (int i = 0; i < 11; ++i) {
    instances.push_back(Instance());
    CallCdecl(sub_00075960, {instances.back(), Item(1), 0, 0});
  }
  EXPECT_EQ(Count(), 10u);
  EXPECT_NE(guest::Read32(instances[10] + kInstanceSlots), 0u);
  EXPECT_EQ(CallCdecl(sub_00075640, {instances[10]}), 0u);
  EXPECT_EQ(CallCdecl(sub_00075640, {instances[9]}), 1u);
}

TEST_F(InstanceViews, WithoutARecordNothingIsMade) {
  // Replaces the maker from SetUp with one that returns 0 and logs nothing, so any entry in
  // s_calls would come from a later view call.
  harness::StandIn(kViewRecordMake, [](X86Context& ctx, uint8_t*) {
    ctx.eax = 0;
    guest::Return(ctx);
  });
  // A recognisable value shows that the last item is left as it was when no record could be made.
  guest::Write32(kLastItem, 0x77);
  const uint32_t instance = Instance();
  CallCdecl(sub_00075960, {instance, Item(1), 0, 0});
  EXPECT_EQ(guest::Read32(instance + kInstanceSlots), 0u);
  EXPECT_EQ(guest::Read32(kLastItem), 0x77u);
  EXPECT_TRUE(s_calls.empty());
}

}  // namespace
