// NameEntryRecord: the 256-byte record of the ranking name-entry page, owned
// by its user-interface script, which stores the page's elements in it
// before set-up. The player picks three initials on a wheel of 45 characters
// (index 44 is the end mark); the character in ring slot 16 is selected.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace frontend::name_entry {

// Element pointers.
constexpr uint32_t kKindTitle = 0, kOrdinal = 4, kKindLabel = 8, kValueText = 12;
constexpr uint32_t kWheel = 16;                     // 23 elements used as a ring
constexpr uint32_t kLetters = 108, kMarkers = 120;  // three each
constexpr uint32_t kFrames = 136;                   // six
constexpr uint32_t kBackArrow = 196, kForwardArrow = 200;

constexpr uint32_t kFlags = 204, kSubState = 208, kSpare = 212, kPosition = 216, kRingStart = 220,
                   kDelay = 224, kRepeatDelay = 228;
constexpr uint32_t kValues = 232;  // copies of the subject's three ranked values
constexpr uint32_t kRank = 244, kCursor = 248, kInitials = 252, kInitialsEnd = 255;

namespace wheel {
constexpr uint32_t kAutoBackward = 1, kAutoForward = 2, kLocked = 4;
}

constexpr uint32_t kRingSlots = 23, kCharacters = 45, kEndMark = 44;
constexpr uint32_t kSelectedSlot = 16;
constexpr uint32_t kStartPosition = 29, kEndMarkPosition = 28;
constexpr uint32_t kInitialCount = 3;

// Game-image tables.
constexpr uint32_t kAsciiCodes = 0x1426A8;  // 45 bytes
constexpr uint32_t kGlyphs = 0x1426D8;      // 45 x (glyph, +232, +233, +234)
constexpr uint32_t kSlotColours = 0x142790, kSlotScales = 0x1427F0;
constexpr uint32_t kKindTitles = 0x14D398, kKindLabels = 0x14D3A8, kOrdinals = 0x14D3B8;
constexpr uint32_t kOrdinalCount = 10;

constexpr uint32_t kSubject = 0x9A5428;  // PortRecord whose result is being named
constexpr uint32_t kPageMessage = 0x10000;

// The selected character index.
uint32_t Selected(uint32_t record);
// The element in ring slot i.
uint32_t RingElement(uint32_t record, uint32_t slot);
// Shows character c in an element: glyph code and bytes, hidden when blank.
void ShowCharacter(uint32_t element, uint32_t c);
// Stores the event number and tells the page's tasks.
void PageEvent(X86Context& ctx, uint32_t event);

}  // namespace frontend::name_entry

GUEST_DECLARE(00047BD0);  // (record, kind): set-up
GUEST_DECLARE(00047EC0);  // (record, kind) -> 1 busy, 0 ended
GUEST_DECLARE(00047CE0);  // eax record, (kind) -> 1 committed
GUEST_DECLARE(00047C70);  // eax record, (unused) -> 1 committed
GUEST_DECLARE(00047830);  // eax record, ecx 1 place / 0 remove
GUEST_DECLARE(00047A40);  // esi record: finish display
GUEST_DECLARE(00047450);  // eax record, (kind): page build
GUEST_DECLARE(00047270);  // ebx record, (kind): frame layout
GUEST_DECLARE(000471A0);  // eax record, ecx kind -> value text buffer
GUEST_DECLARE(000476E0);  // ebp record, (direction 1 backward / 0 forward)
GUEST_DECLARE(000461D0);  // ecx record, (unused): automatic step
