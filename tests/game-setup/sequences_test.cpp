// The stage sequence builders, the shuffle and the group codes.
#include <numeric>

#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
using setup_screens_test::ScreenTest;

namespace {

constexpr uint32_t kRecord = 0x9C1984;  // port 0's record
constexpr int32_t kUntouched = 0x777;

// Expected results of one builder, so that the same tests can run over the whole table. Ordinary
// entries draw on the arrays first and second; before_last and last each hold a first code
// followed by a second code.
struct Builder {
  const char* name;
  X86Function fn;
  int32_t length;
  uint32_t first, second;
  uint32_t period;  // first codes repeat with it (0: none)
  int16_t before_last[2], last[2];
  // In a two-entry list entry 0 is both the first and the one before last, so its flags combine:
  // for 5CFA0, 1 and 2 give 3.
  uint32_t short_flags[2];  // flags of the two entries of a two-entry list
  uint32_t full_before_last, full_last;
  int levels;  // 0 none, 1 the option row, 2 the fixed row
  bool spare;
  // When false, the last two entries take array codes like the others and the pairs above are not
  // used.
  bool closing;
};

// Other tests pick rows by index: 1 is the sixteen-entry list and 4 the six-entry one, so the
// order matters.
const Builder kBuilders[] = {
    {"5CFA0",
     sub_0005CFA0,
     8,
     codes::kFirstA,
     codes::kSecondA,
     0,
     {8, 7},
     {9, 4},
     {3, 6},
     2,
     6,
     1,
     true,
     true},
    {"5D0A0",
     sub_0005D0A0,
     16,
     codes::kFirstB,
     codes::kSecondB,
     7,
     {9, 4},
     {10, 15},
     {1, 2},
     0,
     2,
     0,
     false,
     true},
    {"5D170",
     sub_0005D170,
     10,
     codes::kFirstB,
     codes::kSecondB,
     0,
     {9, 4},
     {10, 15},
     {3, 6},
     2,
     6,
     2,
     false,
     true},
    {"5D310",
     sub_0005D310,
     9,
     codes::kFirstA,
     codes::kSecondB,
     0,
     {8, 7},
     {10, 4},
     {1, 6},
     0,
     6,
     1,
     false,
     true},
    {"5D3F0",
     sub_0005D3F0,
     6,
     codes::kFirstA,
     codes::kSecondA,
     0,
     {0, 0},
     {0, 0},
     {1, 6},
     0,
     6,
     1,
     true,
     false},
};

// The arrays start at 100, 200, 300, 400 and 500, so a code tells which array it came from.
// kSecondB needs 16 - 2 = 14 codes for the long list, and kSecondA needs 12 because the spare code
// is element 11.
class SequencesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::vector<int16_t> v(16);
    std::iota(v.begin(), v.end(), 100);
    Halves(codes::kFirstA, std::vector<int16_t>(v.begin(), v.begin() + 7));
    std::iota(v.begin(), v.end(), 200);
    Halves(codes::kFirstB, std::vector<int16_t>(v.begin(), v.begin() + 8));
    std::iota(v.begin(), v.end(), 300);
    Halves(codes::kSecondA, std::vector<int16_t>(v.begin(), v.begin() + 12));
    std::iota(v.begin(), v.end(), 400);
    Halves(codes::kSecondB, std::vector<int16_t>(v.begin(), v.begin() + 14));
    std::iota(v.begin(), v.end(), 500);
    Halves(codes::kGroup, v);
    // Level rows: row 0 all 9, row 1 = 1..16; the fixed row 21..36.
    for (uint32_t i = 0; i < 16; ++i) {
      SetHalf(codes::kLevelRows + 2 * i, 9);
      SetHalf(codes::kLevelRows + codes::kLevelRowBytes + 2 * i, static_cast<int32_t>(i + 1));
      SetHalf(codes::kLevelRow + 2 * i, static_cast<int32_t>(i + 21));
    }
    // Option 1 selects the row 1..16. Reading row 0 instead would give entry 0 level 144 rather
    // than 16.
    SetHalf(codes::kLevelOption, 1);
    // The marker is larger than the codes and levels set up here, so a field that a builder wrote
    // can be told from one it left alone.
    SetWord(kRecord + kSpareCode, kUntouched);
    for (int i = 0; i < 16; ++i) SetHalf(SequenceEntry(kRecord, i) + entry::kLevel, kUntouched);
    SetWord(kGroupSize, 4);
  }
  // The record is passed in edi; none of the checks depends on the stack word.
  void Run(const Builder& b) { CallCdecl(b.fn, {0xDEAD}, {.edi = kRecord}); }
  static int16_t First(int i) { return Half(SequenceEntry(kRecord, i) + entry::kFirstCode); }
  static int16_t Second(int i) { return Half(SequenceEntry(kRecord, i) + entry::kSecondCode); }
  static int16_t Level(int i) { return Half(SequenceEntry(kRecord, i) + entry::kLevel); }
  static uint32_t EntryFlags(int i) { return guest::Read32(SequenceEntry(kRecord, i)); }
};

