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

// The unlock page (main-menu entry 9) and the option pages' per-frame steps.
GUEST_DECLARE(00087D50);  // eax = ScreenRecord: opens the unlock page
GUEST_DECLARE(000880C0);  // (ScreenRecord, argument) -> 1 running, 0 closed: unlock page
GUEST_DECLARE(00087E70);  // ecx = ScreenRecord: unlock page closed, main menu back
GUEST_DECLARE(00087A50);  // eax = 1 show / 0 store and hide, esi = ScreenRecord: unlock list
GUEST_DECLARE(00086510);  // eax = argument, ecx = ScreenRecord -> 1: general page
GUEST_DECLARE(000867E0);  // eax = ScreenRecord, edi = argument -> 1: sound page
GUEST_DECLARE(00086C40);  // eax = argument, ecx = ScreenRecord -> 1: records page
GUEST_DECLARE(00086EA0);  // eax = argument, ecx = ScreenRecord -> 1: save page
GUEST_DECLARE(00087750);  // (ScreenRecord, argument) -> 1 running, 0 closed: music page

// The options menu, its page dispatcher and the controller settings screen.
GUEST_DECLARE(00088C60);  // (ScreenRecord, argument) -> 1, or 0 when the menu is left
GUEST_DECLARE(000888F0);  // edi = ScreenRecord; (argument) -> 1, or 0 when left
GUEST_DECLARE(000871B0);  // eax = 1 open / 0 close the controller settings; ecx = ScreenRecord
GUEST_DECLARE(00087250);  // (PortMenuRecord, argument) -> 0: controller settings reset
GUEST_DECLARE(000872D0);  // (PortMenuRecord, argument) -> 1, or 0 on the frame it ends
GUEST_DECLARE(00084700);  // (PortMenuRecord) -> 0: the two-column button page slides in
GUEST_DECLARE(00084C50);  // (PortMenuRecord) -> 0: and out

// The working copy, widgets, hub, slides and the records page that the pages drive.
GUEST_DECLARE(0007DBF0);  // ax = value or index, ecx = direction -> ax
GUEST_DECLARE(0007DCA0);  // eax = part: loads it into the working copy
GUEST_DECLARE(0007E020);  // eax = part: stores it into GameOptions B
GUEST_DECLARE(0007E540);  // eax = page, (ScreenRecord); ecx column, edx PortMenuRecord
GUEST_DECLARE(0007EE40);  // eax = part, ecx = port: that part's defaults
GUEST_DECLARE(0007EFF0);  // loads every part and takes the snapshot
GUEST_DECLARE(0007F1D0);  // -> 1 when a saved option differs from the snapshot
GUEST_DECLARE(0007F330);  // help lines: eax record, ecx port, edx show; (PortMenuRecord)
GUEST_DECLARE(0007F960);  // arrows: eax y, ecx record, edx PortMenuRecord; (selector, port)
GUEST_DECLARE(0007FE80);  // ecx record, eax port menu, edx action; (port)
GUEST_DECLARE(000809F0);  // row colours: eax record or 0, ecx PortMenuRecord
GUEST_DECLARE(00080B10);  // eax = 1 open / 0 close the menu page; esi = ScreenRecord
GUEST_DECLARE(00080D00);  // the same for the general page
GUEST_DECLARE(00080F40);
GUEST_DECLARE(00081260);  // (ScreenRecord, bank number, slot) -> 1 loaded
GUEST_DECLARE(000812B0);  // esi = ScreenRecord; (argument): sound-test bank stage
GUEST_DECLARE(00081710);  // (ScreenRecord, subject, mode): matchup matrix view
GUEST_DECLARE(00081C30);  // eax = subject; (ScreenRecord, unused): matrix re-target
GUEST_DECLARE(00081ED0);  // (ScreenRecord, mode): usage ranking view
GUEST_DECLARE(00082490);  // (ScreenRecord, subject, mode): subject breakdown view
GUEST_DECLARE(00082800);  // eax = ScreenRecord; (mode): records page builder
GUEST_DECLARE(00082D70);  // eax = 1 / 0, ebx = ScreenRecord: the records page
GUEST_DECLARE(000842A0);
GUEST_DECLARE(00084360);  // eax = 1 / 0, ecx = ScreenRecord: the sound page switch
GUEST_DECLARE(000844C0);
GUEST_DECLARE(000845D0);

// Reached from the front end's title screen and main menu.
GUEST_DECLARE(00083F20);  // eax = ScreenRecord; (argument): opens the options menu
GUEST_DECLARE(00084FD0);  // eax = ScreenRecord; (argument): opens the music page
