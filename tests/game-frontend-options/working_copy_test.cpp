/*
 * Tests the working copy that the option pages edit in place of the saved options. Load decodes
 * one numbered part of the saved block into working words, Store encodes it back, and Reset writes
 * the defaults; parts 1 to 9 are valid. The tests plant saved values, run these calls in turn and
 * compare whole word ranges, so a stray write beside the intended words shows up too. The
 * encodings don't all survive a round trip, and several tests pin down exactly what is lost. The
 * rest cover the comparison that looks for changed words and the bounds on saved values.
 */
#include <vector>

#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(0007DBF0);
GUEST_DECLARE(0007DCA0);
GUEST_DECLARE(0007E020);
GUEST_DECLARE(0007EE40);
GUEST_DECLARE(0007EFF0);
GUEST_DECLARE(0007F1D0);
GUEST_DECLARE(0007F247);

namespace options_test {
namespace {

constexpr uint32_t kB = match_setup::kOptionsB;
constexpr uint32_t kPortConfig = match_setup::save::kButtonRecords;

class WorkingCopyTest : public OptionsTest {
 protected:
  uint32_t Load(uint32_t part) { return CallCdecl(sub_0007DCA0, {}, {.eax = part}); }
  uint32_t Store(uint32_t part) { return CallCdecl(sub_0007E020, {}, {.eax = part}); }
  // The port matters only for part 2, where a reset applies to a single port's buttons.
  uint32_t Reset(uint32_t part, uint32_t port = 0) {
    return CallCdecl(sub_0007EE40, {}, {.eax = part, .ecx = port});
  }
  uint16_t Convert(uint32_t in, uint32_t to_value) {
    return static_cast<uint16_t>(CallCdecl(sub_0007DBF0, {}, {.eax = in, .ecx = to_value}));
  }
  static std::vector<uint16_t> Words(uint32_t from, uint32_t to) {
    std::vector<uint16_t> w;
    for (uint32_t a = from; a < to; a += 2) w.push_back(guest::Read16(a));
    return w;
  }
  // Fills a range with varied words, so an unwanted write or clear would show when compared with
  // an earlier copy.
  static void Pattern(uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; a += 2) guest::Write16(a, static_cast<uint16_t>(a * 7));
  }
};

TEST_F(WorkingCopyTest, ButtonValuesAndIndexesConvertBothWays) {
  struct Case {
    uint32_t in, to_value;
    uint16_t out;
  };
  // Only seven codes have an index. 640 is 128 + 512, yet neither of those alone is known, so both
  // become 7. Going back, 7 and anything above it become 0.
  const Case cases[] = {{16, 0, 0},   {32, 0, 1},   {64, 0, 2},   {640, 0, 3},
                        {2048, 0, 4}, {4096, 0, 5}, {8192, 0, 6}, {128, 0, 7},
                        {512, 0, 7},  {0, 0, 7},    {0, 1, 16},   {3, 1, 640},
                        {6, 1, 8192}, {7, 1, 0},    {8, 1, 0},    {0xFFFF, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Convert(c.in, c.to_value), c.out) << c.in << " direction " << c.to_value;
}

TEST_F(WorkingCopyTest, GeneralPartLoadsAndStoresItsEncodedWords) {
  guest::Write16(kB + 4, 2);
  // Little-endian, so this writes 1 at offset 48 and 3 at offset 50, two separate working words.
  guest::Write32(kB + 48, 0x00030001);
  guest::Write16(kB + 52, 4);
  guest::Write16(kB + 54, 3);
  guest::Write16(kB + 58, 9);
  guest::Write16(kB + 60, 128);
  EXPECT_EQ(Load(1), 0u);
  EXPECT_EQ(Words(work::kGeneral, work::kFlag128 + 2),
            (std::vector<uint16_t>{2, 1, 3, 1, 3, 9, 1}));
  // The saved words are overwritten first, so the values checked next can only come from Store.
  guest::Write16(kB + 52, 0);
  guest::Write16(kB + 60, 1);
  Store(1);
  EXPECT_EQ(guest::Read16(kB + 52), 5);  // 4 came back as "not 3"
  EXPECT_EQ(guest::Read16(kB + 60), 128);
  EXPECT_EQ(guest::Read32(kB + 48), 0x00030001u);
  SetWord16(work::kRoundsFlag, 0);
  // Only a flag of exactly 1 is stored as 128; a 2 is stored as 0.
  SetWord16(work::kFlag128, 2);
  Store(1);
  EXPECT_EQ(guest::Read16(kB + 52), 3);
  EXPECT_EQ(guest::Read16(kB + 60), 0);
}

TEST_F(WorkingCopyTest, ButtonPartPairsTheFirstTwoWordsAndLosesUnknownValues) {
  const uint16_t config[] = {64, 32, 128, 640, 2048, 4096, 8192, 0};
  for (uint32_t p = 0; p < 4; ++p)
    for (uint32_t s = 0; s < 8; ++s) guest::Write16(kPortConfig + 16 * p + 2 * s, config[s]);
  guest::Write16(kB + 72 + 2 * 3, 1);
  Load(2);
  // The first two words swap places: saved 64, 32 decode to 2, 1 and are kept as 1, 2. The ninth
  // word is the port's vibration setting, saved apart from the buttons.
  EXPECT_EQ(Words(work::Button(3, 0), work::Button(3, 9)),
            (std::vector<uint16_t>{1, 2, 7, 3, 4, 5, 6, 7, 1}));
  // The unknown code 128 was loaded as 7, so it comes back as 0, while the swapped pair returns to
  // its saved order.
  Store(2);
  EXPECT_EQ(Words(kPortConfig + 48, kPortConfig + 64),
            (std::vector<uint16_t>{64, 32, 0, 640, 2048, 4096, 8192, 0}));
  EXPECT_EQ(guest::Read16(kB + 72 + 6), 1);
}

TEST_F(WorkingCopyTest, ResettingButtonsTouchesOnlyThatPortsRecord) {
  Pattern(0x9A6538, 0x9A65C8);
  // Port 3 is the last record, so this copy covers all the working words before it, including the
  // other three ports.
  const auto before = Words(0x9A6538, work::Button(3, 0));
  EXPECT_EQ(Reset(2, 3), 0u);
  EXPECT_EQ(ctx().ecx, 0u);
  EXPECT_EQ(Words(0x9A6538, work::Button(3, 0)), before);
  EXPECT_EQ(Words(work::Button(3, 0), work::kButtonsEnd),
            (std::vector<uint16_t>{1, 2, 0, 3, 4, 5, 6, 7, 0}));
  Store(2);
  EXPECT_EQ(Words(kPortConfig + 48, kPortConfig + 64),
            (std::vector<uint16_t>{64, 32, 16, 640, 2048, 4096, 8192, 0}));
}

TEST_F(WorkingCopyTest, UnlockRowCountFollowsTheUnlockWord) {
  // 4 + [bits 3..5] - [no bit of 0..2] + [bits 6..7] + bit 8, then with
  // any of bits 9..13: 2 bit 9 + bit 10 + [bits 11..13].
  const std::pair<uint32_t, uint16_t> cases[] = {{0, 3},   {0x3FFF, 11}, {0x1, 4},   {0x9, 5},
                                                 {0x8, 4}, {0x100, 4},   {0x201, 6}, {0x800, 4}};
  for (const auto& [word, rows] : cases) {
    guest::Write32(kB + 40, word);
    Load(9);
    EXPECT_EQ(guest::Read16(work::kUnlockRows), rows) << std::hex << word;
  }
}

TEST_F(WorkingCopyTest, UnlockPartStoreRebuildsOnlyTheChoiceBits) {
  guest::Write32(kB + 84, 0xABCD0000u | 0x0492u);  // bits 1, 4, 7 and 10
  guest::Write32(match_setup::kOptionSwitch, 0x12345);
  Load(9);
  // A choice is the 1-based position of the set bit in its group, or 0 for none. Bit 4 is the
  // second of bits 3 to 5, so that choice is 2. The option switch keeps only its low word.
  EXPECT_EQ(Words(work::kOptionSwitch, work::kChoices + 14),
            (std::vector<uint16_t>{0x2345, 2, 2, 2, 0, 0, 1, 0}));
  const uint16_t choices[] = {3, 1, 2, 1, 0, 1, 2};
  for (uint32_t i = 0; i < 7; ++i) guest::Write16(work::kChoices + 2 * i, choices[i]);
  SetWord16(work::kOptionSwitch, -2);
  Store(9);
  // Choice 3 sets bit 2, choice 1 in the next group sets bit 3, and so on. The old choice bits are
  // dropped and the upper half stays as it was.
  EXPECT_EQ(guest::Read32(kB + 84), 0xABCD0000u | 0x4 | 0x8 | 0x80 | 0x100 | 0x400 | 0x1000);
  // The working word is signed, so -2 is extended to all 32 bits.
  EXPECT_EQ(guest::Read32(match_setup::kOptionSwitch), 0xFFFFFFFEu);
  Pattern(0x9A6538, 0x9A654E);
  const uint16_t rows = guest::Read16(work::kUnlockRows);
  Reset(9);
  // The row count depends on the unlock word rather than on a choice, so a reset must keep it.
  EXPECT_EQ(guest::Read16(work::kUnlockRows), rows);
  EXPECT_EQ(Words(work::kOptionSwitch, work::kChoices + 14), std::vector<uint16_t>(8, 0));
}

TEST_F(WorkingCopyTest, SoundPartLoadClearsTheBankCountButResetReleasesFirst) {
  guest::Write16(kB + 10, 40);
  guest::Write16(kB + 12, 60);
  SetWord16(work::kBankCount, 2);
  Load(3);
  EXPECT_EQ(Word16(work::kBankCount), 0);
  EXPECT_EQ(Recorded().bank_releases, 0);
  EXPECT_EQ(Word16(work::kVolumeA), 60);
  EXPECT_EQ(Word16(work::kVolumeB), 40);
  EXPECT_EQ(guest::Read32(kPreviousVolumeA), 60u);
  EXPECT_EQ(guest::Read32(kPreviousVolumeB), 40u);

  SetWord16(work::kBankCount, 2);
  SetWord16(work::kSoundBank, 5);
  Reset(3);
  // One release for each counted bank. Load above set the count to 0 without releasing any.
  EXPECT_EQ(Recorded().bank_releases, 2);
  EXPECT_EQ(Word16(work::kBankCount), 0);
  EXPECT_EQ(Word16(work::kSoundBank), 0);
  // Reset also applies the default volume of 100 at once, one call for each of the two volumes.
  EXPECT_EQ(Recorded().volume_a, std::vector<int32_t>{100});
  EXPECT_EQ(Recorded().volume_b, std::vector<int32_t>{100});
  Store(3);
  EXPECT_EQ(guest::Read32(kB + 10), 0x00640064u);
}

TEST_F(WorkingCopyTest, CompareSeesOnlyTheSavedWords) {
  EXPECT_EQ(CallCdecl(sub_0007EFF0), 0u);
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 0u);
  SetWord16(work::kGeneral58, 7);
  SetWord16(work::kSoundBank, 3);
  // The two words changed so far are outside the comparison, so no difference is reported yet.
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 0u);
  SetWord16(work::kSaveOnLeave, 1);
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 1u);
  SetWord16(work::kSaveOnLeave, 0);
  SetWord16(work::Button(1, 2), 6);
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 1u);
  // Entered past the changed word, the button loop sees nothing.
  EXPECT_EQ(CallCdecl(sub_0007F247, {}, {.eax = 18 + 6}), 0u);
  EXPECT_EQ(CallCdecl(sub_0007F247, {}, {.eax = 18}), 1u);
}

