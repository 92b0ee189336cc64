// The sound and movie test screens: blocking frame loops around a screen
// routine that gets a local record like task data. The record's first 24
// bytes are a menu selection record; +28 the screen state (0 set-up, 1
// running, 240 leaving, -1 done), +32 the page handed back on leaving.
#pragma once

#include <cstdint>

#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_function.h"

namespace game::test_screens {

constexpr uint32_t kRecordBytes = 72;
constexpr uint32_t kState = 28, kPage = 32;
constexpr int32_t kSetUp = 0, kRunning = 1, kLeaving = 240, kDone = -1;

// Main-loop words.
constexpr uint32_t kLeaveWord = 0x9BFB8C, kLeaveWord2 = 0x9BFB90, kPageWord = 0x9BFB9C;
constexpr uint32_t kExtraUpdates = 0x9BFB7C;

// Combined pad words: all buttons, pressed this frame, and the third word.
constexpr uint32_t kPadHeld = pads::combined::kRepeat, kPadPressed = pads::combined::kPressed,
                   kPadThird = pads::combined::kReleased;
constexpr uint32_t kConfirmButtons = 0x110, kCancelButtons = 0x220, kBackButton = 0x10;

// The menu sound of leaving: SoundEffectControl(0x300, 6, 0x7F00, 0).
constexpr uint32_t kMenuSound = 0x300, kMenuSoundParameter = 6, kFullVolume = 0x7F00;

// Sound test record fields (i16 unless noted).
namespace sound {
constexpr uint32_t kOnOff = 36, kMusicState = 38, kBankSelector = 40, kEntry = 42,
                   kEnvironment = 44, kEnvironmentA = 46, kEnvironmentB = 48, kPresetFourth = 50,
                   kTrack = 52, kCleared54 = 54, kCleared56 = 56, kOption = 58, kStreamPercent = 60,
                   kEffectsPercent = 62, kMirrored = 66, kBankKind = 68, kBanksLoaded = 70;
constexpr uint32_t kOptionWord = 0x9BFAE8, kStreamOptionWord = 0x9BFAEC,
                   kEffectsOptionWord = 0x9BFAEA, kMirroredWord = 0x9923E0;
}  // namespace sound

// Movie test record field.
constexpr uint32_t kMovieNumber = 36;

}  // namespace game::test_screens

GUEST_DECLARE(000C3C30);  // (record, message) -> 0: the sound test screen
GUEST_DECLARE(000C3C6A);  // its leaving steps from the bank release on, as an entry
GUEST_DECLARE(000C2EE0);  // (record, code) -> 0 or 1: its item procedure
GUEST_DECLARE(000C3D80);  // (ignored) -> leave word: the sound test loop
GUEST_DECLARE(000C4950);  // (ignored) -> leave word: the movie test loop
GUEST_DECLARE(000C48A0);  // (record, message) -> 0: the movie test step
GUEST_DECLARE(000C47C0);  // (record, code) -> 0 or 1: its item callback
