// EffectEmitter: a live instance of an emitter template, 148 bytes of guest
// memory, zeroed when first allocated and not cleared on reuse. It sits at a
// position or follows a scene node, gains its rate each frame and makes a
// particle for each threshold its accumulator holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct EffectEmitter {
  uint32_t next;           // next in the active list or the free list
  uint32_t flags;          // template flags, plus kMarked
  float rate;              // below zero: fixed gain of -rate a frame
  float accumulator;       //
  uint32_t node;           // followed or placed-at SceneNode, one reference
  uint16_t life;           // frames left; 0 endless
  uint16_t control;        // kind bits 0..3, kReleaseParticles...
  uint8_t bank;            //
  uint8_t group;           // list of its particles; tick mask bit 16 + group
  uint8_t texture_set;     //
  uint8_t unused_27;       //
  uint16_t serial;         // 256..65535
  uint16_t particle_life;  //
  uint32_t program;        // program base for its particles
  float position[3];       //
  float velocity[3];       //
  float gravity;           //
  float drag;              //
  float particle_size;     //
  float spawn_radius;      //
  float spread;            // spawn angle parameter
  uint32_t live;           // particles whose +136 is this emitter
  uint32_t attachment;     // EffectAttachment or 0
  uint32_t hooks;          // EmitterHooks or 0
  uint32_t unused_92;      //
  float kind[3];           // a, b, c of the kind's start body
  float box[9];            // box edges E0, E1, E2 (rows of three)
  uint16_t box_signs;      // 1, 2, 4: edge a, b, c negative
  uint16_t unused_146;     //
};
static_assert(sizeof(EffectEmitter) == 148);

// EmitterHooks: three guest code addresses an emitter may name, each 0 or
// code: creation (particle), death (particle), value (particle, index, value).
struct EmitterHooks {
  uint32_t creation, death, value;
};
static_assert(sizeof(EmitterHooks) == 12);

namespace emitter {

#define EFFECT_FIELD(name, member) constexpr uint32_t name = offsetof(EffectEmitter, member)
EFFECT_FIELD(kNext, next);
EFFECT_FIELD(kFlags, flags);
EFFECT_FIELD(kRate, rate);
EFFECT_FIELD(kAccumulator, accumulator);
EFFECT_FIELD(kNode, node);
EFFECT_FIELD(kLife, life);
EFFECT_FIELD(kControl, control);
EFFECT_FIELD(kBank, bank);
EFFECT_FIELD(kGroup, group);
EFFECT_FIELD(kTextureSet, texture_set);
EFFECT_FIELD(kSerial, serial);
EFFECT_FIELD(kParticleLife, particle_life);
EFFECT_FIELD(kProgram, program);
EFFECT_FIELD(kPosition, position);
EFFECT_FIELD(kVelocity, velocity);
EFFECT_FIELD(kGravity, gravity);
EFFECT_FIELD(kDrag, drag);
EFFECT_FIELD(kParticleSize, particle_size);
EFFECT_FIELD(kSpawnRadius, spawn_radius);
EFFECT_FIELD(kSpread, spread);
EFFECT_FIELD(kLive, live);
EFFECT_FIELD(kAttachment, attachment);
EFFECT_FIELD(kHooks, hooks);
EFFECT_FIELD(kKind, kind);
EFFECT_FIELD(kBox, box);
EFFECT_FIELD(kBoxSigns, box_signs);
#undef EFFECT_FIELD
constexpr uint32_t kSize = sizeof(EffectEmitter);
// The spherical start body keeps its azimuth and second parameter here.
constexpr uint32_t kAzimuth = kBox, kSphereB = kBox + 4;

constexpr uint32_t kHookCreation = offsetof(EmitterHooks, creation);
constexpr uint32_t kHookDeath = offsetof(EmitterHooks, death);
constexpr uint32_t kHookValue = offsetof(EmitterHooks, value);

// Flags (+4).
constexpr uint32_t kStartFull = 0x100, kParkedEmitter = 0x800, kCameraFacing = 0x10000,
                   kOwnAttachment = 0x20000;
// Control word (+22).
constexpr uint16_t kKindBits = 0xF, kReleaseParticles = 0x80, kOwnsAttachment = 0x100,
                   kFollowsNode = 0x200;

}  // namespace emitter

// Emitter globals (guest data).
constexpr uint32_t kEmitterList = 0x9C3A88;
constexpr uint32_t kEmitterFreeList = 0x9C3A8C;
constexpr uint32_t kEmitterCursor = 0x9C3A90;
constexpr uint32_t kEmitterLiveCount = 0x9C3760;  // u16
constexpr uint32_t kEmitterHighWater = 0x9C3A80;  // u16
constexpr uint32_t kEffectSerial = 0x14CB30;      // u16, shared with particles
constexpr uint32_t kEmitterSpawnHook = 0x9A3F38;  // kinds 9..15 at spawn (emitter, frame)
constexpr uint32_t kPendingPlacements = 0x9A3F3C;
constexpr uint32_t kEmitterKindHook = 0x9A3F44;  // kinds 9..15 at start (emitter)

}  // namespace game::effects

GUEST_DECLARE(00029610);  // EmitterPoolBuild(n)
GUEST_DECLARE(0002AA50);  // () -> emitter taken and linked, or 0
GUEST_DECLARE(0002AC00);  // (group, bank, index) -> emitter or 0
GUEST_DECLARE(0002B060);  // (group, bank, index, node): placed once at the node
GUEST_DECLARE(0002B180);  // (group, bank, index, node): follows the node
GUEST_DECLARE(0002A630);  // (emitter, node): follow it
GUEST_DECLARE(0002B660);  // (emitter, hooks)
GUEST_DECLARE(0002AB20);  // (mask): the tick
GUEST_DECLARE(0002A6C0);  // (emitter, prev) -> emitter kept, else prev
GUEST_DECLARE(0002A780);  // (emitter): end it by address
GUEST_DECLARE(0002A7F0);  // (): end every emitter
GUEST_DECLARE(0002B100);  // (): release all and free the pool
GUEST_DECLARE(0002A650);  // esi = emitter: node following
GUEST_DECLARE(0002A840);  // edi = emitter: one-shot placement
GUEST_DECLARE(0002AA00);  // (): pending placements
GUEST_DECLARE(00029690);  // esi = emitter -> x87 accumulator left
