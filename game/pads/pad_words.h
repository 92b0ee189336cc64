// The per-player pad words the whole game reads, and the neighbours the pad
// layers call by address until their own modules exist.
//
// PadPortState (64 bytes, guest memory, players 0..3 at 0x9C10E0 + 64 player),
// refreshed once per frame by the pad frame update; a fifth, the combined
// record at 0x9C11E0, holds the players' +32..+44 ORed together and -1 at +56
// when a player has no pad:
//   +4, +8  left stick X and Y at full deflection (-1, 0 or 1, as unsigned floats)
//   +28 previous held  +32 repeat  +36 held  +40 pressed  +44 released
//   +56 status of the player's port (0 open, -1 none)
//   +60 release latch: cleared on the first update without any of 0x610 held
//   +0, +12..+27, +48, +52 belong to other game code.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace pads {

constexpr uint32_t kPlayerStates = 0x9C10E0;
constexpr uint32_t kCombined = 0x9C11E0;
constexpr uint32_t kPortStateSize = 64;
namespace word {
constexpr uint32_t kStickX = 4, kStickY = 8, kPrevious = 28, kRepeat = 32, kHeld = 36,
                   kPressed = 40, kReleased = 44, kStatus = 56, kLatch = 60;
}

constexpr uint32_t PlayerState(uint32_t player) {
  return kPlayerStates + kPortStateSize * player;
}

// The combined record's words.
namespace combined {
constexpr uint32_t kRepeat = kCombined + word::kRepeat, kHeld = kCombined + word::kHeld,
                   kPressed = kCombined + word::kPressed, kReleased = kCombined + word::kReleased,
                   kStatus = kCombined + word::kStatus;
}

constexpr uint32_t kButtonStart = 0x10;
constexpr uint32_t kStickRight = 0x80008, kStickLeft = 0x40004;

// Sound requests (id, parameter, a, b) the pad layers post.
constexpr uint32_t kMenuSound = 0x300;
enum SoundParameter : uint32_t {
  kPauseSound = 2,
  kResumeSound = 4,
  kQuitSound = 5,
  kVerticalStep = 7,
  kHorizontalStep = 8
};
void PostSound(X86Context& ctx, uint32_t parameter);
// The text list's formatted print of a game-image text.
void PrintText(X86Context& ctx, uint32_t text);

}  // namespace pads

GUEST_DECLARE(0007B700);  // (preset) -> the preset selected before
GUEST_DECLARE(0007B7E0);  // pad frame update
