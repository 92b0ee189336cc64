// The ranking tables of the save image and the entries of the finishing port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/dispatch.h"
#include "tests/game-match-setup/setup_fixture.h"

GUEST_DECLARE(00040590);
GUEST_DECLARE(00040630);
GUEST_DECLARE(0005A6E0);
GUEST_DECLARE(0005A940);
GUEST_DECLARE(0005A950);

using namespace match_setup;
using namespace setup_test;

namespace {

constexpr uint32_t kTables[] = {kRankingKind0, kRankingKind1, kRankingKind2, kRankingKind3};

// The insertion's move loop, reached by its guest address.
void MoveLoop(X86Context& ctx, uint8_t* base) {
  x86_icall(ctx, base, 0x5A8C9);
}

// The tables are filled by the guest's own default routine from source rows that SetUp writes, so
// tests can work out each place by hand. Row k has count and score 100 - 10k, and time 1000 + 100k
// in set 0 or 5000 + 100k in set 1.
class RankingsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    RunReal({sub_0005A730, sub_0005A860});
    Reset();
    // Each routine's bodies in kind order, at addresses inside its code.
    Table(0x5A844, {0x5A760, 0x5A780, 0x5A7A0, 0x5A7C0});
    Table(0x5A930, {0x5A8A0, 0x5A8A8, 0x5A8B0, 0x5A8B8});
    Table(0x5A9AC, {0x5A960, 0x5A968, 0x5A970, 0x5A978});
    // Counts fall and times rise, so row 0 is the best under either order. The identities have a
    // nonzero upper half, which shows that an entry keeps only the low 16 bits.
    for (uint32_t k = 0; k < 10; ++k) {
      guest::Write32(0x143FAC + 4 * k, 100 - 10 * k);      // counts and scores
      guest::Write32(0x143FD4 + 4 * k, 0x10000 + k);       // identities, set 0
      guest::Write32(0x143FFC + 4 * k, 0x20000 + 10 + k);  // identities, set 1
      guest::Write32(0x144024 + 4 * k, 1000 + 100 * k);    // times, set 0
      guest::Write32(0x14404C + 4 * k, 5000 + 100 * k);    // times, set 1
    }
    // This name is used for an entry made without initials. It differs from the KOV of the default
    // rows, so a test can tell the two apart.
    WriteString(neighbour::kDefaultName, "DEF");
    CallCdecl(sub_0005A6E0);
    SetWord(kMode, 2);
    guest::Write8(kOptionsB + options_b::kInitials, 0);
  }
  static uint32_t Entry(uint32_t kind, uint32_t index) {
    return kTables[kind] + kRankingEntrySize * index;
  }
  static std::string Name(uint32_t kind, uint32_t index) {
    char name[4];
    guest::ReadBytes(Entry(kind, index), name, 4);
    // The length is bounded because a name may fill all four bytes with no zero at the end.
    return std::string(name, strnlen(name, 4));
  }
  // A copy of the whole table, for comparing before and after a call. Declaring this overload
  // hides the base class's Table, which SetUp needs, hence the using declaration that follows.
  static std::vector<uint8_t> Table(uint32_t kind) {
    std::vector<uint8_t> out(kRankingTableSize);
    guest::ReadBytes(kTables[kind], out.data(), kRankingTableSize);
    return out;
  }
  using SetupTest::Table;
  static void Result(uint32_t p, uint32_t time, int32_t count, int32_t score) {
    SetWord(PortRecord(p) + port::kRankedTime, static_cast<int32_t>(time));
    SetWord(PortRecord(p) + port::kRankedCount, count);
    SetWord(PortRecord(p) + port::kRankedScore, score);
  }
  int32_t Find(uint32_t p, uint32_t kind) {
    return static_cast<int32_t>(CallCdecl(sub_0005A730, {PortRecord(p), kind}));
  }
};

TEST_F(RankingsTest, DefaultsFillTenEntriesOfEveryTableFromTheirSet) {
  EXPECT_EQ(Word(kRankingFirst), 0);
  EXPECT_EQ(Word(kRankingNumber), 10);
  for (uint32_t kind = 0; kind < 4; ++kind) {
    // Only kind 1 draws on set 1; the other three kinds share set 0.
    const uint32_t set = kind == 1 ? 1 : 0;
    for (uint32_t k = 0; k < 10; ++k) {
      const uint32_t e = Entry(kind, k);
      EXPECT_EQ(Name(kind, k), "KOV");
      EXPECT_EQ(guest::Read32(e + ranking::kKept) | guest::Read32(e + ranking::kWord36), 0u);
      EXPECT_EQ(guest::Read32(e + ranking::kTime), (set ? 5000u : 1000u) + 100 * k);
      EXPECT_EQ(Word(e + ranking::kCount), int32_t(100 - 10 * k));
      EXPECT_EQ(Word(e + ranking::kScore), int32_t(100 - 10 * k));
      EXPECT_EQ(Half(e + ranking::kIdentity), int16_t((set ? 10 : 0) + k)) << kind << " " << k;
      EXPECT_EQ(Half(e + ranking::kMode), 0);
    }
  }
}

