// Creation, look-up, destruction and the layered order list.
#include <gmock/gmock.h>

#include "tests/game-entries/entry_fixture.h"
#include "tests/harness/stand_ins.h"

// Exercises entries from creation and lookup to destruction, and their links in a second set of
// lists, the layers. An entry has two independent places: its primary list, ordered by priority
// from creation on, and at most one layer, which it joins later. Linking comes in forms that go
// behind equal priorities, ahead of them, or right beside a reference entry, whose priority a new
// link takes over. The fixture's set-up runs before each test, and its list readers check back
// links and tails as they go.
STAND_IN_ROUTINE(000272D0)

namespace {

using game::entries::Entry;
using testing::ElementsAre;
using testing_entries::kTopLayer;

class EntryLists : public testing_entries::EntryListsTest {};

TEST_F(EntryLists, SetupBuildsEmptyListsAndTheReleaseTable) {
  EXPECT_EQ(guest::Read8(game::entries::kHighestList), 63);
  EXPECT_EQ(guest::Read8(game::entries::kHighestLayer), 5);
  EXPECT_EQ(guest::Read8(game::entries::kHighestWalk), 3);
  for (uint32_t list = 0; list <= 63; ++list) EXPECT_TRUE(List(list).empty());
  for (uint32_t layer = 0; layer <= kTopLayer; ++layer) EXPECT_TRUE(Layer(layer).empty());
  // The built-in group came first: tags 0..3, with callback 3's tag at 0x9C3B58.
  EXPECT_EQ(guest::Read32(game::entries::kBuiltinTags), 0x02010003u);
  const uint32_t table = guest::Read32(game::entries::kReleaseTable);
  ASSERT_NE(table, 0u);
  // The release table is indexed by tag with four bytes a slot, so tag 3 is at offset 12.
  EXPECT_EQ(guest::Read32(table + 12), guest::Read32(testing_entries::kBuiltinCallbacks + 12));
  // Both pools are registered, the entry pool first.
  EXPECT_EQ(guest::Read32(game::pools::kPoolList), game::entries::kNodePool);
  // Pools are linked through offset 40 with the newest at the head, which is why the one
  // registered first comes second.
  EXPECT_EQ(guest::Read32(game::entries::kNodePool + 40), game::entries::kEntryPool);
}

TEST_F(EntryLists, GroupsGetConsecutiveTagsAndEmptyGroupsMakeNoTable) {
  const uint32_t config = Scratch() + 0x81000, a = config + 0x100, b = config + 0x200;
  // A group is a link, a count and the address of its callbacks. Appending only links and counts,
  // so the made-up address is not called.
  WriteTable(a, {0, 3, 0x1234});
  WriteTable(b, {0, 2, 0x1234});
  guest::Write32(config + 4, 0);
  EXPECT_EQ(CallCdecl(sub_00027A90, {config, a}) & 0xFF, 0u);
  // Group a took tags 0, 1 and 2, so b starts at 3.
  EXPECT_EQ(CallCdecl(sub_00027A90, {config, b}) & 0xFF, 3u);
  EXPECT_EQ(guest::Read32(config + 4), a);
  EXPECT_EQ(guest::Read32(a), b);

  // Only empty groups (the built-in group fake is silenced): no table at all.
  harness::StandIn(kAppendBuiltinGroup, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
  WriteTable(a, {0, 0, 0});
  WriteTable(b, {0, 0, 0});
  // Setup takes the head of a finished chain, so the two groups are joined by hand.
  guest::Write32(a, b);
  Setup(a);
  EXPECT_EQ(guest::Read32(game::entries::kReleaseTable), 0u);
}

TEST_F(EntryLists, EqualPrioritiesKeepOrReverseCreationOrder) {
  const uint32_t a = Create(1, 3, 5), b = Create(2, 3, 5), c = Create(3, 3, 5);
  const uint32_t low = Create(4, 3, 4);
  EXPECT_THAT(List(3), ElementsAre(low, a, b, c));

  // This creation routine puts a new entry ahead of its equals, so three creations at priority 5
  // come out reversed.
  const uint32_t d = CallCdecl(sub_00027EC0, {1, 4, 5});
  const uint32_t e = CallCdecl(sub_00027EC0, {2, 4, 5});
  const uint32_t f = CallCdecl(sub_00027EC0, {3, 4, 5});
  const uint32_t low2 = CallCdecl(sub_00027EC0, {4, 4, 4});
  EXPECT_THAT(List(4), ElementsAre(low2, f, e, d));

  const Entry fresh{a};
  // 0xFF means none here: no layer, no release callback and no armed cleanup. Zero would not do,
  // since 0 is a valid layer and a valid tag.
  EXPECT_EQ(fresh.layer(), 0xFF);
  EXPECT_EQ(fresh.release_tag(), 0xFF);
  EXPECT_EQ(fresh.cleanup_flag(), 0xFF);
  EXPECT_EQ(fresh.nodes(), 0u);
  EXPECT_EQ(fresh.owner_data(), 0u);
}

TEST_F(EntryLists, ReferenceFormsLinkNextToTheReference) {
  const uint32_t a = Create(1, 9, 1), b = Create(2, 9, 7);
  // Only an id and a reference are passed; list and priority are copied from the reference, so
  // both new entries get list 9 and priority 1.
  const uint32_t after = CallCdecl(sub_00027F20, {10, a});
  const uint32_t before = CallCdecl(sub_00027F90, {11, a});
  EXPECT_THAT(List(9), ElementsAre(before, a, after, b));
  // The register helper links a record that is in no list yet.
  const Entry loose{Scratch() + 0x82000};
  // The helper is not given a list number, so the record must already carry it.
  loose.list() = 10;
  // The entry travels in eax instead of on the stack and comes back as the result.
  EXPECT_EQ(CallCdecl(sub_00027D40, {}, {.eax = loose.at, .ecx = 0}), loose.at);
  EXPECT_EQ(Entry{after}.priority(), 1);
  EXPECT_EQ(Entry{before}.list(), 9);
  EXPECT_THAT(List(10), ElementsAre(loose.at));
}

TEST_F(EntryLists, FindersTakeTheNearestHeadAndTheLowestList) {
  const uint32_t in5 = Create(0x6000, 5, 1);
  const uint32_t first = Create(0x6000, 2, 1);
  // A second match further down the same list, which must not be returned in place of the first.
  Create(0x6000, 2, 2);
  Create(0x6001, 1, 1);
  EXPECT_EQ(CallCdecl(sub_00028490, {0x6000, 2}), first);
  EXPECT_EQ(CallCdecl(sub_00028490, {0x6000, 5}), in5);
  EXPECT_EQ(CallCdecl(sub_00028490, {0x6000, 7}), 0u);
  // Without a list argument the search goes up from list 0, so the match in list 2 wins although
  // the one in list 5 was created earlier.
  EXPECT_EQ(CallCdecl(sub_000284C0, {0x6000}), first);
  EXPECT_NE(CallCdecl(sub_000284C0, {0x6001}), 0u);
  EXPECT_EQ(CallCdecl(sub_000284C0, {0x6002}), 0u);
}

TEST_F(EntryLists, DestroyRunsCleanupThenReleaseOnceAndFreesTheRecord) {
  const uint32_t e = Create(1, 0, 0), other = Create(2, 0, 0);
  const uint32_t cleanup = Routine(Record("cleanup"));
  CallCdecl(sub_00028510, {e, 1, cleanup, 77});
  // Byte 1 of the tags holds tag 0, which is why "release 0" is expected below.
  CallCdecl(sub_00027CF0, {e, guest::Read8(game::entries::kBuiltinTags + 1), 88});
  // The entry is put in a layer and given a node too, so that destroying it has to unlink it from
  // three kinds of list.
  CallCdecl(sub_00027710, {e, 0, 2, 0});
  Register(e, Routine(Record("frame")), 1);
  const game::pools::Pool pool{game::entries::kEntryPool};
  const uint32_t in_use = pool.in_use();
  CallCdecl(sub_00028000, {e});
  EXPECT_THAT(calls_, ElementsAre("cleanup(77)", "release 0(88)"));
  EXPECT_THAT(List(0), ElementsAre(other));
  EXPECT_TRUE(Layer(2).empty());
  EXPECT_TRUE(WalkList(1).empty());
  EXPECT_EQ(pool.in_use(), in_use - 1);
  EXPECT_EQ(pool.free_head(), e);

  // The hooks disarm themselves: run again, they call nothing.
  CallCdecl(sub_00028510, {other, 0, cleanup, 5});
  // Flag 0 is armed as well; only 0xFF is not. The first run calls the cleanup and the second
  // finds it disarmed, so the log grows from 2 to 3.
  CallCdecl(sub_00028530, {other});
  CallCdecl(sub_00028530, {other});
  EXPECT_EQ(calls_.size(), 3u);
  EXPECT_EQ(Entry{other}.cleanup_flag(), 0xFF);
  EXPECT_EQ(Entry{other}.cleanup_argument(), 0u);
  // The handler address survives, so it is the flag that must be tested to see whether a cleanup
  // is due.
  EXPECT_EQ(Entry{other}.cleanup_handler(), cleanup);
}

TEST_F(EntryLists, AnExhaustedPoolCreatesNothing) {
  game::pools::Pool{game::entries::kEntryPool}.flags() = game::pools::kLimitInUse;
  game::pools::Pool{game::entries::kEntryPool}.maximum() = 1;
  EXPECT_NE(Create(1, 0, 0), 0u);
  EXPECT_EQ(Create(2, 0, 0), 0u);
  EXPECT_EQ(CallCdecl(sub_00027F20, {3, List(0)[0]}), 0u);
  EXPECT_EQ(List(0).size(), 1u);
}

TEST_F(EntryLists, LayerLinksOrderByPriorityAndByReference) {
  std::vector<uint32_t> e;
  for (uint16_t i = 0; i < 8; ++i) e.push_back(Create(i, 0, 0));
  // The order builds up as 0 1, then 2 0 1 because the other form goes ahead of equals, then 3 at
  // the end, 4 right behind it and 5 right before 2.
  CallCdecl(sub_00027710, {e[0], 0, 3, 5});
  CallCdecl(sub_00027710, {e[1], 0, 3, 5});
  CallCdecl(sub_00027730, {e[2], 0, 3, 5});
  CallCdecl(sub_00027710, {e[3], 0, 3, 9});
  CallCdecl(sub_00027750, {e[4], 0, e[3]});
  CallCdecl(sub_00027780, {e[5], 0, e[2]});
  EXPECT_THAT(Layer(3), ElementsAre(e[5], e[2], e[0], e[1], e[3], e[4]));
  EXPECT_EQ(Entry{e[4]}.layer(), 3);
  EXPECT_EQ(Entry{e[5]}.order_priority(), 5);

  // Moves: a layer and priority, then next to a reference in another layer.
  CallCdecl(sub_000278D0, {e[0], 1, 2});
  CallCdecl(sub_00027930, {e[1], e[0]});
  CallCdecl(sub_00027970, {e[3], e[0]});
  EXPECT_THAT(Layer(1), ElementsAre(e[3], e[0], e[1]));
  EXPECT_THAT(Layer(3), ElementsAre(e[5], e[2], e[4]));
  // No member of layer 1 has a priority below 2, so the form that goes ahead of equals puts this
  // entry at the head.
  CallCdecl(sub_00027900, {e[4], 1, 2});
  EXPECT_THAT(Layer(1), ElementsAre(e[4], e[3], e[0], e[1]));
}

TEST_F(EntryLists, TopmostLayerReferenceLinkFollowsTheReferenceWhateverItsPriority) {
  const uint32_t a = Create(1, 0, 0), b = Create(2, 0, 0), c = Create(3, 0, 0), d = Create(4, 0, 0);
  const uint32_t handler = Routine(Record("h"));
  // The topmost layer has its own routines, which take a handler and no layer number.
  CallCdecl(sub_000277B0, {a, handler, 1});
  CallCdecl(sub_000277B0, {b, handler, 9});
  CallCdecl(sub_00027810, {c, handler, a});  // right after a
  EXPECT_THAT(Layer(kTopLayer), ElementsAre(a, c, b));
  CallCdecl(sub_00027810, {d, handler, b});  // after the tail: the new tail
  EXPECT_THAT(Layer(kTopLayer), ElementsAre(a, c, b, d));
  EXPECT_EQ(Entry{d}.order_priority(), 9);
  EXPECT_EQ(Entry{d}.layer(), kTopLayer);
  EXPECT_EQ(Entry{c}.order_handler(), handler);

  // Priority 0 after b by reference, then a priority link sorts past it.
  CallCdecl(sub_000277E0, {Create(5, 0, 0), handler, 9});
  // From a c n b d, where n is the entry just created, moving a behind d gives c n b d a, and
  // moving c before a gives n b d c a.
  CallCdecl(sub_00027A10, {a, d});
  CallCdecl(sub_00027A50, {c, a});
  EXPECT_EQ(Layer(kTopLayer).back(), a);
  EXPECT_EQ(Layer(kTopLayer)[Layer(kTopLayer).size() - 2], c);
  CallCdecl(sub_000279B0, {b, 0});
  // b already leads with priority 0; this form goes ahead of equals, so d passes it.
  CallCdecl(sub_000279E0, {d, 0});
  EXPECT_EQ(Layer(kTopLayer)[0], d);
  EXPECT_EQ(Layer(kTopLayer)[1], b);
  CallCdecl(sub_00027840, {Create(6, 0, 0), handler, d});
  EXPECT_EQ(Entry{Layer(kTopLayer)[0]}.id(), 6);
}

TEST_F(EntryLists, UnlinkingTheOnlyEntryEmptiesTheLayer) {
  const uint32_t e = Create(1, 0, 0);
  const uint32_t handler = Routine(Record("h"));
  CallCdecl(sub_00027710, {e, handler, 4, 0});
  CallCdecl(sub_00027870, {e});
  EXPECT_EQ(uint32_t(game::entries::Slot(game::entries::kLayerHeads, 4)), 0u);
  EXPECT_EQ(uint32_t(game::entries::Slot(game::entries::kLayerTails, 4)), 0u);
  const Entry gone{e};
  // Unlinking resets the layer, priority and both links but leaves the handler in place.
  EXPECT_EQ(gone.layer(), 0xFF);
  EXPECT_EQ(gone.order_priority(), 0);
  EXPECT_EQ(gone.next_in_layer(), 0u);
  EXPECT_EQ(gone.prev_in_layer(), 0u);
  EXPECT_EQ(gone.order_handler(), handler);
}

}  // namespace
