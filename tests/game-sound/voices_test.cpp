// Voices: finding one, playing a bank entry from the bank's memory, the
// format words, and stopping.
#include <gtest/gtest.h>

#include "tests/game-sound/sound_fixture.h"

namespace {

using namespace sound_test;
using namespace game::sound;

constexpr uint32_t kStereo16 = 0x80000000u | (44100u << 5) | (2u << 2);

class Voices : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Init();
    std::vector<Entry> entries(200, {kStereo16, 0x1000, 0x800});
    entries[1] = {1 | (22050u << 5) | (1u << 2), 0x2000, 0x400};      // ADPCM, bit 31 clear
    entries[2] = {0 | (11025u << 5) | (1u << 2), 4000, 0x100, 1000};  // 8-bit mono PCM
    bank_file_ = ServeBank("d:\\snd\\k1v17f0", entries);              // kind 2, number 0
    ASSERT_EQ(CallCdecl(sub_000C1F50, {0, 2, 0}), 2u);
    ServeBank("d:\\snd\\k0v0f0", entries);
    CallCdecl(sub_000C1F50, {0, 0, 0});
    bank_ = guest::Read32(BankWord(0));
  }
  uint32_t Buffer(uint32_t voice) { return guest::Read32(VoiceWord(voice)); }
  std::vector<uint8_t> Format(uint32_t voice) { return W().formats[Buffer(voice)]; }
  uint16_t Half(const std::vector<uint8_t>& f, int at) { return f[at] | f[at + 1] << 8; }
  uint32_t Word(const std::vector<uint8_t>& f, int at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
  }
  uint32_t bank_file_ = 0, bank_ = 0;
};

TEST_F(Voices, FormatWordsBecomeFormatRecords) {
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 0}), 1u);
  std::vector<uint8_t> f = Format(0);
  EXPECT_EQ(Half(f, 0), 1);  // PCM
  EXPECT_EQ(Half(f, 2), 2);
  EXPECT_EQ(Word(f, 4), 44100u);
  EXPECT_EQ(Word(f, 8), 176400u);
  EXPECT_EQ(Half(f, 12), 4);
  EXPECT_EQ(Half(f, 14), 16);

  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 1}), 1u);
  f = Format(1);
  EXPECT_EQ(Half(f, 0), 0x69);
  EXPECT_EQ(Half(f, 2), 1);
  EXPECT_EQ(Word(f, 4), 22050u);
  EXPECT_EQ(Half(f, 12), 36);
  EXPECT_EQ(Half(f, 14), 4);
  EXPECT_EQ(Half(f, 18), 64);

  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 2}), 1u);
  f = Format(2);
  EXPECT_EQ(Half(f, 14), 8);
  EXPECT_EQ(Half(f, 12), 1);
}

TEST_F(Voices, TheBufferPlaysFromTheBankAtTheAlignedRegion) {
  // Entry 2: offset 4000 + loop start 1000 + data 0x800 = 7048, aligned to
  // 2048 gives 6144.
  const uint32_t region = Scratch() + 0xB0000;
  CallCdecl(sub_000C21C0, {Scratch() + 0xB0100, 0, 2, region});
  EXPECT_EQ(guest::Read32(region), 6144u);
  EXPECT_EQ(guest::Read32(region + 4), 0x100u);
  guest::Write32(kEffectsVolume, 1000);
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 2}), 1u);
  EXPECT_EQ(CallsTo(library::kBufferData).back(),
            (std::vector<uint32_t>{Buffer(0), bank_ + 6144, 0x100}));
  // A positive effects volume is clamped to 0 in the word itself.
  EXPECT_EQ(guest::Read32(kEffectsVolume), 0u);
  EXPECT_EQ(CallsTo(library::kBufferVolume).back(), (std::vector<uint32_t>{Buffer(0), 0}));
  EXPECT_EQ(CallsTo(library::kPlay).back(), (std::vector<uint32_t>{Buffer(0), 0, 0, 2}));
  // An offset of 5000 at alignment 2048 starts at 4096.
  guest::Write32(bank_ + 0x80 + 24 * 2 + 8, 5000 - 1000 - 0x800);
  CallCdecl(sub_000C21C0, {Scratch() + 0xB0100, 0, 2, region});
  EXPECT_EQ(guest::Read32(region), 4096u);
}

