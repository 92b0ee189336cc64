// What the option pages, their panels and the value stepper call of each
// other and of their neighbours.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace frontend::options {

// The front-end screen's delay word (ScreenRecord +160) the panels and
// sub-page switches set.
constexpr uint32_t kScreenDelay = 160;
// Panel elements of the menu screen, recoloured while the options show.
constexpr uint32_t kPanelsA = 44, kPanelsB = 60, kPanelCount = 4;
constexpr uint32_t kPanelsAColour = 0x3500A0FF, kPanelsBColour = 0x005944FF;

// GameOptions B words the pages move (16-bit unless told).
constexpr uint32_t kStoredSoundSpare = 0x9BFAE6;
constexpr uint32_t kStoredVolumeB = 0x9BFAEA, kStoredVolumeA = 0x9BFAEC;
constexpr uint32_t kStoredSaveOnLeave = 0x9BFAFC;
constexpr uint32_t kItemUnlocks = 0x9BFB00;    // 32-bit
constexpr uint32_t kUnlockedIds = 0x9BFB04;    // byte: the ids enabled on top of the 13
constexpr uint32_t kChoiceUnlocks = 0x9BFB08;  // 32-bit
constexpr uint32_t kBankUnlocks = 0x9BFB0C;    // byte

}  // namespace frontend::options

GUEST_DECLARE(00085770);  // edx = ScreenRecord, or eax = PortMenuRecord, ecx = port; (arg, step)
GUEST_DECLARE(00085330);  // eax = item index -> nonzero when unlocked
GUEST_DECLARE(00085430);  // eax = mode; (ScreenRecord): unlockable rows' colours
GUEST_DECLARE(00082FF0);  // eax = action; esi = ScreenRecord: four-row panel
GUEST_DECLARE(00084E40);  // eax = action; esi = ScreenRecord: two-row panel
GUEST_DECLARE(0007B610);  // vibration (port, pattern, frames)
GUEST_DECLARE(0007B5C0);  // vibration (port, mode)

// Reached from the front end's title screen and main menu.
GUEST_DECLARE(0007E020);  // eax = part 1..9: its words back to their homes
GUEST_DECLARE(00083F20);  // eax = ScreenRecord; (argument): opens the options menu
GUEST_DECLARE(00084FD0);  // eax = ScreenRecord; (argument): opens the music page
