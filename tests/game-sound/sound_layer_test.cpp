// Volumes, bank naming, loading and release, the environment presets and
// the object event callback.
#include <gtest/gtest.h>

#include "runtime/kernel/guest_strings.h"
#include "tests/game-sound/sound_fixture.h"

namespace {

using namespace sound_test;
using namespace game::sound;

class SoundLayer : public SoundTest {
 protected:
  // The percentage is passed as a raw word so that negative values reach the routine unchanged;
  // the stored volume is read back as signed.
  int32_t Stream(int32_t percent) {
    CallCdecl(sub_000C1A30, {static_cast<uint32_t>(percent)});
    return static_cast<int32_t>(guest::Read32(kStreamVolume));
  }
  int32_t Effects(int32_t percent) {
    CallCdecl(sub_000C1AB0, {static_cast<uint32_t>(percent)});
    return static_cast<int32_t>(guest::Read32(kEffectsVolume));
  }
  // Names (number, kind) and returns the name written.
  std::string Name(uint32_t number, uint32_t kind) {
    const uint32_t buffer = Scratch() + 0xA0000;
    // An empty string is put there first, so a call that writes no name reads back as "" and not
    // as the name from the call before.
    guest::Write8(buffer, 0);
    // This routine takes its arguments in registers, with nothing on the stack.
    CallCdecl(sub_000C1B30, {}, {.eax = number, .ecx = buffer, .edi = kind});
    return kernel::ReadCString(buffer, 256);
  }
  int32_t Word(uint32_t address) { return static_cast<int32_t>(guest::Read32(address)); }
};

// The rows for 40, 50 and 100 lie on straight lines of 20 and 10 units per percent, but 99 does
// not: the lines would give 980 and -10, not 966 and -17. At 1 percent the effects are already at
// the floor of -10000 while the stream still has -984.
TEST_F(SoundLayer, VolumesFollowTheFormula) {
  struct Case {
    int32_t percent, stream, effects;
  };
  // The stream at 100 % stores +1000: the users clamp it to 0 when they
  // apply it.
  const Case cases[] = {{100, 1000, 0},    {50, 0, -500},       {40, -200, -600},
                        {1, -984, -10000}, {0, -10000, -10000}, {99, 966, -17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(Stream(c.percent), c.stream);
    EXPECT_EQ(Effects(c.percent), c.effects);
  }
  // A negative argument reads the option words (signed 16-bit).
  guest::Write16(kStreamOption, 40);
  guest::Write16(kEffectsOption, 50);
  // Different negative values are used because the sign alone selects the option word. The results
  // match the table rows for 40 and 50.
  EXPECT_EQ(Stream(-1), -200);
  EXPECT_EQ(Effects(-7), -500);
}

// Bases follow from the codes. Kind 2 steps by 128 from code 3 at 256, so code 18 gives 256 + 15 *
// 128 = 2176. Kind 4 steps by 32 from code 20 at 2432, so code 27 gives 2432 + 7 * 32 = 2656.
TEST_F(SoundLayer, NamingGivesCodesBasesAndNames) {
  struct Case {
    uint32_t number, kind;
    std::string name;
    int32_t code, base;
  };
  const Case cases[] = {
      {0, 0, "k0v0f0", 0, 0},
      {5, 1, "k4v0f1", 1, 16},
      {0, 5, "k4v0f0", 2, 192},
      {1, 4, "k2v1f0", 20, 2432},
      {8, 4, "k2v8f0", 27, 2656},
      {9, 4, "k2v10f0", 28, 2688},  // the last two bodies are stages 10 and 9
      {10, 4, "k2v9f0", 28, 2688},
      {11, 4, "k2v9f0", 28, 2688},  // out of range
      {1, 2, "k1v11f0", 3, 256},
      {16, 2, "k1v15f0", 18, 2176},  // through the code-18 entry
      {17, 2, "k1v5f0", 19, 2304},
      {0, 2, "k1v17f0", 7, 768},  // out of range
      {18, 2, "k1v17f0", 7, 768},
      {16, 3, "k1v15f0", 18, 2240},
      {3, 1, "k4v0f1", 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.kind));
    EXPECT_EQ(Name(c.number, c.kind), c.name);
    EXPECT_EQ(Word(kLastCode), c.code);
    EXPECT_EQ(Word(kIdBases + 4 * c.kind), c.base);
    // The number is kept as it was asked for, even when the name falls back: 11 of kind 4 stores
    // 11 though the file named is that of 10.
    EXPECT_EQ(Word(kBankNumbers + 4 * c.kind), static_cast<int32_t>(c.number));
    EXPECT_EQ(guest::Read8(kNamedFlags + c.code), 1);
  }
  // Kinds 0 and 5 know only number 0: another number names no file.
  EXPECT_EQ(Name(1, 0), "");
  EXPECT_EQ(Name(1, 5), "");
}

// Codes of these kinds are 128 apart, so an offset of 64 lets both hold the same number without
// sharing a base. Numbers 0 and 18 are included to cover the fallback.
TEST_F(SoundLayer, ACharacterBankOfKindThreeSitsSixtyFourAboveKindTwo) {
  for (uint32_t number = 0; number <= 18; ++number) {
    Name(number, 2);
    const int32_t two = Word(kIdBases + 8);
    Name(number, 3);
    EXPECT_EQ(Word(kIdBases + 12), two + 64) << number;
  }
}

TEST_F(SoundLayer, InitialisationCreatesTheObjectAndResetsEverything) {
  WriteString(kEffectsImageName, "d:\\missing.bin");
  // This sets flag bytes 5 to 8, and the read further down covers bytes 4 to 7, so a zero there
  // shows that the initialisation cleared them.
  guest::Write32(kNamedFlags + 5, 0x01010101);
  EXPECT_EQ(Init(100, 50), 0u);
  EXPECT_EQ(guest::Read32(kSoundObject), 0x6000000u);
  EXPECT_EQ(CallsTo(library::kQueryConfig).size(), 1u);
  EXPECT_EQ(Word(kMusicTrack), -1);
  EXPECT_EQ(Word(kInitWord8192), 8192);
  EXPECT_EQ(Word(kStreamVolume), 1000);
  EXPECT_EQ(Word(kEffectsVolume), -500);
  for (uint32_t kind = 0; kind < kBankKinds; ++kind) EXPECT_EQ(Word(kBankNumbers + 4 * kind), -1);
  EXPECT_EQ(CallsTo(kObjectEventHook), (std::vector<std::vector<uint32_t>>{{0xC29C0}}));
  EXPECT_EQ(guest::Read32(kNamedFlags + 4), 0u);
  // A second initialisation keeps the object.
  Init();
  // Creations are counted because the fake hands out the same object each time, so the object word
  // could not show a second one.
  EXPECT_EQ(CallsTo(library::kCreate).size(), 1u);
}

TEST_F(SoundLayer, AFailedCreationSkipsTheQueryAndTheImage) {
  W().create_status = 0x80004005;
  // With an object already stored, the initialisation would keep it and never reach the failing
  // creation.
  guest::Write32(kSoundObject, 0);
  RegisterFakes();
  // The result is 0 here as well, so a failed creation shows only in the missing query.
  EXPECT_EQ(Init(), 0u);
  EXPECT_TRUE(CallsTo(library::kQueryConfig).empty());
  EXPECT_EQ(Word(kBankNumbers), -1);
}

// The three loads are kinds 0, 1 and 5 in that order. Releases take 5, then 1, and the third call
// answers 1 and leaves kind 0's bank in place.
TEST_F(SoundLayer, StandardBanksAreReleasedNewestFirstKeepingTwo) {
  Init();
  ServeBank("d:\\snd\\k0v0f0", {{0, 0, 16}});
  ServeBank("d:\\snd\\k4v0f1", {{0, 0, 16}});
  ServeBank("d:\\snd\\k4v0f0", {{0, 0, 16}});
  EXPECT_EQ(CallCdecl(sub_000C2C80), 0u);
  EXPECT_EQ(Word(kReleasable), 3);
  const uint32_t b0 = guest::Read32(BankWord(0));
  EXPECT_NE(b0, 0u);
  EXPECT_NE(guest::Read32(BankWord(1)), 0u);
  EXPECT_NE(guest::Read32(BankWord(5)), 0u);
  EXPECT_EQ(Word(kLoadedCount), 3);
  EXPECT_EQ(guest::ReadF32(kTuningFloats[0]), 0.9f);
  EXPECT_EQ(Word(kTuningInts), 250);

  EXPECT_EQ(CallCdecl(sub_000C1FC0), 0u);
  EXPECT_EQ(guest::Read32(BankWord(5)), 0u);
  EXPECT_NE(guest::Read32(BankWord(1)), 0u);
  EXPECT_EQ(CallCdecl(sub_000C1FC0), 0u);
  EXPECT_EQ(guest::Read32(BankWord(1)), 0u);
  EXPECT_EQ(CallCdecl(sub_000C1FC0), 1u);  // the count is 1: nothing more goes
  EXPECT_EQ(guest::Read32(BankWord(0)), b0);
  EXPECT_EQ(Word(kLoadedCount), 1);
  // The serial counts loads and does not go down with releases, so it stays at 3 while the loaded
  // count is back to 1.
  EXPECT_EQ(Word(kLoadSerial), 3);
}

TEST_F(SoundLayer, LoadingFailuresAndRepeatedLoads) {
  Init();
  // A missing file: 0, with the counter and serial still raised.
  EXPECT_EQ(CallCdecl(sub_000C1F50, {2, 4, 0}), 0u);
  EXPECT_EQ(Word(kLoadedCount), 1);
  EXPECT_EQ(Word(kLoadSerial), 1);
  EXPECT_EQ(W().loaded_paths.back(), "d:\\snd\\k2v2f0");
  // A kind already loaded answers success without loading, and is counted.
  ServeBank("d:\\snd\\k2v2f0", {{0, 0, 16}});
  // The earlier failure does not block the kind: now that the file exists, the same request loads
  // it. The result on success is the kind, here 4.
  EXPECT_EQ(CallCdecl(sub_000C1F50, {2, 4, 0}), 4u);
  EXPECT_EQ(CallCdecl(sub_000C1F50, {3, 4, 0}), 4u);
  // Two requests succeeded, so this is 2; the failed first one was not counted. The serial is also
  // 2, but for the failed and the real load.
  EXPECT_EQ(Word(kReleasable), 2);
  EXPECT_EQ(Word(kLoadSerial), 2);
  // Kind 0 with a number other than 0 names nothing and loads nothing.
  EXPECT_EQ(CallCdecl(sub_000C1F50, {1, 0, 0}), 0u);
  // Kind 0 answers 0 on success too, so the unchanged serial is what shows that nothing was
  // loaded.
  EXPECT_EQ(Word(kLoadSerial), 2);
}

TEST_F(SoundLayer, ReleasingStopsTheVoicesOfTheKindAndLeavesAnEmptyStackAlone) {
  Init();
  EXPECT_EQ(CallCdecl(sub_000C16D0), 0u);
  // Releasing with nothing loaded must not take the count below zero.
  EXPECT_EQ(Word(kLoadedCount), 0);
  // Number 0 is out of range for kind 4 and falls back to this name, which is why the load below
  // finds the file.
  ServeBank("d:\\snd\\k2v9f0", {{0, 0, 16}});
  ServeBank("d:\\snd\\k0v0f0", {{0, 0, 16}});
  ASSERT_EQ(CallCdecl(sub_000C1F50, {0, 4, 0}), 4u);
  ASSERT_EQ(CallCdecl(sub_000C1F50, {0, 0, 0}), 0u);  // kind 0's result is its kind, 0
  EXPECT_EQ(CallCdecl(sub_000C2270, {4, 0}), 1u);
  EXPECT_EQ(CallCdecl(sub_000C2270, {0, 0}), 1u);
  // The buffer handles are read before the release, which clears the voice words.
  const uint32_t kind4 = guest::Read32(VoiceWord(0)), kind0 = guest::Read32(VoiceWord(1));
  CallCdecl(sub_000C16D0);  // kind 0's bank, the newest
  EXPECT_TRUE(W().released.count(kind0));
  EXPECT_FALSE(W().released.count(kind4));
  EXPECT_EQ(guest::Read32(VoiceWord(1)), 0u);
  EXPECT_EQ(guest::Read32(BankWord(0)), 0u);
  CallCdecl(sub_000C16D0);
  EXPECT_TRUE(W().released.count(kind4));
}

TEST_F(SoundLayer, EnvironmentPresets) {
  Init();
  // A nonzero value is planted so that the zero below proves the word was cleared. Preset 7 falls
  // back to the default and does not store the 1 and 2 passed with it.
  guest::Write32(kEnvironmentA, 9);
  CallCdecl(sub_000C1890, {7, 1, 2, 64});
  EXPECT_EQ(guest::Read32(kEnvironmentA), 0u);
  EXPECT_EQ(CallsTo(library::kEnvironment).back(),
            (std::vector<uint32_t>{0x6000000, kDefaultPreset, 1}));
  CallCdecl(sub_000C1890, {3, 100, 27, 64});
  EXPECT_EQ(CallsTo(library::kEnvironment).back(), (std::vector<uint32_t>{0x6000000, 0x992004, 1}));
  EXPECT_EQ(guest::ReadF32(kTuningFloats[1]), 0.7f);
  EXPECT_EQ(guest::ReadF32(kTuningFloats[4]), 0.025f);
  EXPECT_EQ(Word(kTuningInts + 4), 185);
  EXPECT_EQ(Word(kTuningI8), 40);
  EXPECT_EQ(Word(kEnvironmentA), 100);
  EXPECT_EQ(Word(kEnvironmentB), 27);
  CallCdecl(sub_000C1880);
  EXPECT_EQ(Word(kEnvironmentA), 0);
  EXPECT_EQ(Word(kEnvironmentB), 0);
}

TEST_F(SoundLayer, ObjectEventsPlayKindFourEntries) {
  Init();
  // Both group tables: four bases in code order, then "none"; the byte
  // tables give groups 0x900 -> 0, 0x920 -> 1, 0x910 -> none, 0x9A0 -> 0.
  WriteTable(0xC2A78, {0xC2A00, 0xC2A10, 0xC2A20, 0xC2A30, 0xC2A40});
  WriteTable(0xC2AF0, {0xC2A08, 0xC2A18, 0xC2A28, 0xC2A38, 0xC2A48});
  // The byte tables are indexed with the whole event code. 0xC218C + 0x900 is 0xC2A8C, directly
  // behind the five words at 0xC2A78, and 0xC2164 + 0x9A0 likewise follows this table.
  guest::Write8(0xC218C + 0x900, 0);
  guest::Write8(0xC218C + 0x910, 4);
  guest::Write8(0xC218C + 0x920, 1);
  guest::Write8(0xC2164 + 0x9A0, 0);
  // Sixteen entries are needed because the low digit of an event code can select any entry from 0
  // to 15.
  ServeBank("d:\\snd\\k2v9f0", std::vector<Entry>(16, {0, 0, 16}));
  ASSERT_EQ(CallCdecl(sub_000C1F50, {0, 4, 0}), 4u);
  for (uint32_t code = 0x980; code <= 0x98F; ++code) {
    CallCdecl(sub_000C29C0, {code});
    // Each event takes the next voice, whose 8-byte record holds the kind and then the entry: code
    // 0x985 leaves 4 and 5 in record 5.
    EXPECT_EQ(guest::Read32(kVoiceRecords + 8 * (code - 0x980) + 4), code - 0x980);
    EXPECT_EQ(guest::Read32(kVoiceRecords + 8 * (code - 0x980)), 4u);
  }
  // Once all voices read as stopped they are reused from the first. So 0x925 puts entry 5 in
  // record 0, and 0x9A3 puts entry 3 in record 1, as voice 0 is playing again.
  for (uint32_t i = 0; i < kVoices; ++i) W().playing[guest::Read32(VoiceWord(i))] = false;
  CallCdecl(sub_000C29C0, {0x925});
  EXPECT_EQ(guest::Read32(kVoiceRecords + 4), 5u);
  CallCdecl(sub_000C29C0, {0x9A3});
  EXPECT_EQ(guest::Read32(kVoiceRecords + 8 + 4), 3u);
  // Codes outside the known groups must start nothing, so the number of plays is taken before them
  // and compared after.
  const size_t plays = CallsTo(library::kPlay).size();
  CallCdecl(sub_000C29C0, {0xA21});
  CallCdecl(sub_000C29C0, {0x8FF});
  EXPECT_EQ(CallsTo(library::kPlay).size(), plays);
  // The callback is installed and removed through the hook.
  CallCdecl(sub_000C2B70, {0});
  CallCdecl(sub_000C2B70, {static_cast<uint32_t>(-1)});
  const auto hooks = CallsTo(kObjectEventHook);
  // The initialisation has called the hook too, so the two calls are looked up from the end of the
  // list.
  EXPECT_EQ(hooks[hooks.size() - 2], std::vector<uint32_t>{0xC29C0});
  EXPECT_EQ(hooks.back(), std::vector<uint32_t>{0});
}

}  // namespace