TEST_F(Voices, SixteenPlayAtOnceAndAFinishedVoiceIsReused) {
  for (uint32_t i = 0; i < kVoices; ++i) ASSERT_EQ(CallCdecl(sub_000C2270, {0, i}), 1u);
  const size_t creations = CallsTo(library::kCreateBuffer).size();
  EXPECT_EQ(CallCdecl(sub_000C2270, {0, 20}), 0u);
  EXPECT_EQ(CallsTo(library::kCreateBuffer).size(), creations);
  const uint32_t old = Buffer(3);
  W().playing[old] = false;
  EXPECT_EQ(CallCdecl(sub_000C2270, {0, 21}), 1u);
  EXPECT_TRUE(W().released.count(old));
  EXPECT_NE(Buffer(3), old);
  EXPECT_EQ(guest::Read32(kVoiceRecords + 8 * 3 + 4), 21u);
  // No bank for the kind: nothing plays.
  EXPECT_EQ(CallCdecl(sub_000C2270, {4, 0}), 0u);
}

TEST_F(Voices, StopByCode) {
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 198}), 1u);
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 7}), 1u);
  ASSERT_EQ(CallCdecl(sub_000C2270, {2, 7}), 1u);
  const uint32_t first = Buffer(1), second = Buffer(2);
  // Entry 198 is never stopped by code.
  EXPECT_EQ(CallCdecl(sub_000C2490, {0x0C6}), 1u);
  EXPECT_NE(Buffer(0), 0u);
  // The kind is not compared: the lower voice goes.
  EXPECT_EQ(CallCdecl(sub_000C2490, {0x107}), 1u);
  EXPECT_TRUE(W().released.count(first));
  EXPECT_EQ(Buffer(1), 0u);
  EXPECT_EQ(Buffer(2), second);
  EXPECT_EQ(CallsTo(library::kStopAt).back(), (std::vector<uint32_t>{first, 0, 0, 1}));
  // A voice already emptied is not searched: the next stop finds voice 2.
  EXPECT_EQ(CallCdecl(sub_000C2490, {0x007}), 1u);
  EXPECT_EQ(Buffer(2), 0u);
  // Character codes with bank number 0 stop nothing.
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 9}), 1u);
  EXPECT_EQ(CallCdecl(sub_000C2490, {0x209}), 1u);
  EXPECT_NE(Buffer(1), 0u);
  CallCdecl(sub_000C2140);
  for (uint32_t i = 0; i < kVoices; ++i) EXPECT_EQ(Buffer(i), 0u);
}

TEST_F(Voices, CharacterCodesAreMappedPerCharacter) {
  const uint32_t table = Scratch() + 0xB1000;
  guest::Write32(kCharacterTables + 4 * 3, table);
  guest::Write32(kCharacterBases + 4 * 3, 100);
  guest::Write32(table + 4 * 5, 117);
  EXPECT_EQ(CallCdecl(sub_000DCF10, {0x305, 3}), 0x300u + 17);
  EXPECT_EQ(CallCdecl(sub_000DCF10, {0x105, 3}), 0x105u);
  // Played by code through the mode table, kind 2 with its number.
  guest::Write32(kBankNumbers + 8, 3);
  EXPECT_EQ(CallCdecl(sub_000C23D0, {0x205, 0}), 1u);
  EXPECT_EQ(guest::Read32(kVoiceRecords), 2u);
  EXPECT_EQ(guest::Read32(kVoiceRecords + 4), 17u);
  // A character bank not named plays nothing; neither does a mode past 3.
  guest::Write32(kBankNumbers + 12, 0xFFFFFFFF);
  const size_t plays = CallsTo(library::kPlay).size();
  CallCdecl(sub_000C23D0, {0x305, 0});
  CallCdecl(sub_000C23D0, {0x005, 4});
  CallCdecl(sub_000C23D0, {0x605, 0});
  EXPECT_EQ(CallsTo(library::kPlay).size(), plays);
}

TEST_F(Voices, StandardBanksReleaseVoicesStillHoldingBuffers) {
  ASSERT_EQ(CallCdecl(sub_000C2270, {0, 0}), 1u);
  const uint32_t buffer = Buffer(0);
  CallCdecl(sub_000C2C80);
  EXPECT_TRUE(W().released.count(buffer));
  EXPECT_EQ(Buffer(0), 0u);
}

}  // namespace
