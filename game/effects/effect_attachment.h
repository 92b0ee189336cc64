// EffectAttachment: a counted record (164 bytes) that gives the particles of
// an emitter a common moving origin; and the eight group node slots that bind
// a scene node to each particle group.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct EffectAttachment {
  uint32_t next;          // free list link; 0 while in use
  uint32_t owner;         // owning EffectEmitter or 0
  float origin[3];        // world position, moved by the owner's node
  float angles[3];        //
  uint32_t unused_32;     //
  float scale[3];         //
  uint8_t mode;           // given by the taker; read by the drawers
  uint8_t cleared_49;     //
  uint16_t refs;          // reference count
  float matrix[12];       // built from scale, angles and origin on detach
  uint8_t drawers[56];    // the drawers' own
  uint32_t release_hook;  // code called with the record when the count ends
  uint16_t serial;        // the taker's serial
  uint8_t from_emitter;   // 1 when taken by an emitter start
  uint8_t unused_163;     //
};
static_assert(sizeof(EffectAttachment) == 164);

namespace attachment {

#define EFFECT_FIELD(name, member) constexpr uint32_t name = offsetof(EffectAttachment, member)
EFFECT_FIELD(kNext, next);
EFFECT_FIELD(kOwner, owner);
EFFECT_FIELD(kOrigin, origin);
EFFECT_FIELD(kAngles, angles);
EFFECT_FIELD(kScale, scale);
EFFECT_FIELD(kMode, mode);
EFFECT_FIELD(kCleared49, cleared_49);
EFFECT_FIELD(kRefs, refs);
EFFECT_FIELD(kMatrix, matrix);
EFFECT_FIELD(kReleaseHook, release_hook);
EFFECT_FIELD(kSerial, serial);
EFFECT_FIELD(kFromEmitter, from_emitter);
#undef EFFECT_FIELD
constexpr uint32_t kSize = sizeof(EffectAttachment);

}  // namespace attachment

constexpr uint32_t kAttachmentFreeList = 0x9A3F48;
constexpr uint32_t kAttachmentSize = 0x9A3F4C;       // u16
constexpr uint32_t kAttachmentLiveCount = 0x9C3A82;  // u16
constexpr uint32_t kAttachmentHighWater = 0x9C3762;  // u16

// EffectGroupSlots: slot g holds a counted SceneNode reference or 0.
constexpr uint32_t kGroupSlots = 0x9C3740;
constexpr uint32_t kGroupSlotCount = 8;
inline uint32_t GroupSlot(uint32_t g) {
  return kGroupSlots + 4 * g;
}

}  // namespace game::effects

GUEST_DECLARE(0002BB80);  // (n, size): the pool
GUEST_DECLARE(0002BC20);  // (mode, serial) -> attachment or 0
GUEST_DECLARE(0002BCF0);  // (emitter, mode) -> attachment or 0
GUEST_DECLARE(0002BD10);  // (particle, attachment) -> count or -1
GUEST_DECLARE(0002BD40);  // (emitter, attachment) -> count or -1
GUEST_DECLARE(0002BD70);  // (particle) -> count left or -1
GUEST_DECLARE(0002BDD0);  // (emitter) -> count left or -1
GUEST_DECLARE(0002B920);  // (g, node): bind 1..8, unbind 0
GUEST_DECLARE(0002B9A0);  // (node, g): the node tree's group hook
GUEST_DECLARE(0002B5E0);  // (): release every slot
GUEST_DECLARE(0002B610);  // (particle): release a leader's slot
