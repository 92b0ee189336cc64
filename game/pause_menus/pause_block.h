// The pause block, the handlers' data blocks and what the three pause menus
// share: pausing, the port lock, the resume countdown, the end, and the
// state dispatch through the image's tables.
//
// The pause block (the pause record): game/pads/pause.h.
//
// Handler data block: +0 MenuSelectionRecord, +28 state, then per mode: mode
// 1 +32 result, +36 port lock; modes 2 and 3 +32 frame counter, +36 result,
// +40 port lock; mode 3 +44.. the settings.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/classes/class_registry.h"
#include "game/display_record/display_record.h"
#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "game/overlay/overlay.h"
#include "game/pads/menu_selection.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/pads/player_ports.h"
#include "game/pads/value_steppers.h"
#include "game/pads/vibration.h"
#include "game/render_device/render_device.h"
#include "game/resources/resource_cache.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/printf.h"

namespace pause_menus {

constexpr uint32_t kPauseWord = pads::pause::kWord, kPauseState = pads::pause::kState,
                   kStepMask = pads::pause::kAdvance;
constexpr uint32_t kHandler = pads::pause::kHandler, kSavedPreset = pads::pause::kSavedPreset;
constexpr uint32_t kGameHeap = game::heap::kGameHeap;
constexpr uint32_t kPageWord = 0x9BFB9C;      // results of screens and sub-tasks
constexpr uint32_t kEventCounter = 0x9BFB94;  // counts the pages that ended
constexpr uint32_t kCombinedPad = pads::kCombined;
constexpr uint32_t kPortPads = pads::kPlayerStates, kPortPadSize = pads::kPortStateSize;
constexpr uint32_t kGameOptionsA = match_setup::kOptionsA,
                   kOptionFlags = match_setup::kOptionsAFlags;

namespace pad {
constexpr uint32_t kRepeat = pads::word::kRepeat, kHeld = pads::word::kHeld,
                   kPressed = pads::word::kPressed, kPortStatus = pads::word::kStatus;
}
constexpr uint32_t kPauseButton = 0x10, kConfirm = 0x110, kCancel = 0x220;
constexpr uint32_t kStepButton = 0x2000, kFreezeButtons = 0xC000;

// MenuSelectionRecord fields.
namespace menu {
constexpr uint32_t kState = 2, kMarkerOff = 4, kStyle = 5, kCount = 6, kItem = 7, kParent = 12,
                   kOwner = 16;
}
constexpr uint8_t kMenuFrozen = 248, kSubTaskEnded = 249;

// Handler and task state words.
constexpr uint32_t kStateOffset = 28;
constexpr uint32_t kLastDispatched = 241;
constexpr uint32_t kFinishing = 240;
constexpr uint32_t kEnded = 0xFFFFFFFF;

constexpr int16_t kStandStill = 15;

// Menu sound parameters (id 0x300).
enum Sound : uint32_t { kPauseSound = 2, kResume = 4, kLeave = 5, kConfirmSound = 6, kStep = 8 };

inline int16_t Half(uint32_t a) {
  return static_cast<int16_t>(guest::Read16(a));
}
inline void SetHalf(uint32_t a, int32_t v) {
  guest::Write16(a, static_cast<uint16_t>(v));
}
inline int32_t Signed(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}
inline uint8_t MenuState(uint32_t record) {
  return guest::Read8(record + menu::kState);
}
inline void SetMenuState(uint32_t record, uint8_t v) {
  guest::Write8(record + menu::kState, v);
}
inline uint8_t Item(uint32_t record) {
  return guest::Read8(record + menu::kItem);
}

// The pause word as the handlers return it (sign-extended).
inline uint32_t PauseWordResult() {
  return static_cast<uint32_t>(static_cast<int32_t>(Half(kPauseWord)));
}
inline void SetPauseWord(int32_t v) {
  SetHalf(kPauseWord, v);
}
// pause state XOR step mask, written as the pause word.
void WordFromState();

void PostSound(X86Context& ctx, uint32_t parameter);
// A message's low 16 bits, as the menu procedures read it.
inline uint16_t Message(const X86Context& ctx) {
  return static_cast<uint16_t>(guest::Arg(ctx, 1));
}

// How one mode pauses and resumes.
struct PauseMode {
  uint32_t lock_offset;  // where the handler keeps its port lock
  bool extras;           // vibration, volume and display preset
  int16_t resume_frames;
};

// Pause state 0 and negative (the game runs or counts down to running):
// returns true when it handled the frame; the pause word is then written.
bool RunningOrCountingDown(X86Context& ctx, uint32_t data, uint32_t pad_record,
                           const PauseMode& mode);
// Paused: the locked port's masks over the pad record and the step mask
// cleared; false while a sub-task holds the menu.
bool PausedMenuFree(uint32_t data, uint32_t pad_record, const PauseMode& mode);
// One menu step, unless a freeze button is held.
void MenuStep(X86Context& ctx, uint32_t data, uint32_t pad_record);
// Resume: sound, and the game stands still `resume_frames` more frames.
void Resume(X86Context& ctx, const PauseMode& mode);
// The end block: the handler goes and its block is freed; eax = -1.
void EndHandler(X86Context& ctx, uint32_t data, uint32_t result_offset);
// The fade-out, the flags and the volume restore of a quit or reset.
void DisplaySequence(X86Context& ctx);

// The block a state word selects through the image's byte and block tables:
// -1 above the dispatched states, else the table's case (kUnknown for an
// entry the routine does not know; the caller then jumps to it).
struct StateTables {
  uint32_t bytes;
  guest::JumpTable blocks;
  int Select(uint32_t state, uint32_t& entry) const {
    entry = guest::ByteTableEntry(bytes, state);
    return blocks.Case(entry);
  }
};

// A handler's block for its state word; kBeyondTables (eax is then the
// pause word) when the state is above the tables.
constexpr int kBeyondTables = -2;
int HandlerBlock(uint32_t data, const StateTables& tables, uint32_t& entry, X86Context& ctx);

// A handler's menu: procedure and items, result 0, no port locked until a
// pause names one; the display-list menus print no text-list markers.
void BuildMenu(X86Context& ctx, uint32_t data, uint32_t procedure, uint8_t items,
               const PauseMode& mode, uint32_t result_offset, bool display_list);

}  // namespace pause_menus

GUEST_DECLARE(0007A6E0);  // the same on the other direction pair
GUEST_DECLARE(0007A7C0);  // stepper with direction (+1, -1, 0)
GUEST_DECLARE(0007A870);  // the same, counting missing pads
GUEST_DECLARE(0007A950);  // off / on label (ignored, value)
