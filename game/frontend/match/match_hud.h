// MatchHudRecord: the 544-byte data of the two-combatant match display task.
// The user-interface script keeps its address, stores the meter and counter
// elements in it after creation and hands it to the history and panel
// commands. Combatant A is ActorTable port 0, B port 1.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace frontend::match {

constexpr uint32_t kRecordSize = 544;
constexpr uint32_t kPriority = 9;

constexpr uint32_t kState = 0;
constexpr uint32_t kFlags = 4;  // looks and counters shown, below
constexpr uint32_t kActorA = 8, kActorB = 12;

// Health bars: A's four words, B's at +16.
constexpr uint32_t kCurrentBar = 16, kCatchUpBar = 20, kTrailingBar = 24, kCachedHealth = 28;
constexpr uint32_t kBarsB = 16;

// Gauges: A's words, B's at +68.
namespace gauge {
constexpr uint32_t kBar = 48, kFirst = 52, kSecond = 56;
constexpr uint32_t kFirstLevel1 = 64, kFirstFull = 68, kFirstSpecial = 72;
constexpr uint32_t kSecondLevel1 = 76, kSecondFull = 80, kSecondState33 = 84;
constexpr uint32_t kFirstLevel0 = 88;
constexpr uint32_t kBarState49 = 76;  // shares the second indicator's level-1 word
constexpr uint32_t kBarLevel0 = 100, kBarLevel1 = 104, kBarFull = 108, kBarState33 = 112;
constexpr uint32_t kSideB = 68;
}  // namespace gauge

// Combo blocks: A's hits on B at +184, B's hits on A at +252.
constexpr uint32_t kComboA = 184, kComboB = 252;
namespace combo {
constexpr uint32_t kLabel = 0, kUnits = 4, kTens = 8;
constexpr uint32_t kHideTrack = 12, kUnitsTrack = 16, kTensTrack = 20, kLabelTrack = 24;
constexpr uint32_t kShownTens = 32, kBestHits = 36, kPreviousHits = 40, kLastDamage = 44,
                   kComboDamage = 52, kBestComboDamage = 56, kTotalDamage = 60, kDrainTimer = 64;
constexpr uint32_t kFiguresFirst = 32, kFigureWords = 9;  // +32..+64, cleared by the reset
}  // namespace combo

// Histories.
constexpr uint32_t kHistoryPort = 320;
constexpr uint32_t kPadCount = 324, kPadQuiet = 328, kPadLastSet = 332, kPadEntries = 336;
constexpr uint32_t kCommandCount = 436, kCommandQuiet = 440, kCommandEntries = 444;
constexpr uint32_t kHistoryEntries = 25;
constexpr uint32_t kQuietLimit = 61, kQuietSpell = 60;

// Bits of kFlags. Gauge looks of B are A's shifted left by 6.
namespace look {
constexpr uint32_t kLevel1 = 0x1, kFull = 0x2, kState33 = 0x4, kState49 = 0x8, kSkip = 0x10;
constexpr uint32_t kShiftB = 6;
}  // namespace look
constexpr uint32_t kComboShownA = 0x20, kComboShownB = 0x800;

// The selecting word: +8 of the record the match record pointer designates.
uint32_t Selector();

}  // namespace frontend::match

GUEST_DECLARE(00049CB0);  // (kind, at head) -> MatchHudRecord or 0
GUEST_DECLARE(00049520);  // kind 0 handler (data, message)
GUEST_DECLARE(00049700);  // kind 1 handler (data, message)
GUEST_DECLARE(00047F50);  // health bars, record in ebp
GUEST_DECLARE(00048330);  // gauges, record in esi
GUEST_DECLARE(000489B0);  // combo counters, record in esi
GUEST_DECLARE(00049990);  // (record): pad-input history and strip
GUEST_DECLARE(00048F30);  // (record + 320): pad-input strip
GUEST_DECLARE(00049BC0);  // (record): command history and strip
GUEST_DECLARE(00049320);  // (record): statistics panels
GUEST_DECLARE(000493EA);  // the panels' figure loop
GUEST_DECLARE(00047080);  // (a, b): prompt line
