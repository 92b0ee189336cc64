// The save-data dialogs: the flows that load the player's SaveImage from
// storage unit 0 and write it back, the message screens they draw every
// frame and the wrappers through which they reach the storage units. Their
// state is guest words at fixed addresses; this header names them once.
//
// The storage-unit table and the frame services belong to other areas; they
// are called by name.
#pragma once

#include <cstdint>

#include "game/pads/pad_words.h"
#include "game/storage_units/storage_units.h"
#include "runtime/cpu/guest_function.h"

namespace game::save_dialogs {

// Module globals.
constexpr uint32_t kDialogFlags = 0x9A7650;
constexpr uint32_t kUnitStamp = 0x9A7654;
constexpr uint32_t kModalBusy = 0x9A7658;
constexpr uint32_t kWorkBlock = 0x9A764C;
constexpr uint32_t kLoadBuffer = 0x9A765C;
constexpr uint32_t kSaveBuffer = 0x9A7660;
constexpr uint32_t kFallbackBuffer = 0x9A7664;
constexpr uint32_t kNewSaveBuffer = 0x9A7668;
constexpr uint32_t kMessageVariant = 0x9C0EA8;
constexpr uint32_t kMessageBlink = 0x9A7638;

// The removal handlers' words of units 0 and 1.
constexpr uint32_t kUnitFlags[2] = {0x9A768C, 0x9A7690};
constexpr uint32_t kUnitStatus[2] = {0x9A7680, 0x9A7684};

// The combined pad word and the bits the dialogs answer to.
constexpr uint32_t kPadWord = pads::combined::kPressed;
constexpr uint32_t kPadYes = 0x40004, kPadNo = 0x80008, kPadConfirm = 0x110;

// Dialog flag bits.
constexpr uint32_t kTranslucentPanel = 0x1;

// Message ids the wrappers answer with (0 is success).
namespace message {
constexpr uint32_t kPending = 23, kReadFailed = 27, kWriteFailed = 32, kNoRoom = 36,
                   kUnitFailed = 47, kFreeSpaceFailed = 57, kNoFreeBlock = 59, kBadSave = 64,
                   kGeneral = 67, kCreateFailed = 68, kUnitFull = 69, kRemoved = 70,
                   kUnformatted = 71, kDamaged = 72;
}  // namespace message

// How many times a wrapper asks the unit to settle before giving up.
constexpr int kSettleTries = 10;

// The storage-unit table (cdecl, unit first; storage_units/storage_units.h).
namespace unit {
constexpr X86Function kRefresh = sub_000BF0B0;       // (unit) -> 1 when present
constexpr X86Function kAbsent = sub_000BF0F0;        // (unit) -> 1 when flag bit 0 is clear
constexpr X86Function kFlagBit1 = sub_000BF110;      // (unit)
constexpr X86Function kStatus = sub_000BF150;        // (unit)
constexpr X86Function kValue = sub_000BF170;         // (unit): the save size
constexpr X86Function kRecord = sub_000BF180;        // (unit): its 108-byte record
constexpr X86Function kSettle = sub_000BF190;        // (unit, phase) -> 0 when settled
constexpr X86Function kOpen = sub_000BF2A0;          // (unit)
constexpr X86Function kFreeSpace = sub_000BF3B0;     // (unit)
constexpr X86Function kPrepare = sub_000BF440;       // (unit, a, b)
constexpr X86Function kCreateSave = sub_000BF610;    // (unit, descriptor, 1)
constexpr X86Function kPoll = sub_000BF6E0;          // (unit)
constexpr X86Function kRead = sub_000BF7F0;          // (unit, a, b, c, 1)
constexpr X86Function kWrite = sub_000BF930;         // (unit, a, b, c, 1)
constexpr X86Function kRefreshSpace = sub_000BF540;  // (unit, 3)
constexpr X86Function kDeleteSave = sub_000BF770;    // (unit, descriptor)
constexpr X86Function kFinish = sub_000BFAA0;        // (unit)
constexpr X86Function kClose = sub_000BFA30;         // (unit)
constexpr X86Function kCheck = sub_000BFB30;         // (unit)
constexpr X86Function kWaitPending = sub_000BFD10;   // (unit)
constexpr X86Function kPresent = sub_000BFD90;       // (unit) -> 1 when present
constexpr X86Function kMissing = sub_000BFDF0;       // (unit) -> nonzero when missing
}  // namespace unit

// The storage-unit table's routines the top-level flows also use.
namespace unit {
constexpr X86Function kReset =
    sub_000BF010;  // (close flag): resets the table, closing an open search
constexpr X86Function kErrorFlag = sub_000BF130;  // (unit) -> 1 when its flag 0x10 is set
constexpr X86Function kSetStatus = sub_000BF160;  // (unit, code)
}  // namespace unit

// The wrappers' switches in the game image.
constexpr uint32_t kCheckBytes = 0xBA604, kCheckCases = 0xBA5EC;    // 13 statuses
constexpr uint32_t kOpenBytes = 0xBA6E4, kOpenCases = 0xBA6D0;      // 16 statuses
constexpr uint32_t kDeleteBytes = 0xBA8A4, kDeleteCases = 0xBA810;  // r + 128

}  // namespace game::save_dialogs

