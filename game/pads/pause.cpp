// Pause control: start toggles the pause word the rest of the game tests,
// one button lets single frames run while paused, start with that button
// quits; a game mode may install an in-game menu that takes the pad instead,
// and scripts pause for a number of frames.
//
// The pause record: game/pads/pause.h.
#include "game/pads/pause.h"
#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;
using namespace pads::pause;

namespace {

constexpr uint32_t kPauseEnabled = 0x9BFAF8, kDebugLevel = match_setup::kOptionsALevel,
                   kDebugFlags = match_setup::kOptionsAFlags;
constexpr uint32_t kPauseLabel = 0x143730;
constexpr uint32_t kAdvanceButton = 0x2000, kLabelHiders = 0xC000;
constexpr int16_t kPaused = 15, kScriptedPause = 8, kResumeFrames = -4;

int16_t Get(uint32_t a) {
  return static_cast<int16_t>(guest::Read16(a));
}
void Set(uint32_t a, int16_t v) {
  guest::Write16(a, static_cast<uint16_t>(v));
}

int32_t Step(X86Context& ctx, uint32_t pad) {
  if (Get(kAdvance) < 0) {
    Set(kWord, 0);
    return 0;
  }
  if (const int16_t countdown = Get(kScripted)) {
    Set(kScripted, static_cast<int16_t>(countdown - 1));
    Set(kWord, Get(kState));
    if (countdown == 1) {
      Set(kWord, 0);
      Set(kState, 0);
    }
    return Get(kWord);
  }
  if (guest::Read16(kPauseEnabled) == 0) return Get(kWord);
  if (const uint32_t handler = guest::Read32(kHandler)) {
    return static_cast<int32_t>(guest::CallAddress(ctx, handler, {guest::Read32(kBlock), pad}));
  }
  const int16_t state = Get(kState);
  const uint32_t pressed = guest::Read32(pad + word::kPressed);
  const uint32_t held = guest::Read32(pad + word::kHeld);
  if (state < 0) {
    Set(kState, static_cast<int16_t>(state + 1));
    Set(kWord, kPaused);
    return kPaused;
  }
  if (state == 0) {
    if (pressed & kButtonStart) {
      PostSound(ctx, kPauseSound);
      Set(kState, kPaused);
      Set(kAdvance, 0);
      guest::Write32(kSavedPreset, guest::Call(ctx, sub_0007B700, {1}));
      Set(kWord, kPaused);
    } else {
      Set(kWord, Get(kAdvance));
    }
    return Get(kWord);
  }
  Set(kAdvance, 0);
  if ((held & kLabelHiders) == 0) PrintText(ctx, kPauseLabel);
  if (pressed & kButtonStart) {
    guest::Call(ctx, sub_0007B700, {guest::Read32(kSavedPreset)});
    if (held & kAdvanceButton) {
      PostSound(ctx, kQuitSound);
      return -1;
    }
    PostSound(ctx, kResumeSound);
    Set(kState, kResumeFrames);
    Set(kAdvance, 0);
    Set(kWord, kPaused);
    return kPaused;
  }
  if (guest::Read32(pad + word::kRepeat) & kAdvanceButton) Set(kAdvance, kPaused);
  Set(kWord, static_cast<int16_t>(state ^ Get(kAdvance)));
  return Get(kWord);
}

}  // namespace

// PauseStep (pad state) -> the pause word of this frame, the menu handler's
// result, or -1 for quit.
GUEST_FUNCTION(0007BB10) {
  ctx.eax = static_cast<uint32_t>(Step(ctx, guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// (frames): a scripted pause of that many frames; 0 ends one.
GUEST_FUNCTION(0007BA50) {
  const int16_t frames = static_cast<int16_t>(guest::Arg(ctx, 0));
  Set(kState, kScriptedPause);
  Set(kScripted, frames);
  if (frames == 0) {
    Set(kWord, 0);
    Set(kState, 0);
  }
  guest::Return(ctx);
}

// (mode) -> 0: a fresh record; a negative mode switches pause control off,
// modes 1..3 install an in-game menu.
GUEST_FUNCTION(0007BA80) {
  const int32_t mode = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Fill(kRecord, 0, 16);
  struct Menu {
    uint32_t size, handler;
  };
  constexpr Menu kMenus[] = {{40, 0x585B0}, {44, 0x557B0}, {68, 0x57DA0}};
  if (mode < 0) {
    Set(kAdvance, -1);
  } else if (mode >= 1 && mode <= 3 && (mode != 1 || guest::Read16(kDebugLevel) != 0)) {
    const Menu& m = kMenus[mode - 1];
    const uint32_t block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, m.size});
    // Without a block the menu is not installed: nothing is written at 0.
    if (block) {
      guest::Write32(block + 28, 0);
      if (mode == 3) {
        constexpr uint16_t kWords[] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        for (uint32_t i = 0; i < 11; ++i) guest::Write16(block + 44 + 2 * i, kWords[i]);
        guest::Write8(kDebugFlags, guest::Read8(kDebugFlags) | 4);
      }
      guest::Write32(kBlock, block);
      guest::Write32(kHandler, m.handler);
    }
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Frees the menu's data block; the handler stays installed.
GUEST_FUNCTION(0007BAE0) {
  if (const uint32_t block = guest::Read32(kBlock)) {
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
    guest::Write32(kBlock, 0);
  }
  guest::Return(ctx);
}

// (ignored) -> byte +2 of the configuration record, which also becomes byte
// +1; byte +3 is cleared.
GUEST_FUNCTION(0007AA50) {
  const uint8_t v = guest::Read8(kConfig + 2);
  guest::Write8(kConfig + 1, v);
  guest::Write8(kConfig + 3, 0);
  ctx.eax = v;
  guest::Return(ctx);
}
