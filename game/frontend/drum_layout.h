// MenuDrumLayout: the main menu's slot tables at fixed guest addresses,
// written only by the layout routine, and which entries the drum shows.
// Slot s counts the shown entries from the cursor on.
#pragma once

#include <cstdint>

#include "game/frontend/neighbours.h"
#include "runtime/cpu/guest_memory.h"

namespace frontend::drum {

constexpr uint32_t kCount = 0x9A6550;   // shown entries, 8..11
constexpr uint32_t kFirstY = 0x9A65C8;  // 16.16
constexpr uint32_t kFirstAlpha = 0x9A666C;
constexpr uint32_t kSecondAlpha = 0x9A6698;
constexpr uint32_t kHeight = 0x9A66C4;
constexpr uint32_t kSecondY = 0x9A66F0;  // 16.16
constexpr uint32_t kSlots = 11;

// Game-image tables per entry.
constexpr uint32_t kEntryColours = 0x1463D4;
constexpr uint32_t kEntryTexts = 0x95EFA0;

inline uint32_t Slot(uint32_t table, uint32_t s) {
  return guest::Read32(table + 4 * s);
}

// Entries 7 and 8 show once their unlock bits are set, entry 9 once any
// option of the unlock page is; the others always.
inline bool EntryShown(uint32_t entry) {
  switch (entry) {
    case 7:
      return (guest::Read8(kUnlockBits) & 2) != 0;
    case 8:
      return (guest::Read8(kUnlockBits) & 1) != 0;
    case 9:
      return guest::Read32(kUnlockWord) != 0;
    default:
      return true;
  }
}

}  // namespace frontend::drum