TEST_F(SequencesTest, AnEmptiedLengthMakesTwoEntryListsWithTheClosingPairs) {
  for (const Builder& b : kBuilders) {
    SCOPED_TRACE(b.name);
    guest::Fill(kRecord + port::kSelectionList, 0, 16 * 12);
    SetWord(kSelectionModulus, 0);
    Run(b);
    EXPECT_EQ(Word(kSelectionModulus), 2);
    EXPECT_EQ(EntryFlags(0), b.short_flags[0]);
    EXPECT_EQ(EntryFlags(1), b.short_flags[1]);
    if (b.closing) {
      EXPECT_EQ(First(0), b.before_last[0]);
      EXPECT_EQ(Second(0), b.before_last[1]);
      EXPECT_EQ(First(1), b.last[0]);
      EXPECT_EQ(Second(1), b.last[1]);
    } else {
      EXPECT_EQ(First(1), Half(b.first + 2));
      EXPECT_EQ(Second(1), Half(b.second + 2));
    }
  }
}

TEST_F(SequencesTest, FullListsTakeShuffledCodesLevelsAndClosingMarks) {
  for (const Builder& b : kBuilders) {
    SCOPED_TRACE(b.name);
    guest::Fill(kRecord + port::kSelectionList, 0, 16 * 12);
    // The fill has just zeroed the levels, and an earlier builder may have written the spare word,
    // so both markers are set again before the next run.
    for (int i = 0; i < 16; ++i) SetHalf(SequenceEntry(kRecord, i) + entry::kLevel, kUntouched);
    SetWord(kRecord + kSpareCode, kUntouched);
    SetWord(kSelectionModulus, 9);
    Run(b);
    const int32_t n = b.length;
    ASSERT_EQ(Word(kSelectionModulus), n);
    const int ordinary = b.closing ? n - 2 : n;
    for (int i = 0; i < ordinary; ++i) {
      // The long list has 14 ordinary entries but seven first codes, so entry 13 takes element 6
      // again, while its second code is element 13.
      const uint32_t k = b.period != 0 ? static_cast<uint32_t>(i) % b.period : i;
      // The arrays are read after the run, since the shuffle permutes them in place.
      EXPECT_EQ(First(i), Half(b.first + 2 * k)) << i;
      EXPECT_EQ(Second(i), Half(b.second + 2 * static_cast<uint32_t>(i))) << i;
    }
    if (b.closing) {
      EXPECT_EQ(First(n - 2), b.before_last[0]);
      EXPECT_EQ(Second(n - 2), b.before_last[1]);
      EXPECT_EQ(First(n - 1), b.last[0]);
      EXPECT_EQ(Second(n - 1), b.last[1]);
    }
    for (int i = 0; i < n; ++i) {
      // A level is the row value times 16, for closing entries too: entry 2 gets 48 from the
      // option row and 368 from the fixed one.
      const int16_t want = b.levels == 0   ? kUntouched
                           : b.levels == 1 ? static_cast<int16_t>(16 * (i + 1))
                                           : static_cast<int16_t>(16 * (i + 21));
      EXPECT_EQ(Level(i), want) << i;
      uint32_t flags = i == 0 ? entry::kFirst : 0;
      if (i == n - 2) flags |= b.full_before_last;
      if (i == n - 1) flags |= b.full_last;
      EXPECT_EQ(EntryFlags(i), flags) << i;
    }
    EXPECT_EQ(Word(kRecord + kSpareCode), b.spare ? Half(codes::kSecondA + 22) : kUntouched);
  }
}

