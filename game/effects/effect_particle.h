// EffectParticle: one particle of the data-driven effects, 152 bytes of guest
// memory that sit in the free list or in exactly one of the sixteen particle
// lists. Records are reused without clearing; the creator sets what it owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct EffectParticle {
  uint32_t next;               // next in its list or in the free list
  uint32_t flags;              // kGravity...
  uint8_t bank;                // EffectBank number
  uint8_t texture_set;         // within the bank
  uint8_t frame;               // current frame of the texture set
  uint8_t draw_byte;           // read by the drawers
  uint16_t lerp_a_left;        // scalar-A countdown
  uint16_t colour_a_length;    // 0: no colour-A fade
  uint16_t colour_b_length;    // 0: no colour-B fade
  uint8_t colour_a[4];         // current, channels in memory order
  uint8_t colour_b[4];         // current
  uint16_t wait;               // frames until the program resumes; 0 halted
  uint8_t loop_count;          // program loop counter
  uint8_t list;                // 0..15
  uint16_t serial;             // owner serial
  uint32_t program;            // program base, 0 = none
  uint16_t resume;             // resume offset from the base
  uint16_t mark;               // restart offset
  uint16_t loop_start;         // loop start offset
  uint16_t life;               // dies when it counts down to 0
  float velocity[3];           // orbit: azimuth, radius scale, height
  float gravity;               // orbit: tilt about x
  float drag;                  // orbit: tilt about y
  float position[3];           // relative to the attachment's origin when held
  float scalar_a;              // the drawers' size
  float scalar_b;              // drawer-defined
  uint16_t pair1_length;       // 0: no pair-1 fade
  uint8_t draw_mode;           // draw mode byte
  uint8_t pair1[2];            // current
  uint8_t group_base;          // added to the programs' group operands
  uint16_t pair2_length;       //
  uint16_t pair3_length;       //
  uint16_t lerp_b_left;        // scalar-B countdown
  float scalar_a_target;       //
  float scalar_b_target;       //
  uint16_t colour_a_left;      // fade frames left
  uint16_t colour_b_left;      //
  uint8_t colour_a_target[4];  //
  uint8_t colour_b_target[4];  //
  uint16_t pair2_left;         //
  uint16_t pair3_left;         //
  uint16_t pair1_left;         //
  uint8_t pair1_target[2];     //
  uint8_t pair2[2];            // current
  uint8_t pair3[2];            // current
  uint8_t pair2_target[2];     //
  uint8_t pair3_target[2];     //
  float draw_parameter;        // valid with kDrawParameter
  uint32_t emitter;            // owning EffectEmitter, counted by its live count
  uint32_t attachment;         // EffectAttachment holding one reference, or 0
  uint32_t values;             // value array written by the program, or 0
  uint32_t callback;           // per-frame callback code, or 0
};
static_assert(sizeof(EffectParticle) == 152);