TEST_F(WorkingCopyTest, PartNumbersOutsideTheTablesDoNothing) {
  Pattern(0x9A6538, 0x9A666C);
  const auto before = Words(0x9A6538, 0x9A666C);
  // These sit just below and just above the valid range, and 0xFFFFFFFF would be -1 to a signed
  // check.
  for (uint32_t part : {0u, 10u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Load(part), 0u);
    EXPECT_EQ(Store(part), 0u);
    EXPECT_EQ(Reset(part), 0u);
  }
  EXPECT_EQ(Words(0x9A6538, 0x9A666C), before);
}

TEST_F(WorkingCopyTest, SavedValuesOutsideTheirBoundsLoadAsTheLowValue) {
  guest::Write16(kB + 4, 50);
  guest::Write16(kB + 72 + 2, 9);
  // As a signed word this is -1, so it tests the lower bound, while 50 and 9 test the upper one.
  guest::Write16(kB + 28, 0xFFFF);
  Load(1);
  Load(2);
  Load(5);
  EXPECT_EQ(Word16(work::kGeneral), 0);
  EXPECT_EQ(Word16(work::Button(1, 0) + work::kVibration), 0);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 0);
  const std::string log = harness::LogText();
  EXPECT_NE(log.find("options: saved value 50"), std::string::npos);
  // The value 9 is corrected as well, but only the first bad value is logged.
  EXPECT_EQ(log.find("saved value 9"), std::string::npos);  // one line per run
}

}  // namespace
}  // namespace options_test
