// What the front-end screens reach outside their own records: main-loop,
// option, unlock and pad words and the broadcast parameter. The option
// screens' routines they call are declared in options/option_pages.h,
// options/page_input.h and options/page_widgets.h.
#pragma once

#include <cstdint>

#include "game/files/loader_flags.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_memory.h"

namespace frontend {

// Main loop and task messages.
constexpr uint32_t kMainMode = 0x9BFB84;
constexpr uint32_t kSubMode = 0x9BFB88;
constexpr uint32_t kLeaveWord = 0x9BFB8C;
constexpr uint32_t kUiPage = 0x9BFB9C;
constexpr uint32_t kBroadcastParameter = tasks::broadcast::kParameter;
constexpr uint32_t kScreenEvent = 0x100000;
constexpr uint32_t kRecordFilled = 0x100;
constexpr uint32_t kRememberedEntry = 0x95DEA8;
constexpr uint32_t kLoaderFlags = game::files::kLoaderFlags;     // byte
constexpr uint32_t kSkippedIntro = game::files::kLeftOrSkipped;  // the sequence before the title

// Options, unlocks and the pause word.
constexpr uint32_t kOptionsA = match_setup::kOptionsA;         // 16-bit first field
constexpr uint32_t kOptionBits = match_setup::kOptionsAFlags;  // byte
constexpr uint32_t kUnlockWord = 0x9BFB08;                     // entry 9 when nonzero
constexpr uint32_t kUnlockBits = 0x9BFB0C;                     // byte: 1 entry 8, 2 entry 7
constexpr uint32_t kPauseWord = pads::pause::kWord;            // 16-bit

// Combined pad words.
constexpr uint32_t kPadRepeat = pads::combined::kRepeat, kPadHeld = pads::combined::kHeld,
                   kPadPressed = pads::combined::kPressed;
constexpr uint32_t kPadUp = 0x10001, kPadDown = 0x20002, kPadStart = 0x10, kPadConfirm = 0x110,
                   kPadCancel = 0x220;

// Sounds.
constexpr uint32_t kMenuSound = 768, kMenuLevel = 0x7F00;
constexpr uint32_t kCursorSound = 0, kConfirmSound = 6;

inline int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

}  // namespace frontend
