// The SoundVoiceTable: 64 sound requests posted by game code and started by
// the per-frame service, at most one per frame; and the SoundEnableMask.
//
// SoundRequestSlot (16 bytes): +0 u16 sound id (0 = free), +2 u16 parameter
// (read back signed), +6 u16 frames still to wait, +8 u16 the third argument
// (kept, never read).
// Sound id: bits 0-7 request number, bits 8-11 category (2 music, 3 effects),
// bit 12 stop flag (in a SoundEffectControl call only).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::sound {

constexpr uint32_t kRequestSlots = 64;
constexpr uint32_t kRequestTable = 0x9BCA30;
constexpr uint32_t kRequestSlotSize = 16;
constexpr uint32_t kRequestCount = 0x9BD058;
constexpr uint32_t kEnableMask = 0x9BC8C8;

namespace enable {
constexpr uint32_t kSmallCodes = 0x01;  // codes -255..255 may start
constexpr uint32_t kOtherCodes = 0x02;  // every other code may start
constexpr uint32_t kNoEffects = 0x04;   // no effect starts at all
constexpr uint32_t kMusic = 0x10;
constexpr uint32_t kNoMusic = 0x20;
}  // namespace enable

inline uint32_t RequestSlot(uint32_t i) {
  return kRequestTable + kRequestSlotSize * i;
}

// Frees every slot and sets the count to 0.
void ClearRequests();

}  // namespace game::sound

GUEST_DECLARE(000C2CF0);  // SoundEffectControl(id, param, third, delay) -> 1, or 0 refused
GUEST_DECLARE(000C2900);  // the per-frame service
GUEST_DECLARE(000C20F0);  // (number, param, 0, 0) -> 1: music control
GUEST_DECLARE(000C2610);  // (number, param, 0, 0) -> 1: sound effects
GUEST_DECLARE(000C28C0);  // (value) -> value: sets the SoundEnableMask
GUEST_DECLARE(000C28E0);  // (bits) -> the mask with those bits cleared
GUEST_DECLARE(000C2E30);  // (stage) -> 1: posts the stage's music
