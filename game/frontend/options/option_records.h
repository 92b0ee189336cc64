// The records the options screen works on: the working copy of the options
// being edited and its snapshot, the option pages' fields of the screen
// record and of the controller settings record, and the statistics view of
// the records page. The game image's scripts and tables address all of them
// by offset, so every field is named here once.
#pragma once

#include <cstdint>

#include "game/frontend/ui_anim_task.h"
#include "runtime/cpu/guest_memory.h"

namespace frontend::options {

// OptionWorkingCopy: 16-bit words, signed unless told. Each word has a home
// in GameOptions B, a PortConfig record or the set-up block, reached by part.
namespace work {
constexpr uint32_t kPage8Value = 0x9A6538;  // never stored
constexpr uint32_t kUnlockRows = 0x9A653C;  // visible rows of page 9
constexpr uint32_t kOptionSwitch = 0x9A653E;
constexpr uint32_t kChoices = 0x9A6540;  // seven words of the choice bits, +2 apart
constexpr uint32_t kChoiceWords = 7;
constexpr uint32_t kGeneral = 0x9A6554;    // part 1 from here ...
constexpr uint32_t kLevelPair = 0x9A6556;  // moved with 0x9A6558 as one 32-bit word
constexpr uint32_t kLevelSecond = 0x9A6558;
constexpr uint32_t kRoundsFlag = 0x9A655A;  // 1 when the home is not 3
constexpr uint32_t kGeneral54 = 0x9A655C, kGeneral58 = 0x9A655E;
constexpr uint32_t kFlag128 = 0x9A6560;     // ... to here; 1 when the home is 128
constexpr uint32_t kSoundSpare = 0x9A6564;  // part 3 from here
constexpr uint32_t kVolumeB = 0x9A6566, kVolumeA = 0x9A6568;
constexpr uint32_t kSoundShown1 = 0x9A656A;  // picks the texts of sound rows 5 and 6
constexpr uint32_t kSoundBank = 0x9A656C;    // requested sound-test bank; row 7's text
constexpr uint32_t kSoundPrinted = 0x9A656E;
constexpr uint32_t kLoadedBank = 0x9A6570;
constexpr uint32_t kContainer = 0x9A6572;
constexpr uint32_t kBankResult = 0x9A6574;
constexpr uint32_t kBankCount = 0x9A6576;  // banks the sound test loaded; end of part 3
constexpr uint32_t kRecordsView = 0x9A6578, kSubject = 0x9A657A;  // page 4, never stored
constexpr uint32_t kSaveOnLeave = 0x9A657C;
constexpr uint32_t kRowCount = 0x9A657E;  // 13 + enabled ids, read only
constexpr uint32_t kButtons = 0x9A6580;   // + 18 p: eight slot indexes, then vibration
constexpr uint32_t kButtonRecordSize = 18, kButtonSlots = 8, kVibration = 16;
constexpr uint32_t kButtonsEnd = 0x9A65C8;
constexpr uint32_t kScalarsEnd = 0x9A6580;

inline uint32_t Button(uint32_t port, uint32_t slot) {
  return kButtons + kButtonRecordSize * port + 2 * slot;
}
}  // namespace work

// OptionSnapshot: the button records, then the words 0x9A6554..0x9A657F.
namespace snapshot {
constexpr uint32_t kButtons = 0x9A65F8;
constexpr uint32_t kScalars = 0x9A6640;
constexpr uint32_t kScalarOffset = kScalars - work::kGeneral;  // snapshot of A is A + 0xEC
static_assert(kScalarOffset == 0xEC);
}  // namespace snapshot

// ButtonSlotIndex 0..6 stands for these values; 7 for no button.
constexpr uint16_t kButtonValues[] = {16, 32, 64, 640, 2048, 4096, 8192};
constexpr uint16_t kNoButton = 7;

// The option pages' share of the ScreenRecord (element pointers unless told).
namespace page {
constexpr uint32_t kMenuRows = 172;  // page 0: + 4 r, r = 0..6
constexpr uint32_t kRows = 212;      // other pages: + 4 r; +212 is the title
constexpr uint32_t kRowSlots = 23;   // +212..+300
constexpr uint32_t kFirstLine = 228;
constexpr uint32_t kLeftArrow = 304, kRightArrow = 308;
constexpr uint32_t kBars = 312;     // + 4 i
constexpr uint32_t kColumns = 384;  // + 4 c
constexpr uint32_t kHelpA = 456, kHelpB = 460;
constexpr uint32_t kPanel = 464;
constexpr uint32_t kUsedTrack = 468;          // given to an item used without closing
constexpr uint32_t kChosenTrack = 472;        // given to a chosen menu entry or a page's leave item
constexpr uint32_t kFlags = 476;              // bit 0: a sound-test load runs
constexpr uint32_t kChosen = 2, kSaving = 8;  // in kFlags
constexpr uint32_t kCursorRow = 480;
constexpr uint32_t kLoaderState = 484;
constexpr uint32_t kPage = 488;
constexpr uint32_t kCountdown = 492;
constexpr uint32_t kInputDelay = 496;
constexpr uint32_t kCells = 500;  // + 4 (18 row + column)
constexpr uint32_t kCellColumns = 18, kCellRows = 18;
}  // namespace page

// PortMenuRecord: the controller settings screen, two ports side by side.
namespace port_menu {
constexpr uint32_t kRows = 0;  // + 52 p + 4 r, 13 rows per column
constexpr uint32_t kColumnBytes = 52, kRowCount = 13;
constexpr uint32_t kLeftArrow = 216, kRightArrow = 220;  // + 8 p
constexpr uint32_t kHelpA = 232, kHelpB = 236;           // + 8 p
constexpr uint32_t kPanels = 248;                        // + 4 p: the port's panel (a sprite)
constexpr uint32_t kDefaultsTrack = 256, kLeaveTrack = 260;
constexpr uint32_t kFlags = 264;  // bit 1 closing; bit 2 + p port p has joined
constexpr uint32_t kClosing = 2;
constexpr uint32_t kPage = 268;
constexpr uint32_t kCursorRow = 272;   // + 4 p
constexpr uint32_t kCountdown = 288;   // + 4 p
constexpr uint32_t kInputDelay = 304;  // + 4 p
}  // namespace port_menu

// StatsView: the eighteen StatsRecords copied in display order (ids 11/12
// and 14/15 exchanged, in the records and in their per-opponent columns).
namespace stats_view {
constexpr uint32_t kIds = 18, kRecordSize = 50, kSize = kIds * kRecordSize;
constexpr uint32_t kUsage = 0;
constexpr uint32_t kFirstPair = 4, kSecondPair = 8;
constexpr uint32_t kAgainst = 14;  // + 2 j
}  // namespace stats_view

// Element colours of the option pages.
constexpr uint32_t kOrange = 0xFF8020FF, kGrey = 0x808080FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kClearWhite = 0xFFFFFF00, kTitleBlue = 0x40A0FFFF, kViewGreen = 0x40FF40FF;

// 1 lower limit, 2 upper limit; the arrows read and clear it.
constexpr uint32_t kArrowLimitWord = 0x9BFA08;
// The volumes as they were before the last step (32-bit).
constexpr uint32_t kPreviousVolumeB = 0x9BFA04, kPreviousVolumeA = 0x9BFA0C;

inline int32_t Word16(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}
inline void SetWord16(uint32_t address, int32_t value) {
  guest::Write16(address, static_cast<uint16_t>(value));
}
inline uint32_t Fixed(int32_t pixels) {
  return static_cast<uint32_t>(pixels) << 16;
}

}  // namespace frontend::options
