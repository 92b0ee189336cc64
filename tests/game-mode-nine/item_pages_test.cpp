// The item page's count, search and dump, and the resource page's numbers.
#include "tests/game-mode-nine/page_fixture.h"

namespace mode_nine_test {
namespace {

// Gives each test one live instance with one node and the print formats it needs. The root scene
// node starts zeroed, so it has no attached list and holds no item records until a test calls
// Items.
class ItemPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    inst_ = AddInstance(1);
    root_ = guest::Read32(inst_ + game::model::kInstanceRoot);
    WriteString(0x148590, "ITEM %d OF %d");
    WriteString(0x1417F0, "DUMP");
    WriteString(0x1484BC, "SIZE %d %d");
  }
  uint32_t Send(uint32_t message) { return PageTest::Send(sub_0008C340, message); }
  // An attached list on `node` of one element whose chain holds `n` records.
  std::vector<uint32_t> Items(uint32_t node, uint32_t n) {
    // The list element e keeps the next element in word +4 and its chain holder x in word +8. The
    // old list head goes into +4, so a second call would put its element in front of the first.
    const uint32_t e = Alloc(16), x = Alloc(16);
    guest::Write32(e + 4, guest::Read32(node + game::scene::kAttached));
    guest::Write32(e + 8, x);
    guest::Write32(node + game::scene::kAttached, e);
    std::vector<uint32_t> records;
    uint32_t link = x;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = Alloc(96);
      // The holder and the records all link through word +8. Alloc zeroes its blocks, so the last
      // record's link stays 0 and ends the chain.
      guest::Write32(link + 8, r);
      link = r;
      records.push_back(r);
    }
    return records;
  }
  uint32_t inst_ = 0, root_ = 0;
};

TEST_F(ItemPage, NoItemRecordsFindsNothing) {
  Pads(0x80000, 0, 0);
  Send(1);
  Send(257);
  EXPECT_EQ(guest::Read32(b_ + state::kItem), 0u);
  // With no item picked, the dump answers 0 and adds no line. The single line expected below comes
  // from message 257 alone.
  EXPECT_EQ(Send(511), 0u);
  EXPECT_THAT(Lines(), testing::ElementsAre("ITEM 0 OF 0"));
}

TEST_F(ItemPage, NodesFlaggedAsSharingAddNoRecords) {
  Items(root_, 2);
  // Either bit alone hides both records. The zero case comes first to show that the same list
  // counts 2 when neither is set.
  for (const uint32_t flags : {0u, 0x20u, 0x4000u}) {
    ClearLines();
    guest::Write32(root_ + game::scene::kFlags, flags);
    Send(257);
    EXPECT_THAT(Lines(), testing::ElementsAre(flags ? "ITEM 0 OF 0" : "ITEM 0 OF 2"))
        << std::hex << flags;
  }
}

TEST_F(ItemPage, TheSearchNumbersRecordsInWalkOrder) {
  const auto records = Items(root_, 3);
  // Numbers start at 0, so 2 is the last of three records. Number 3 runs off the end and a null
  // node has nothing to walk, and both give 0.
  EXPECT_EQ(CallCdecl(sub_0008C300, {root_, 2}), records[2]);
  EXPECT_EQ(CallCdecl(sub_0008C300, {root_, 3}), 0u);
  EXPECT_EQ(CallCdecl(sub_0008C300, {0, 0}), 0u);
  // This repeat bit steps a value up by one: the item number goes from 0 to 1, and the pick
  // follows to the second record.
  Pads(0x80000, 0, 0);
  Send(1);
  EXPECT_EQ(Field(state::kItemNumber), 1);
  EXPECT_EQ(guest::Read32(b_ + state::kItem), records[1]);
}

TEST_F(ItemPage, TheSizeLineRoundsTheKilobytesUp) {
  const auto records = Items(root_, 1);
  const uint32_t t = Alloc(32);
  guest::Write32(records[0] + 88, t);
  Send(1);
  Send(511);
  // 2047 bytes is one short of 2 KB. Rounding up prints 2, where a truncating division would print
  // 1.
  EXPECT_THAT(Lines(), testing::Contains("SIZE 2 2047"));
}

// Every one of the fifteen kinds' entries counts in the ranking: a block
// that only kind 12 names still takes its place among the blocks.
TEST_F(ItemPage, KindNamesAreRankedOverAllFifteenEntries) {
  // This replaces the fixture's ascending table. Sorted by address, the distinct blocks rank
  // 0x8C700 as 0, 0x8C710 as 1 and 0x8C720 as 2. Kind 1 names 0x8C720, so it is "NAME 2", but it
  // would slip to "NAME 1" if entry 12 were not counted.
  WriteTable(0x8C804, {0x8C700, 0x8C720, 0x8C730, 0x8C740, 0x8C750, 0x8C760, 0x8C770, 0x8C780,
                       0x8C790, 0x8C7A0, 0x8C7B0, 0x8C7B0, 0x8C710, 0x8C7B0, 0x8C7B0});
  // Eleven texts serve ranks 0 to 10. The shared block 0x8C7B0 ranks 11 and has no text, so kinds
  // 10 and 14 fall back to the number format.
  const uint32_t texts[] = {0x144A48, 0x144A38, 0x144A28, 0x144A18, 0x144A08, 0x1449F8,
                            0x1449E8, 0x1449D8, 0x1449C8, 0x1449B8, 0x1449A8};
  for (int i = 0; i < 11; ++i) WriteString(texts[i], "NAME " + std::to_string(i));
  WriteString(0x1449A4, "KIND %d");
  struct Case {
    uint32_t kind;
    const char* name;
  };
  const auto records = Items(root_, 1);
  const uint32_t t = Alloc(32);
  guest::Write32(records[0] + 88, t);
  Send(1);
  for (const Case c : {Case{0, "NAME 0"}, Case{1, "NAME 2"}, Case{4, "NAME 5"}, Case{12, "NAME 1"},
                       Case{10, "KIND 10"}, Case{14, "KIND 14"}}) {
    ClearLines();
    // The kind is word +8 of the block that the record's word +88 points to. The pick made by
    // message 1 stays valid, so changing this word is enough for the next dump.
    guest::Write32(t + 8, c.kind);
    Send(511);
    EXPECT_THAT(Lines(), testing::Contains(c.name)) << "kind " << c.kind;
  }
}