namespace particle {

#define EFFECT_FIELD(name, member) constexpr uint32_t name = offsetof(EffectParticle, member)
EFFECT_FIELD(kNext, next);
EFFECT_FIELD(kFlags, flags);
EFFECT_FIELD(kBank, bank);
EFFECT_FIELD(kTextureSet, texture_set);
EFFECT_FIELD(kFrame, frame);
EFFECT_FIELD(kDrawByte, draw_byte);
EFFECT_FIELD(kLerpALeft, lerp_a_left);
EFFECT_FIELD(kColourALength, colour_a_length);
EFFECT_FIELD(kColourBLength, colour_b_length);
EFFECT_FIELD(kColourA, colour_a);
EFFECT_FIELD(kColourB, colour_b);
EFFECT_FIELD(kWait, wait);
EFFECT_FIELD(kLoopCount, loop_count);
EFFECT_FIELD(kList, list);
EFFECT_FIELD(kSerial, serial);
EFFECT_FIELD(kProgram, program);
EFFECT_FIELD(kResume, resume);
EFFECT_FIELD(kMark, mark);
EFFECT_FIELD(kLoopStart, loop_start);
EFFECT_FIELD(kLife, life);
EFFECT_FIELD(kVelocity, velocity);
EFFECT_FIELD(kGravity, gravity);
EFFECT_FIELD(kDrag, drag);
EFFECT_FIELD(kPosition, position);
EFFECT_FIELD(kScalarA, scalar_a);
EFFECT_FIELD(kScalarB, scalar_b);
EFFECT_FIELD(kPair1Length, pair1_length);
EFFECT_FIELD(kDrawMode, draw_mode);
EFFECT_FIELD(kPair1, pair1);
EFFECT_FIELD(kGroupBase, group_base);
EFFECT_FIELD(kPair2Length, pair2_length);
EFFECT_FIELD(kPair3Length, pair3_length);
EFFECT_FIELD(kLerpBLeft, lerp_b_left);
EFFECT_FIELD(kScalarATarget, scalar_a_target);
EFFECT_FIELD(kScalarBTarget, scalar_b_target);
EFFECT_FIELD(kColourALeft, colour_a_left);
EFFECT_FIELD(kColourBLeft, colour_b_left);
EFFECT_FIELD(kColourATarget, colour_a_target);
EFFECT_FIELD(kColourBTarget, colour_b_target);
EFFECT_FIELD(kPair2Left, pair2_left);
EFFECT_FIELD(kPair3Left, pair3_left);
EFFECT_FIELD(kPair1Left, pair1_left);
EFFECT_FIELD(kPair1Target, pair1_target);
EFFECT_FIELD(kPair2, pair2);
EFFECT_FIELD(kPair3, pair3);
EFFECT_FIELD(kPair2Target, pair2_target);
EFFECT_FIELD(kPair3Target, pair3_target);
EFFECT_FIELD(kDrawParameter, draw_parameter);
EFFECT_FIELD(kEmitter, emitter);
EFFECT_FIELD(kAttachment, attachment);
EFFECT_FIELD(kValues, values);
EFFECT_FIELD(kCallback, callback);
#undef EFFECT_FIELD
constexpr uint32_t kSize = sizeof(EffectParticle);

// Flags (+4).
constexpr uint32_t kGravityOn = 0x1, kDragOn = 0x2, kOrbit = 0x4, kDrawClassOne = 0x8,
                   kMarked = 0x10, kDrawModeBits = 0x60, kFrameValid = 0x400, kParked = 0x800,
                   kGroupBits = 0x7000, kGroupLeader = 0x8000, kDrawParameterValid = 0x100000,
                   kSubKeyBits = 0xE000000;
constexpr uint32_t kGroupShift = 12, kSubKeyShift = 25;

}  // namespace particle

// The particle store (guest data).
constexpr uint32_t kParticleLists = 0x9C33E0;       // 16 × u32 heads
constexpr uint32_t kParticleFreeList = 0x9A40C8;    // u32
constexpr uint32_t kParticleLiveCount = 0x9C3420;   // u16
constexpr uint32_t kParticleHighWater = 0x9C3422;   // u16
constexpr uint32_t kParticleOrderDirty = 0x9A4088;  // 16 × u32
constexpr uint32_t kParticleSplitHeads = 0x9A4048;  // 16 × u32
constexpr uint32_t kParticleListCount = 16;

inline uint32_t ListHead(uint32_t list) {
  return kParticleLists + 4 * list;
}

}  // namespace game::effects

GUEST_DECLARE(00032360);  // ParticlePoolBuild(n)
GUEST_DECLARE(000323D0);  // ParticlePoolFree()
GUEST_DECLARE(00032440);  // (list) -> head
GUEST_DECLARE(00032450);  // (pred, list) -> linked record or 0
GUEST_DECLARE(000324F0);  // (p, pred): unlink and free
GUEST_DECLARE(000322F0);  // (mask): step every particle
GUEST_DECLARE(00032540);  // (list, first1, first2): order for drawing
GUEST_DECLARE(00030360);  // (p, pred) -> where the runner goes on