TEST_F(RankingsTest, FindRanksAnEqualResultAboveAndOrdersEachKindItsWay) {
  // Equal results take the place of the entry they match: 1000 or 100 gives 0, and 1900 or 10
  // gives 9. The row with 0xFFFFFFFF and -5 pins the comparisons: read as signed, that time would
  // be -1 and rank first, and read as unsigned, -5 would be huge and rank first too.
  const struct {
    uint32_t time;
    int32_t value;
    int32_t kind0, kind1, kind2, kind3;
  } cases[] = {
      {1000, 100, 0, 0, 0, 0},   {1001, 99, 1, 1, 1, 1},           {1900, 10, 9, 9, 9, 9},
      {1901, 9, -1, -1, -1, -1}, {0xFFFFFFFF, -5, -1, -1, -1, -1}, {0, 101, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Result(0, c.time, c.value, c.value);
    EXPECT_EQ(Find(0, 0), c.kind0) << c.time;
    EXPECT_EQ(Find(0, 1), c.kind1) << c.value;
    EXPECT_EQ(Find(0, 2), c.kind2) << c.value;
    EXPECT_EQ(Find(0, 3), c.kind3) << c.time;
  }
  // This result beats every entry, so each -1 below comes from the unknown kind or the option
  // switch and not from a poor result.
  Result(0, 0, 1000, 1000);
  EXPECT_EQ(Find(0, 4), -1);
  SetWord(kOptionSwitch, 1);
  for (uint32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(Find(0, kind), -1);
  SetWord(kOptionSwitch, 0);
  // The search now covers places 3 and 4 only. The result would be first in the table, but the
  // best place it can get is 3.
  SetWord(kRankingFirst, 3);
  SetWord(kRankingNumber, 2);
  EXPECT_EQ(Find(0, 1), 3) << "the range words bound the search";
  SetWord(kRankingNumber, 0);
  EXPECT_EQ(Find(0, 1), -1);
}

TEST_F(RankingsTest, InsertMovesEntriesDownAndKeepsThePlacesWord) {
  for (uint32_t k = 0; k < 10; ++k) guest::Write32(Entry(1, k) + ranking::kKept, 0x700 + k);
  Result(0, 77, 55, 66);
  SetHalf(PortRecord(0) + port::kIdentity, 9);
  SetWord(PortRecord(0) + port::kWord36, -4);
  // The mode is wider than the entry's 16-bit field: 0x10006 is stored as 6.
  SetWord(kMode, 0x10006);
  WriteString(Scratch(), "ABC");
  const std::vector<uint8_t> before = Table(1);

  CallCdecl(sub_0005A860, {9, PortRecord(0), Scratch(), 1});
  std::vector<uint8_t> after = Table(1);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 9 * 28, after.begin()));
  const uint32_t e = Entry(1, 9);
  EXPECT_EQ(Name(1, 9), "ABC");
  EXPECT_EQ(guest::Read32(e + ranking::kKept), 0x709u);
  EXPECT_EQ(Word(e + ranking::kWord36), -4);
  EXPECT_EQ(guest::Read32(e + ranking::kTime), 77u);
  EXPECT_EQ(Word(e + ranking::kCount), 55);
  EXPECT_EQ(Word(e + ranking::kScore), 66);
  EXPECT_EQ(Half(e + ranking::kIdentity), 9);
  EXPECT_EQ(Half(e + ranking::kMode), 6);

  // A move copies all 28 bytes, kKept included, while the new entry leaves the kKept of its place
  // alone. Places 0 and 1 therefore both hold 0x700 afterwards.
  CallCdecl(sub_0005A860, {0, PortRecord(0), Scratch(), 1});
  after = Table(1);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 9 * 28, after.begin() + 28))
      << "entries 0..8 moved to 1..9, the old 9 lost";
  EXPECT_EQ(guest::Read32(Entry(1, 0) + ranking::kKept), 0x700u);
  EXPECT_EQ(Name(1, 0), "ABC");

  // Places -1 and 10 lie just outside the table and kind 4 has no table, so all three calls must
  // leave kind 1 untouched.
  const std::vector<uint8_t> held = Table(1);
  for (uint32_t place : {-1u, 10u}) CallCdecl(sub_0005A860, {place, PortRecord(0), Scratch(), 1});
  CallCdecl(sub_0005A860, {2, PortRecord(0), Scratch(), 4});
  EXPECT_EQ(Table(1), held);
}

TEST_F(RankingsTest, TheMoveLoopEntryFinishesAnInsertion) {
  const std::vector<uint8_t> before = Table(0);
  WriteString(Scratch(), "XYZ");
  Result(1, 5, 0, 0);
  // Place 6: entry 8 moves first, three moves in all.
  CallCdecl(MoveLoop, {6, PortRecord(1), Scratch(), 0}, {.eax = 8, .ecx = 3, .edx = kRankingKind0});
  // Entries 8, 7 and 6 go to 9, 8 and 7. The loop has to run from the bottom up, or an entry would
  // be overwritten before it was moved; after it, the new entry is written as in a full insertion.
  const std::vector<uint8_t> after = Table(0);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 6 * 28, after.begin()));
  EXPECT_TRUE(std::equal(before.begin() + 6 * 28, before.begin() + 9 * 28, after.begin() + 7 * 28));
  EXPECT_EQ(Name(0, 6), "XYZ");
  EXPECT_EQ(guest::Read32(Entry(0, 6) + ranking::kTime), 5u);
}

