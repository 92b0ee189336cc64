// EffectBillboard: one camera-facing, additively blended textured square at
// the translation of a matrix its caller supplies, with a size and an
// opacity the caller changes over time. No task: it lives until its caller
// destroys the entry, whose release frees the 28-byte GameHeap record.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::billboard {

constexpr uint32_t kFlags = 0, kEntry = 8, kTextureHolder = 12, kMatrix = 16, kSize = 20,
                   kOpacity = 24;
constexpr uint32_t kRecordSize = 28;

constexpr uint32_t kMirrorU = 0x10000, kMirrorV = 0x20000;

constexpr uint32_t kDrawHandler = 0xA46C0;
constexpr uint32_t kRelease = 0x8C180;  // frees the record to the GameHeap
constexpr uint32_t kColourWord = 0x9A7454;
constexpr uint32_t kVertexStride = 24;

}  // namespace game::effects::billboard

GUEST_DECLARE(000A77A0);  // (flags, texture holder, matrix) -> the record, or 0
GUEST_DECLARE(000A1560);  // (flags): the render set-up