// Storage wrappers and the checksum.
GUEST_DECLARE(000BA4B0);  // (mask) -> flags &= mask
GUEST_DECLARE(000BA4C0);  // (mask) -> flags & mask
GUEST_DECLARE(000BA4D0);  // (buffer, count) -> byte sum
GUEST_DECLARE(000BA4F0);  // (unit)
GUEST_DECLARE(000BA510);  // (unit)
GUEST_DECLARE(000BA620);  // (unit)
GUEST_DECLARE(000BA700);  // (unit)
GUEST_DECLARE(000BA740);  // (unit, a, b)
GUEST_DECLARE(000BA7A0);  // (unit, a, b)
GUEST_DECLARE(000BA8B0);  // (unit)
GUEST_DECLARE(000BA8D0);  // (unit, a, b, c)
GUEST_DECLARE(000BA930);  // (unit, a, b, c)
// Removal handlers of units 0 and 1 (no arguments).
GUEST_DECLARE(000BEFB0);
GUEST_DECLARE(000BEFE0);
// Load and save step groups (record, step, &message, work).
GUEST_DECLARE(000BB880);
GUEST_DECLARE(000BBC00);
GUEST_DECLARE(000BBF40);  // the fallback save
GUEST_DECLARE(000BC460);  // new save
// Message screens.
GUEST_DECLARE(000BA990);  // (unit, id, flags)
// The top-level flows: the save flow (quick) -> 0 when it did nothing, else
// 1; the tasks' starters (argument) -> the task's data; their handlers
// (data, message) -> 0.
GUEST_DECLARE(000BE110);
GUEST_DECLARE(000BEF90);
GUEST_DECLARE(000BE8B0);
GUEST_DECLARE(000BE0F0);
GUEST_DECLARE(000BDBD0);

// The error screens, the unit operation and the start-up load flow.
namespace game::save_dialogs {
// The pad bit that asks for the console's storage management.
constexpr uint32_t kPadStorage = 0x200;
// The image launch (stdcall: path, launch data) and the word holding the
// address of the string whose first character names the save drive.
constexpr uint32_t kImageLaunch = 0xDF50B;
constexpr uint32_t kDriveString = 0x1411F0;
}  // namespace game::save_dialogs
GUEST_DECLARE(000BB6A0);  // unit operation steps (record, step, &message)
GUEST_DECLARE(000BCB00);  // start-up error screens (record, step, &message)
GUEST_DECLARE(000BCFE0);  // load task error screens (record, step, &message)
GUEST_DECLARE(000BD180);  // save error screens (record, step, &message)
GUEST_DECLARE(000BD5E0);  // StartupLoadFlow(keep_layer) -> 0 once it has run, else 1
GUEST_DECLARE(000BD62D);  // its frame loop, entered with the record in esi
