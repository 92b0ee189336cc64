// The ports' stage sequences and the selection screens' records: the
// SequenceEntry list every PortRecord carries, the code arrays and level
// tables of the game image the lists are built from, and the remembered
// choices that survive from one selection screen to the next. The selection
// screen record itself is the ring menu's state record (same layout, one
// description in game/ring_menu/ring_menu_records.h).
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "game/random/lcg_random.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace match_setup {

// SequenceEntry: 12 bytes, sixteen of them at PortRecord +172.
namespace entry {
constexpr uint32_t kFlags = 0;       // u32
constexpr uint32_t kFirstCode = 4;   // i16, published at kSceneSelection
constexpr uint32_t kSecondCode = 6;  // i16, published at kOpponentIdentity
constexpr uint32_t kLevel = 8;       // i16, 16 x a level table value
constexpr uint32_t kFirst = 0x1, kClosing = 0x2, kFinal = 0x4;
constexpr uint32_t kLastMarks = kClosing | kFinal;
}  // namespace entry
inline uint32_t SequenceEntry(uint32_t record, int32_t index) {
  return record + port::kSelectionList + port::kSelectionEntrySize * static_cast<uint32_t>(index);
}
constexpr uint32_t kSpareCode = port::kJoinWord;  // the second code held back

// The group-code list the current entry fills (kOptionCopy1 long).
constexpr uint32_t kGroupSize = kOptionCopy1, kGroupCodes = kOpponentList;
// Picks each multi-pick port makes; the round control's round setting too.
constexpr uint32_t kPicksPerPort = kOptionCopy0;
constexpr uint32_t kTimeSetting = 0x9C1940;
constexpr uint32_t kRoundCopyA = 0x9C1948, kRoundCopyB = 0x9C194C;

// Code arrays of the game image (i16 elements, shuffled in place).
namespace codes {
constexpr uint32_t kFirstA = 0x14D610, kFirstACount = 7;
constexpr uint32_t kFirstB = 0x14D620, kFirstBCount = 8;
constexpr uint32_t kSecondA = 0x14D630, kSecondACount = 12, kSpareIndex = 11;
constexpr uint32_t kSecondB = 0x14D648, kSecondBCount = 14;
constexpr uint32_t kGroup = 0x14D664, kGroupCount = 16;
constexpr uint32_t kLevelRows = 0x14D700, kLevelRowBytes = 32;
constexpr uint32_t kLevelRow = 0x14D780;
constexpr uint32_t kLevelOption = 0x9BFAE4;  // i16, GameOptions B +4
}  // namespace codes

// GameOptions B bytes of the variant bits.
constexpr uint32_t kHeldVariants = 0x9BFB08, kDefaultVariants = 0x9BFB34;
constexpr uint32_t kLateRouteBits = 0x9BFB04;  // a byte; 0x08 changes the fifth stage
constexpr uint32_t kRoundOptionBits = 0x9BFB35;

// Words the screens keep clear while they run.
constexpr uint32_t kEventId = 0x9BFB94, kGamePhase = 0x9BFB98;
constexpr uint32_t kBroadcastParameter = tasks::broadcast::kParameter;

// The selection screen record's flags (ring_menu::state::kFlags).
namespace screen_flag {
constexpr uint32_t kCancelAllowed = 0x01, kCancelled = 0x02, kQuiet = 0x08, kSetUp = 0x10,
                   kBusy = 0x20, kLocked = 0x40;
}
// Screen states (ring_menu::state::kStep).
constexpr int32_t kChoosing = 0, kLeaderChoosing = 1, kScreenDone = 240;
// Choice states (ring_menu::state::kHold).
constexpr int32_t kWaiting = -1, kPicking = 0, kConfirmed = 1;

// A list item: the code in the low byte, 0 the random slot.
constexpr uint32_t kCodeMask = 0xFF, kHidden = 0x1000;
constexpr uint32_t kListBSearched = 18;

