// The ring menu's records, described once for all its routines: the
// selection state and the display state the user-interface script family
// passes in, the entry codes, the position and shade tables the ring layout
// fills, the per-port result tables the rest of the game reads, and the game
// image's tables and the set-up words the menu reads. Everything lives in
// guest memory and is touched only by the game's one guest thread.
#pragma once

#include <cstdint>

#include "game/files/loader_flags.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_memory.h"

namespace ring_menu {

constexpr uint32_t kPorts = 4;

// Entry codes: one dword per ring entry (the entry array) or page.
constexpr uint32_t kIdentityMask = 0xFF;
constexpr uint32_t kRandomIdentity = 0;  // accepting it picks another at random
constexpr uint32_t kNeverRandom = 18;    // random picks skip it; as a whole dword, refused
constexpr uint32_t kEntryHidden = 0x1000;
constexpr uint32_t kEntries = 19;  // entries and ring slots
constexpr uint32_t kLastEntry = 18;

// RingMenuState.
namespace state {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kCleared = 4;
constexpr uint32_t kStep = 8;
constexpr uint32_t kStillChoosing = 16;
constexpr uint32_t kPages = 20, kEntryArray = 24;  // guest addresses of the arrays
constexpr uint32_t kPageCount = 28, kEntryCount = 32;
constexpr uint32_t kCurrentPage = 36, kAcceptedPages = 40;
constexpr uint32_t kDrivingPort = 52;
constexpr uint32_t kParticipation = 56;  // + 4 p
constexpr uint32_t kHold = 72;           // + 4 p: -1 undecided, 0 choosing, 1 done
constexpr uint32_t kCursor = 88;         // + 4 p: index into the entry array
constexpr uint32_t kToggle = 104;        // + 4 p
constexpr uint32_t kPickCount = 120;     // + 4 p
constexpr uint32_t kPickEntries = 136;   // + 36 p + 4 n
constexpr uint32_t kPickToggles = 280;   // + 36 p + 4 n
constexpr uint32_t kPickRow = 36, kPicksPerPort = 9;
}  // namespace state

// RingMenuState flags.
namespace state_flag {
constexpr uint32_t kLaidOut = 0x01, kCancelled = 0x02, kNoEntrySounds = 0x08, kSetUp = 0x10,
                   kStagedLayout = 0x40, kNoCancel = 0x20;
}

// Participation words.
namespace take_part {
constexpr uint32_t kPlaying = 0x01, kOtherState = 0x02, kToOpponent = 0x04, kNoPortMark = 0x08,
                   kMultiPlaying = 0x10, kPressed = 0x20, kMultiAll = 0x40;
constexpr uint32_t kMulti = kMultiPlaying | kMultiAll;
}  // namespace take_part

// RingMenuView.
namespace view {
constexpr uint32_t kEntryItems = 0, kSideItems = 76;  // + 76 s + 4 e
constexpr uint32_t kCentreMarker = 152, kLeftMarker = 156, kRightMarker = 160, kSideMarkers = 12;
constexpr uint32_t kPanel176 = 176, kPanelLeft = 180, kPanelRight = 184;
constexpr uint32_t kCursorMarker0 = 188, kCursorMarker1 = 192;
constexpr uint32_t kPickItems = 196, kPickItemsPerSide = 5, kSidePickItems = 20;  // + 20 s + 4 k
constexpr uint32_t kModePicture = 236;
constexpr uint32_t kPageCaption0 = 244, kPageCaption1 = 248;
constexpr uint32_t kSidePanel = 252, kSideBadge = 260;  // + 4 s
constexpr uint32_t kOptionLines = 272;                  // + 4 i, lines 0..4
constexpr uint32_t kBalanceLeft = 296, kBalanceMark = 300;
constexpr uint32_t kOptionMarker0 = 304, kOptionMarker1 = 308;
constexpr uint32_t kRefusal = 312;  // + 4 s
constexpr uint32_t kPagePicture = 320, kDrivingPortItem = 324;
constexpr uint32_t kLayout = 328;
constexpr uint32_t kOptionLine = 332;
constexpr uint32_t kStageCopy = 336;
constexpr uint32_t kSidePort = 340;  // + 4 s, -1 = none
constexpr uint32_t kCounters = 348, kCounterWords = 10;
}  // namespace view

// Layout flags (view::kLayout).
namespace layout {
constexpr uint32_t kForward = 0x1;  // RingTable1, walked forward, side 1 mirrored
constexpr uint32_t kOtherFirst = 0x2;
constexpr uint32_t kRandomCursor0 = 0x10, kRandomCursor1 = 0x20;
constexpr uint32_t kLocked0 = 0x400, kLocked1 = 0x800;
constexpr uint32_t kConfirmed0 = 0x4000, kConfirmed1 = 0x8000;
constexpr uint32_t kRefused0 = 0x10000, kRefused1 = 0x20000;
constexpr uint32_t kSide0Playing = 0x400000, kSide0NotPlaying = 0x800000;
constexpr uint32_t kFlashing0 = 0x4000000, kFlashing1 = 0x8000000;
}  // namespace layout

// Position tables: 19 float triples each; entry k is the k-th visible slot.
constexpr uint32_t kRingTable1 = 0x9A59E0;
constexpr uint32_t kRingTable2 = 0x9A5AE8;
constexpr uint32_t kRingTable3 = 0x9A5BD8;
constexpr uint32_t kRingTable4 = 0x9A5E58;
constexpr uint32_t kSlotBytes = 12;
constexpr uint32_t kRingShadeTable = 0x9A5D58;

// RingMenuResults.
namespace results {
constexpr uint32_t kDirect = 0x9A5AC4;     // + 4 p
constexpr uint32_t kToggle = 0x9A5AD4;     // + 4 p
constexpr uint32_t kMultiPick = 0x9A5CC0;  // + 36 p + 4 n
constexpr uint32_t kRandom = 0x9A5DB4;     // + 4 p
constexpr uint32_t kMultiToggle = 0x9A5DC8;
}  // namespace results

// Words of the rest of the game.
constexpr uint32_t kEnableBits = 0x9BFB04;       // GameOptions B +36, a byte here
constexpr uint32_t kRandomPickCount = 0x9BFB3A;  // GameOptions B +90, i16, kept across screens
constexpr uint32_t kFrontEndBits = game::files::kLoaderFlags;
constexpr uint32_t kCancelledBit = game::files::kLeftOrSkipped;  // the ring menu was cancelled
constexpr uint32_t kCombinedPressed = pads::combined::kPressed;
constexpr uint32_t kCancelButtons = 0x0020 | 0x0200;
constexpr uint32_t kPickLimit = match_setup::kOptionCopy0;  // 0x9C1938
constexpr uint32_t kSetupChoice = 0x9C1940;
constexpr uint32_t kBroadcastKind = tasks::broadcast::kParameter;

// Tables and constants of the game image.
namespace image {
constexpr uint32_t kPageArray = 0x14D918, kEntryArray = 0x14D948;
constexpr uint32_t kEntrySounds = 0x14D994;  // i16 per entry index
constexpr uint32_t kAcceptedPage = 0x14D9BC;
constexpr uint32_t kBalance = 0x14D9C0;  // 1..7
constexpr uint32_t kEntryBytes = 0x1441C8, kPickBytes = 0x1441DC, kMarkerBytes = 0x1441F0;
}  // namespace image

// Menu sound parameters (id 0x300); an entry's own sound is posted with
// delay word 5.
constexpr uint32_t kEntrySoundDelay = 5;
namespace sound {
constexpr uint32_t kConfirm = 1, kRefuse = 3, kCancel = 5;
}

inline int32_t Int(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}
inline void SetInt(uint32_t address, int32_t value) {
  guest::Write32(address, static_cast<uint32_t>(value));
}
inline uint32_t PortWord(uint32_t record, uint32_t field, uint32_t p) {
  return record + field + 4 * p;
}
inline uint32_t EntryCode(uint32_t state_record, int32_t index) {
  return guest::Read32(guest::Read32(state_record + state::kEntryArray) +
                       4 * static_cast<uint32_t>(index));
}
inline uint32_t SideItem(uint32_t view_record, uint32_t side, uint32_t entry) {
  return guest::Read32(view_record + view::kEntryItems + view::kSideItems * side + 4 * entry);
}

}  // namespace ring_menu
