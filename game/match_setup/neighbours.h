// What the match set-up reaches outside its own records: main-loop and pad
// words, and the routines of the rest of the match code, declared below and
// called by name.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/heap/game_heap.h"
#include "game/match_setup/save_image.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/pads/player_ports.h"
#include "game/pads/vibration.h"
#include "game/sound/requests.h"
#include "game/system/empty_routine.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace match_setup {

// Main-loop words.
constexpr uint32_t kMainMode = 0x9BFB84;
constexpr uint32_t kLeaveWord = 0x9BFB8C;
constexpr uint32_t kSlotDataWord = 0x9A5438;
constexpr uint32_t kIdleWord = 0x9BEC8C;
constexpr uint32_t kFrontEndPause = 0x9A7158;
constexpr int32_t kModeSkipsAll = 7, kModeNine = 9, kModeAfterMatch = 3, kModeReaction = 5;

// Pad words: port p's state and the combined record (game/pads/pad_words.h).
constexpr uint32_t kPadStates = pads::kPlayerStates, kPadStateSize = pads::kPortStateSize;
constexpr uint32_t kPadCombined = pads::kCombined;
namespace pad {
constexpr uint32_t kRepeat = pads::word::kRepeat, kHeld = pads::word::kHeld,
                   kPressed = pads::word::kPressed, kReleased = pads::word::kReleased,
                   kStatus = pads::word::kStatus;
}
constexpr uint32_t kPressStart = 0x10, kPressConfirm = 0x100;
inline uint32_t PadWord(uint32_t p, uint32_t word) {
  return guest::Read32(kPadStates + kPadStateSize * p + word);
}

// The pause block (game/pads/pause.h).
constexpr uint32_t kPauseWord = pads::pause::kWord;  // i16
constexpr uint32_t kPauseState = pads::pause::kState, kPauseMask = pads::pause::kAdvance,
                   kPauseCountdown = pads::pause::kScripted;
constexpr uint32_t kPauseData = pads::pause::kBlock;  // the pause handler's data block
constexpr uint32_t kPauseDataMode = 44;               // i16 in that block

// Sound service flags and the menu sound.
constexpr uint32_t kSoundFlags = 0x9BC8C8;
constexpr uint32_t kMenuSound = 0x300, kSoundLevel = 0x7F00;
constexpr uint32_t kJoinSound = 6, kCountSound = 4;

// Task messages and the set-up task.
constexpr uint32_t kSetupTaskHandler = 0x418B0, kSetupTaskData = 8;
constexpr uint32_t kSetupTaskPriority = 2;
constexpr uint32_t kMessageRequest = 2, kMessageLeave = 1;

// The name a ranking entry is made under when no initials were given (data).
namespace neighbour {
constexpr uint32_t kDefaultName = 0x141BE4;
}  // namespace neighbour

// Addresses read from the guest's own tables (the ports' join routines) are
// called through here.
inline uint32_t CallNeighbour(X86Context& ctx, uint32_t address,
                              std::initializer_list<uint32_t> args = {},
                              const guest::Registers& regs = {}) {
  return guest::CallAddress(ctx, address, args, regs);
}

}  // namespace match_setup

// The set-up's own routines that other files of it call.
GUEST_DECLARE(0003FA60);
GUEST_DECLARE(0003FA90);
GUEST_DECLARE(0003FAD0);
GUEST_DECLARE(0003FB60);  // apply GameOptions B
GUEST_DECLARE(0003FC10);  // apply GameOptions A
GUEST_DECLARE(0003FC80);  // (block): set-up block reset
GUEST_DECLARE(0003FDE0);
GUEST_DECLARE(0003FE20);
GUEST_DECLARE(00040580);  // (port) -> port object
GUEST_DECLARE(000407F0);
GUEST_DECLARE(000408C0);
GUEST_DECLARE(00040900);
GUEST_DECLARE(000409C0);
GUEST_DECLARE(00040A00);
GUEST_DECLARE(00040A40);
GUEST_DECLARE(00040A60);
GUEST_DECLARE(00040A80);
GUEST_DECLARE(00040A90);
GUEST_DECLARE(00040B10);
GUEST_DECLARE(00040B40);
GUEST_DECLARE(00040B70);  // (x) -> the first counting port's timer in seconds, or -1
GUEST_DECLARE(00040BC0);
GUEST_DECLARE(00040CB0);
GUEST_DECLARE(00040CE0);
GUEST_DECLARE(00040D50);  // (x) -> whether a waiting port pressed its button
GUEST_DECLARE(00040DE0);
GUEST_DECLARE(00040E20);  // (x): set-up argument, then task message 2
GUEST_DECLARE(00040E40);
GUEST_DECLARE(000413E0);
GUEST_DECLARE(00041440);
GUEST_DECLARE(00041620);
GUEST_DECLARE(00041860);  // (x): end-of-round bookkeeping
GUEST_DECLARE(000418B0);
GUEST_DECLARE(00041B30);
GUEST_DECLARE(00058A20);
GUEST_DECLARE(00058B20);
GUEST_DECLARE(00058B40);
GUEST_DECLARE(00059460);
GUEST_DECLARE(00059500);
GUEST_DECLARE(000595B0);
GUEST_DECLARE(00059670);  // (record, port): one step of the port's machine
GUEST_DECLARE(00059980);  // (record, port, 0): initialises a port record
GUEST_DECLARE(00059A00);
GUEST_DECLARE(0005A650);
GUEST_DECLARE(0005A730);
GUEST_DECLARE(0005A860);
GUEST_DECLARE(0003B9D0);
GUEST_DECLARE(0003B8D0);  // (port record, k): match statistics
GUEST_DECLARE(0003B960);  // (port record, k): round statistics
GUEST_DECLARE(0003FFB0);
GUEST_DECLARE(00040F40);
GUEST_DECLARE(00041050);
GUEST_DECLARE(00059AF0);
GUEST_DECLARE(00059BB0);
GUEST_DECLARE(00059CA0);
GUEST_DECLARE(000412A0);
GUEST_DECLARE(0003B7C0);  // leave statistics (record, kind)
GUEST_DECLARE(00040C60);  // stage accounting ()
GUEST_DECLARE(00041390);  // new round (flags)
GUEST_DECLARE(00040700);  // two-object scene (x)
GUEST_DECLARE(000411C0);  // ending check () -> 0 to start a round
GUEST_DECLARE(000414C0);  // results step ()
GUEST_DECLARE(00059610);  // status display (record)
GUEST_DECLARE(0005A940);  // (initials) -> 0

namespace match_setup {
inline void PostMenuSound(X86Context& ctx, uint32_t parameter) {
  guest::Call(ctx, sub_000C2CF0, {kMenuSound, parameter, kSoundLevel, 0});
}
}  // namespace match_setup