// The text-column screen's lists and its remembered choices.
namespace text_screen {
constexpr uint32_t kListA = 0x14D800, kListACount = 11;
constexpr uint32_t kListB = 0x14D830, kListBCount = 18;
constexpr uint32_t kVoice = 0x14D876;   // i16, the confirmation voice
constexpr uint32_t kVoices = 0x14D878;  // i16 per code
constexpr uint32_t kNamesB = 0x14D8A0, kNamesA = 0x14D8E8;
constexpr uint32_t kRememberedA = 0x14D914;  // negative until the first set-up
constexpr uint32_t kRememberedB = 0x9A58A0, kRememberedVariant = 0x9A58B0;  // + 4 p
constexpr uint32_t kRememberedPicks = 0x9A58C0, kRememberedPickVariants = 0x9A5950;
}  // namespace text_screen
constexpr uint32_t kPickRow = ring_menu::state::kPickRow;

// Menu sounds of the selection screens.
namespace selection_sound {
constexpr uint32_t kStep = 0, kConfirm = 1, kRefuse = 3, kCancel = 5;
constexpr uint32_t kVoiceDelay = 5, kMadeForDelay = 15;
}  // namespace selection_sound

inline int32_t ScreenWord(uint32_t record, uint32_t field, uint32_t p = 0) {
  return Word(record + field + 4 * p);
}
inline void SetScreenWord(uint32_t record, uint32_t field, uint32_t p, int32_t value) {
  SetWord(record + field + 4 * p, value);
}

// Starts port p's choice on a selection screen: not taking part and
// waiting; an active port also gets its picks emptied. True when active.
inline bool StartPortChoice(uint32_t screen, uint32_t p) {
  namespace rs = ring_menu::state;
  SetScreenWord(screen, rs::kParticipation, p, 0);
  SetScreenWord(screen, rs::kHold, p, kWaiting);
  if (!Active(PortRecord(p))) return false;
  SetScreenWord(screen, rs::kPickCount, p, 0);
  for (uint32_t k = 0; k < rs::kPicksPerPort; ++k) {
    SetWord(screen + rs::kPickEntries + rs::kPickRow * p + 4 * k, -1);
    SetWord(screen + rs::kPickToggles + rs::kPickRow * p + 4 * k, -1);
  }
  return true;
}

// The deciding port's record (port 1 before port 0), 0 when neither decides.
inline uint32_t DecidingRecord() {
  if (StateOf(PortRecord(1)) == kPlaying) return PortRecord(1);
  if (StateOf(PortRecord(0)) == kPlaying) return PortRecord(0);
  return 0;
}

}  // namespace match_setup

GUEST_DECLARE(0005C720);  // (array, count): shuffle
GUEST_DECLARE(0005CFA0);  // edi record; (unused)
GUEST_DECLARE(0005D0A0);
GUEST_DECLARE(0005D170);
GUEST_DECLARE(0005D310);
GUEST_DECLARE(0005D3F0);
GUEST_DECLARE(0005D260);  // ecx record
GUEST_DECLARE(0005C760);
GUEST_DECLARE(0005C7D0);
GUEST_DECLARE(0005C820);
GUEST_DECLARE(0005D5A0);
GUEST_DECLARE(0005C8F0);
GUEST_DECLARE(0005D690);  // ecx record, edx code -> eax index, ecx item
GUEST_DECLARE(0005D6B0);
GUEST_DECLARE(0005E0B0);
GUEST_DECLARE(0005D9B0);
GUEST_DECLARE(0005DE20);
GUEST_DECLARE(0005DB50);
GUEST_DECLARE(0005DB20);
GUEST_DECLARE(0005DA40);
GUEST_DECLARE(0005E000);
GUEST_DECLARE(0005DF30);
GUEST_DECLARE(0005E4E0);
GUEST_DECLARE(0005E1D0);
GUEST_DECLARE(0005E41A);  // edi R, esi item: the list A column from that item
GUEST_DECLARE(0005D76A);  // esi R: the set-up from the list A search
GUEST_DECLARE(0005D9CD);
GUEST_DECLARE(0005D9FD);
GUEST_DECLARE(0005CE1A);
GUEST_DECLARE(00069257);
GUEST_DECLARE(0006934D);
GUEST_DECLARE(000694AA);
GUEST_DECLARE(000695F7);
GUEST_DECLARE(0005E5B0);
GUEST_DECLARE(00069220);
GUEST_DECLARE(00068CB0);
GUEST_DECLARE(00068C60);
GUEST_DECLARE(00068B70);
GUEST_DECLARE(00049F30);
GUEST_DECLARE(00049D40);
GUEST_DECLARE(00049FA0);
GUEST_DECLARE(00049FD0);