TEST_F(SequencesTest, TheLongListRepeatsItsFirstCodesEverySevenAndNeverFinishes) {
  SetWord(kSelectionModulus, 9);
  Run(kBuilders[1]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(First(i), First(i + 7)) << i;
  // Even the last entry lacks the final mark: it carries 2 where the other builders write 6.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(EntryFlags(i) & entry::kFinal, 0u) << i;
}

TEST_F(SequencesTest, TheShuffleFollowsTheSeedAndASecondBuildStartsFromTheFirstOrder) {
  Seed(1);
  Halves(0x14D000, {10, 11, 12, 13, 14, 15, 16});
  CallCdecl(sub_0005C720, {0x14D000, 7});
  EXPECT_EQ(ReadHalves(0x14D000, 7), (std::vector<int16_t>{10, 13, 16, 12, 15, 11, 14}));

  // The same draws again permute the permuted array.
  Seed(1);
  // Equal draws make equal moves: position 1 takes old element 3, position 2 old element 6.
  // Applied to 10, 13, 16, 12, 15, 11, 14 that gives 10, 12, 14 and so on, not the first result.
  CallCdecl(sub_0005C720, {0x14D000, 7});
  EXPECT_EQ(ReadHalves(0x14D000, 7), (std::vector<int16_t>{10, 12, 14, 16, 11, 13, 15}));

  // Fewer than two elements draw nothing.
  Seed(5);
  CallCdecl(sub_0005C720, {0x14D000, 1});
  EXPECT_EQ(guest::Read32(setup_screens_test::kSeed), 5u);
}

TEST_F(SequencesTest, TheSpareAndGroupCodesComeFromTheSecondArray) {
  SetWord(kSelectionModulus, 9);
  Run(kBuilders[4]);
  // The group words are 4 bytes wide and their source 2, hence the two strides. With a group size
  // of 4 the fifth word stays 0.
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(Word(kGroupCodes + 4 * k), Half(codes::kSecondA + 2 * k));
  EXPECT_EQ(Word(kGroupCodes + 16), 0);
}

TEST_F(SequencesTest, AFinalEntryGetsFixedGroupCodesAndOthersAShuffledGroup) {
  // Selection 3 makes this entry's flags decide. For a final entry, size 3 yields 16, 4, 15, which
  // is the tail of the five codes 6, 12, 16, 4, 15.
  const uint32_t e = SequenceEntry(kRecord, 3);
  SetHalf(kRecord + port::kSelection, 3);
  guest::Write32(e, entry::kFinal);
  SetWord(kGroupSize, 3);
  CallCdecl(sub_0005D260, {}, {.ecx = kRecord});
  EXPECT_EQ(Word(kGroupCodes), 16);
  EXPECT_EQ(Word(kGroupCodes + 4), 4);
  EXPECT_EQ(Word(kGroupCodes + 8), 15);
  EXPECT_EQ(Word(kGroupCodes + 12), 0);

  SetWord(kGroupSize, 5);
  CallCdecl(sub_0005D260, {}, {.ecx = kRecord});
  for (uint32_t k = 0; k < 5; ++k)
    EXPECT_EQ(Word(kGroupCodes + 4 * k), (std::vector<int32_t>{6, 12, 16, 4, 15}[k]));
  EXPECT_EQ(ReadHalves(codes::kGroup, 2), (std::vector<int16_t>{500, 501}));  // not shuffled

  guest::Write32(e, entry::kClosing);
  SetWord(kGroupSize, 2);
  CallCdecl(sub_0005D260, {}, {.ecx = kRecord});
  // Without the final mark the codes come from the front of the group array, read here in the
  // order the call left it.
  EXPECT_EQ(Word(kGroupCodes), Half(codes::kGroup));
  EXPECT_EQ(Word(kGroupCodes + 4), Half(codes::kGroup + 2));
}

}  // namespace