TEST_F(RankingsTest, EntryAddressesAndTheEmptyCallback) {
  for (uint32_t kind = 0; kind < 4; ++kind)
    EXPECT_EQ(CallCdecl(sub_0005A950, {12, kind}), kTables[kind] + 12 * 28);
  // The place isn't checked against the ten entries, as 12 above shows, but a kind without a table
  // gives 0.
  EXPECT_EQ(CallCdecl(sub_0005A950, {0, 4}), 0u);
  EXPECT_EQ(CallCdecl(sub_0005A940, {1, 2, 3}, {.eax = 7}), 0u);
}

TEST_F(RankingsTest, AnUnknownKindEntryIsFollowedAsCode) {
  // Replaces the body address of kind 1, so the search for that kind must jump to the address now
  // in the guest table and leave one trace line there.
  Table(0x5A844, {0x5A760, kStranger, 0x5A7A0, 0x5A7C0});
  Find(0, 1);
  EXPECT_EQ(Matching("stranger").size(), 1u);
}

TEST_F(RankingsTest, TheWinnerStartsTheNameEntryOrEntersKindOneAtOnce) {
  SetState(0, kOut);
  // Port 1 is the one in play, so its result is ranked although the call names no port. The
  // argument is the kind: a place in kind 0 starts the name entry and is returned, and nothing is
  // inserted yet.
  SetState(1, kPlaying);
  Result(1, 1500, 75, 0);  // kind 0 place 5; kind 1 place 3
  EXPECT_EQ(CallCdecl(sub_00040590, {0}), 5u);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"name entry 9C1AF4 0"}));
  EXPECT_EQ(Name(1, 3), "KOV") << "not entered in kind 1";

  g_trace.clear();
  // A time of 9999 misses kind 0, so the result goes straight into kind 1 by its count, yet the
  // call still returns -1.
  Result(1, 9999, 75, 0);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040590, {0})), -1);
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(Name(1, 3), "DEF") << "no initials yet: the default name";
  guest::WriteBytes(kOptionsB, "GHI", 3);
  CallCdecl(sub_00040590, {0});
  // The count of 75 equals that of the entry just made, and an equal result ranks above, so GHI
  // takes place 3 and DEF moves to 4.
  EXPECT_EQ(Name(1, 3), "GHI");
  EXPECT_EQ(Name(1, 4), "DEF");

  const std::vector<uint8_t> held = Table(1);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040590, {1})), 3);
  g_trace.clear();
  Result(1, 9999, 0, 0);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040590, {1})), -1) << "only kind 0 falls back";
  EXPECT_EQ(Table(1), held);

  SetState(1, kOut);
  // The best possible result, so the -1 can't come from its rank.
  Result(1, 0, 1000, 1000);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040590, {0})), -1) << "no port in play";
  EXPECT_TRUE(g_trace.empty());
  SetState(1, kPlaying);
  SetWord(kOptionSwitch, 1);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040590, {0})), -1);
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(Table(1), held);
}

TEST_F(RankingsTest, EnteredInitialsFillTheTablesOfTheMode) {
  WriteString(Scratch(), "JKL");
  Result(0, 1000, 100, 100);
  EXPECT_EQ(CallCdecl(sub_00040630, {PortRecord(0), Scratch()}), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(kOptionsB)), 3), "JKL");
  EXPECT_EQ(Name(0, 0), "JKL");
  EXPECT_EQ(Name(1, 0), "JKL");
  EXPECT_EQ(Name(2, 0), "KOV");
  EXPECT_EQ(Name(3, 0), "KOV");

  const struct {
    int32_t mode;
    uint32_t kind;
  } modes[] = {{5, 2}, {6, 3}};
  // Time, count and score equal the top entry, so an insertion lands in place 0. Renaming that
  // entry at the end of each pass keeps MNO from being found in the wrong kind on the next one.
  for (const auto& m : modes) {
    SetWord(kMode, m.mode);
    WriteString(Scratch(), "MNO");
    CallCdecl(sub_00040630, {PortRecord(0), Scratch()});
    for (uint32_t kind = 0; kind < 4; ++kind)
      EXPECT_EQ(Name(kind, 0) == "MNO", kind == m.kind) << m.mode << " " << kind;
    WriteString(Scratch(), "JKL");
    guest::WriteBytes(Entry(m.kind, 0), "JKL", 4);
  }
  SetWord(kMode, 7);
  const std::vector<uint8_t> held = Table(0);
  WriteString(Scratch(), "PQR");
  CallCdecl(sub_00040630, {PortRecord(0), Scratch()});
  EXPECT_EQ(Table(0), held);
  EXPECT_EQ(guest::Read8(kOptionsB), 'P') << "the initials are kept whatever the mode";
}

}  // namespace
