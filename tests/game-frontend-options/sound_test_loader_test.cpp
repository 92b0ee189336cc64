/*
 * Steps the sound-test loader at 000812B0 through its states and checks which containers it
 * opened, which banks it loaded and what it counted. State 0 releases the counted banks and moves
 * to 1, state 1 loads the picked bank and moves to 240, and state 240 records the pick as loaded
 * and returns to 0. The fakes supply the container handle, the load result and the bank count.
 */
#include "runtime/cpu/guest_function.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(000812B0);
GUEST_DECLARE(00081385);

namespace options_test {
namespace {

class SoundTestLoaderTest : public OptionsTest {
 protected:
  // Writes the state, runs one call with the record in esi and returns the state it left.
  uint32_t Step(uint32_t record, uint32_t state) {
    guest::Write32(record + page::kLoaderState, state);
    EXPECT_EQ(CallCdecl(sub_000812B0, {}, {.esi = record}), 0u);
    return At(record, page::kLoaderState);
  }
};

TEST_F(SoundTestLoaderTest, LoadsThenReleasesWhatItLoaded) {
  const uint32_t s = Screen(3);
  guest::Write32(s + page::kFlags, 3);
  SetWord16(work::kSoundBank, 1);
  EXPECT_EQ(Step(s, 1), 240u);
  SetWord16(work::kSoundBank, 21);  // bank 12 of slot 2 stands at 11's place
  EXPECT_EQ(Step(s, 1), 240u);
  EXPECT_EQ(Recorded().bank_loads, (std::vector<std::vector<int32_t>>{{1, 4}, {11, 2}}));
  EXPECT_EQ(Recorded().opens, (std::vector<uint32_t>{0x147834, 0x147654}));
  EXPECT_EQ(Recorded().releases_of_containers, (std::vector<uint32_t>{5, 5}));
  EXPECT_EQ(Word16(work::kBankCount), 2);
  EXPECT_EQ(Word16(work::kBankResult), 4);

  // Two counted loads need two releases, after which the loader's own count is back at 0.
  EXPECT_EQ(Step(s, 0), 1u);
  EXPECT_EQ(Recorded().bank_releases, 2);
  EXPECT_EQ(Word16(work::kBankCount), 0);

  EXPECT_EQ(Step(s, 240), 0u);
  EXPECT_EQ(Word16(work::kLoadedBank), 21);
  // Finishing clears bit 0 of the flags and keeps bit 1, so 3 becomes 2.
  EXPECT_EQ(At(s, page::kFlags), 2u);
  EXPECT_EQ(Step(s, 7), 7u);  // a state without a stage
  EXPECT_EQ(Step(s, 242), 242u);
}

TEST_F(SoundTestLoaderTest, PicksOutsideTheListFinishAtOnce) {
  const uint32_t s = Screen(3);
  // Picks 0 and 29 are in the 30-entry table but share the entry that loads nothing; 30, 31 and -1
  // lie outside it.
  for (int16_t pick : {30, 31, -1, 0, 29}) {
    SetWord16(work::kSoundBank, pick);
    EXPECT_EQ(Step(s, 1), 240u) << pick;
  }
  // The 9 is there to be overwritten: pick 27 has its own entry, which sets the result to 0
  // without opening a container.
  SetWord16(work::kBankResult, 9);
  SetWord16(work::kSoundBank, 27);
  EXPECT_EQ(Step(s, 1), 240u);
  EXPECT_EQ(Word16(work::kBankResult), 0);
  EXPECT_TRUE(Recorded().bank_loads.empty());
  EXPECT_TRUE(Recorded().opens.empty());
}

TEST_F(SoundTestLoaderTest, AContainerThatWillNotOpenEndsTheLoadOnce) {
  const uint32_t s = Screen(3);
  Recorded().open_result = -1;
  SetWord16(work::kSoundBank, 3);
  EXPECT_EQ(Step(s, 1), 240u);
  EXPECT_TRUE(Recorded().bank_loads.empty());
  EXPECT_EQ(Word16(work::kBankCount), 0);
  EXPECT_NE(harness::LogText().find("sound test: bank container 3"), std::string::npos);
}

TEST_F(SoundTestLoaderTest, OnlyBanksTheSoundLayerCountedAreCounted) {
  const uint32_t s = Screen(3);
  // The load answers -1 and the sound layer's count does not grow, so the loader counts nothing
  // and state 0 has nothing to release.
  Recorded().bank_counts = false;
  Recorded().bank_result = -1;
  SetWord16(work::kSoundBank, 2);
  EXPECT_EQ(Step(s, 1), 240u);
  EXPECT_EQ(Word16(work::kBankCount), 0);
  EXPECT_EQ(Word16(work::kBankResult), -1);
  EXPECT_EQ(Step(s, 0), 1u);
  EXPECT_EQ(Recorded().bank_releases, 0);
}

TEST_F(SoundTestLoaderTest, TheBankFiveEntryLoadsItsBank) {
  const uint32_t s = Screen(3);
  guest::Write32(s + page::kLoaderState, 1);
  // The pick is left at 0, so bank 5 must come from the entry itself.
  EXPECT_EQ(CallCdecl(sub_00081385, {}, {.esi = s}), 0u);
  EXPECT_EQ(Recorded().bank_loads, (std::vector<std::vector<int32_t>>{{5, 4}}));
  EXPECT_EQ(Recorded().opens, std::vector<uint32_t>{0x1477D4});
  EXPECT_EQ(At(s, page::kLoaderState), 240u);
}

}  // namespace
}  // namespace options_test
