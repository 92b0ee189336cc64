// The game's modes: the blocking frame loops that the main's mode loop runs
// one at a time, the tasks that drive two of them (the demo match and the
// start-up loader) and the unlock announcements shown after a match. All of
// it runs on the game's main guest thread and takes no lock.
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::modes {

// Main-loop words of the game-state block.
constexpr uint32_t kFrameCounter = 0x9BFB78;
constexpr uint32_t kExtraUpdates = 0x9BFB7C;  // update passes left without drawing
constexpr uint32_t kModeWord = 0x9BFB84;
constexpr uint32_t kSubMode = 0x9BFB88;
constexpr uint32_t kLeaveWord = 0x9BFB8C;  // a frame loop runs until it is negative
constexpr uint32_t kLeaveCompanion = 0x9BFB90;
constexpr uint32_t kEventWord = 0x9BFB94;
constexpr uint32_t kBroadcastParameter = tasks::broadcast::kParameter;
constexpr uint32_t kModeFrames = 0x9A6528;
constexpr uint32_t kVibrationTask = 0x9A652C;
constexpr uint32_t kModeChangeCount = 0x9A6534;

// The set-up block of the match code.
constexpr uint32_t kSetupFlags = 0x9C18E0;
constexpr uint8_t kSetupBlocksInput = 0x81;
constexpr uint32_t kSetupMode = 0x9C18F0;
constexpr uint32_t kSetupNextPhase = 0x9C18F4;
constexpr uint32_t kSetupStage = 0x9C1924;
constexpr uint32_t kSetupValue = 0x9C1930;
constexpr uint32_t kUnlockEvents = 0x9C1F68;
constexpr uint32_t kPortActors = match_setup::kActorTable;  // port 0, then port 1 at +4

// GameOptions B fields the modes read and write.
constexpr uint32_t kSaveDialogOption = 0x9BFAFC;    // s16, +28
constexpr uint32_t kUnlockedCharacters = 0x9BFB04;  // byte, +36
constexpr uint32_t kFurtherUnlocks = 0x9BFB08;      // two words, +40 and +44
constexpr uint32_t kFurtherUnlockCount = 0x9BFB38;  // s16, +88; -1 after the last

constexpr uint32_t kPressedButtons = pads::combined::kPressed;

// Task handlers the mode handlers create, and their data sizes.
constexpr uint32_t kVibrationTimerHandler = 0x7AC50;
constexpr uint32_t kDemoMatchHandler = 0x7C340;
constexpr uint32_t kLoaderHandler = 0x7D6C0;
constexpr uint32_t kModeTaskPriority = 5;

// Task-state conventions: the leaving and the finished state.
constexpr uint32_t kStateLeaving = 240, kStateFinished = 241;
constexpr uint32_t kLastTableState = 241;

// Frame loops: steps 2 to 10 of one drawn frame, and the loop of drawn
// frames until the leave word is negative (the script-program mode also
// counts its frames).
void DrawnFrame(X86Context& ctx);
void RunFrames(X86Context& ctx, bool count_mode_frames);
// Leave word and its companion cleared before a frame loop starts.
void ResetLeaveWord();

}  // namespace game::modes

GUEST_DECLARE(0007C8B0);  // ScriptProgramMode(variant) -> leave word
GUEST_DECLARE(0007C9E0);  // MatchMode(set-up mode or negative) -> leave word
GUEST_DECLARE(0007CA5D);  // MatchMode's frame loop and tear-down -> leave word
GUEST_DECLARE(0007DA60);  // LoaderMode(0 creates the loader task) -> leave word
GUEST_DECLARE(0007DB70);  // ScriptProgramStart(value)
GUEST_DECLARE(0007D600);  // DemoScriptStart(value)
GUEST_DECLARE(0007D680);  // ModeChangeRequest(record) -> 1 blocked, 0 sent
GUEST_DECLARE(0007D660);  // ModeChangeClear(record) -> 0
GUEST_DECLARE(0007C340);  // DemoMatchTask(data, message) -> 1 on a leave message
GUEST_DECLARE(0007D6C0);  // LoaderTask(data, message) -> 1 on a leave message
GUEST_DECLARE(0007CB00);  // UnlockAnnouncements(unused) -> 1 shown, 0 nothing new
