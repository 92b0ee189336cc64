// The music panel of main-menu entry 8 and the sound page's bank loader:
// the panel's texts, its track value's bounds and the unlock test's bodies
// by track; the loader's stage table, its stage by state, and which bank
// each sound-test group loads.
#include <iterator>
#include <string>

#include "tests/title/menus.h"
#include "tests/title/title.h"
#include "tests/title/wave_banks.h"

namespace title {

namespace {

// The unlock test's twenty entries: the first sixteen bodies in the game's
// order (always, then the unlock bits one by one), the rest the body that
// refuses. With no unlock bit set only track 0 can be chosen.
constexpr uint32_t kUnlockTestBodies[] = {0x85340, 0x85346, 0x8534F, 0x85358, 0x85361, 0x8536A,
                                          0x85373, 0x8537E, 0x85389, 0x85394, 0x8539F, 0x853AA,
                                          0x853B5, 0x853C0, 0x853CB, 0x853D6};
constexpr uint32_t kUnlockTest = 0x853DC, kUnlockTestEntries = 20, kRefused = 0x853D6;

constexpr uint32_t kTracks = 4;

void WriteMusicPanel() {
  for (uint32_t i = 0; i < kUnlockTestEntries; ++i)
    Put32(kUnlockTest + 4 * i, i < std::size(kUnlockTestBodies) ? kUnlockTestBodies[i] : kRefused);
  // Item 1's bounds (low, high): the tracks 0 .. kTracks - 1.
  Put16(0x146238, 0);
  Put16(0x14623A, kTracks);
  Put32(0x95DD08, MenuText("MUSIC"));
  for (uint32_t v = 0; v < kTracks; ++v)
    Put32(0x95DD5C + 4 * v, MenuText("TRACK " + std::string(v + 1, 'I')));
  Put32(0x95DDB0, MenuText("EXIT"));
  for (uint32_t row = 0; row < 3; ++row) {
    Put32(0x95E2D8 + 8 * row, MenuText("MUSIC HELP " + std::to_string(row)));
    Put32(0x95E2DC + 8 * row, MenuText("LEFT RIGHT TRACK"));
  }
}

// The loader's states: 0 releases what it loaded, 1 loads the picked
// group's bank (then 240), 240 finishes; every other state does nothing.
constexpr uint32_t kStageTable = 0x8158C, kStageBytes = 0x8159C, kStates = 242;
constexpr uint8_t kRelease = 0, kLoad = 1, kFinish = 2, kNothing = 3;

// The bank list: pick i loads the i-th bank body the game lists (the
// sound page's groups 0..3 are the first four, banks 1..4 of slot 4, all
// from the containers the sound test screen names), the two bodies that
// load nothing follow, the rest load nothing too.
constexpr uint32_t kBankBodies[] = {0x8131B, 0x8134F, 0x81361, 0x81373, 0x81385, 0x81397, 0x813A9,
                                    0x813BE, 0x813D3, 0x813E8, 0x813FB, 0x81410, 0x81425, 0x8143A,
                                    0x8144F, 0x81464, 0x81479, 0x8148E, 0x814A3, 0x814B8, 0x814CD,
                                    0x814E2, 0x814F7, 0x8150C, 0x81521, 0x81536, 0x8130E, 0x8154B};
constexpr uint32_t kBankList = 0x81690, kPicks = 30, kNoBank = 0x8130E;

void WriteSoundTestLoader() {
  PutTable(kStageTable, {0x812CF, 0x812FB, 0x81561, 0x81588});
  Bytes stages(kStates, kNothing);
  stages[0] = kRelease;
  stages[1] = kLoad;
  stages[240] = kFinish;
  PutBytes(kStageBytes, stages);
  for (uint32_t i = 0; i < kPicks; ++i)
    Put32(kBankList + 4 * i, i < std::size(kBankBodies) ? kBankBodies[i] : kNoBank);
}

}  // namespace

void WriteMusicPageTables() {
  WriteMusicPanel();
  WriteSoundTestLoader();
}

// The bank the sound page's second group loads (bank 2 of slot 4), in a
// title that shows the music panel, whose run steps the group.
void AddMusicPageContent(DiscFiles& files) {
  if (Chosen().music_unlocked)
    files["char_023000.sbk"] = WaveBank({Tone(550, 150), Tone(660, 150)});
}

}  // namespace title