TEST_F(ItemPage, ARecordGoneSinceThePickIsNotDumped) {
  Items(root_, 1);
  Send(1);
  // Without a pick here, the zero expected at the end would prove nothing.
  ASSERT_NE(guest::Read32(b_ + state::kItem), 0u);
  // The model's records go away; the low pad bits keep message 1 from
  // refreshing the pick.
  guest::Write32(root_ + game::scene::kAttached, 0);
  Pads(0, 1, 0);
  Send(1);
  Send(511);
  EXPECT_THAT(Lines(), testing::IsEmpty());
  EXPECT_EQ(guest::Read32(b_ + state::kItem), 0u);
}

class ResourcePage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    WriteString(0x1485E8, "ENTRY %d OF %d");
    WriteString(0x1485D4, "SUB %d OF %d");
  }
  uint32_t Send(uint32_t message) { return PageTest::Send(sub_0008C840, message); }
  // Data with entries of the given sub-entry counts.
  uint32_t Data(std::vector<uint16_t> subs) {
    // The data starts with a halfword entry count, and entry pointers follow from +4. Each entry
    // begins with its own halfword sub-entry count.
    const uint32_t d = Alloc(4 + 4 * static_cast<uint32_t>(subs.size()));
    guest::Write16(d, static_cast<uint16_t>(subs.size()));
    for (size_t i = 0; i < subs.size(); ++i) {
      const uint32_t e = Alloc(8);
      guest::Write16(e, subs[i]);
      guest::Write32(d + 4 + 4 * static_cast<uint32_t>(i), e);
    }
    return d;
  }
};

TEST_F(ResourcePage, AResourceNumberOutOfRangeResetsTheSubNumbers) {
  AddResource(Data({1}));
  AddResource(Data({1}));
  // Two resources make 0 and 1 the valid numbers, so 2 is the first one out of range.
  SetField(state::kResource, 2);
  SetField(state::kEntry, 3);
  SetField(state::kSubEntry, 4);
  SetField(state::kFourth, 5);
  Send(256);
  for (const uint32_t f : {state::kResource, state::kEntry, state::kSubEntry, state::kFourth}) {
    EXPECT_EQ(Field(f), 0) << f;
  }
  EXPECT_EQ(guest::Read32(b_ + state::kResourceData), Resources()[0]);
}

TEST_F(ResourcePage, EntryNumbersStayWithinTheCurrentData) {
  // Entry 2 and sub-entry 4 would both be valid in this first resource, so the zeros printed below
  // come from checking against the second one.
  AddResource(Data({5, 5, 5}));
  AddResource(Data({2}));
  SetField(state::kResource, 1);  // the second resource has one entry
  SetField(state::kEntry, 2);
  SetField(state::kSubEntry, 4);
  Send(258);
  Send(259);
  EXPECT_THAT(Lines(), testing::ElementsAre("ENTRY 0 OF 1", "SUB 0 OF 2"));
}

TEST_F(ResourcePage, NoDataIsNeverRead) {
  AddResource(0);
  Pads(0x80000, 0, 0);
  // The step-up bit is held, yet with null data neither the entry nor the sub-entry number may
  // move.
  Send(2);
  Send(3);
  Send(261);
  EXPECT_EQ(Field(state::kEntry), 0);
  EXPECT_EQ(Field(state::kSubEntry), 0);
  EXPECT_THAT(Trace(), testing::IsEmpty());
  // A second resource with real data shows that message 261 does reach the value dump, so the
  // empty trace above is due to the null data.
  AddResource(Data({3}));
  SetField(state::kResource, 1);
  Send(261);
  EXPECT_THAT(Trace(), testing::ElementsAre("values(" + Hex(Resources()[1]) + ",0,0,0)"));
}

TEST_F(ResourcePage, WithoutResourcesNothingHappens) {
  SetField(state::kEntry, 3);
  EXPECT_EQ(Send(256), 0u);
  // An empty resource list leaves the numbers as they were, unlike an out-of-range resource
  // number, which resets them.
  EXPECT_EQ(Field(state::kEntry), 3);
  EXPECT_THAT(Lines(), testing::IsEmpty());
}

}  // namespace
}  // namespace mode_nine_test
