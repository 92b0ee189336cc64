// EmitterTemplate: one template of a loaded EffectBank, a 60-byte header
// followed by the particle program; and the six 64-entry bank tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct EmitterTemplate {
  uint16_t control;        // emitter control word: kind, release-with flag
  uint16_t texture_set;    // low byte used
  uint16_t life;           // emitter life; 0 until stopped
  uint16_t particle_life;  // particles get this + 1
  uint32_t flags;          // emitter and particle flags
  float gravity;           //
  float drag;              //
  float velocity[3];       //
  float spawn_radius;      //
  float spread;            //
  float rate;              //
  float size;              // scalar A
  float kind[3];           // a, b, c
};
static_assert(sizeof(EmitterTemplate) == 60);

namespace templ {

#define EFFECT_FIELD(name, member) constexpr uint32_t name = offsetof(EmitterTemplate, member)
EFFECT_FIELD(kControl, control);
EFFECT_FIELD(kTextureSet, texture_set);
EFFECT_FIELD(kLife, life);
EFFECT_FIELD(kParticleLife, particle_life);
EFFECT_FIELD(kFlags, flags);
EFFECT_FIELD(kGravity, gravity);
EFFECT_FIELD(kDrag, drag);
EFFECT_FIELD(kVelocity, velocity);
EFFECT_FIELD(kSpawnRadius, spawn_radius);
EFFECT_FIELD(kSpread, spread);
EFFECT_FIELD(kRate, rate);
EFFECT_FIELD(kSize, size);
EFFECT_FIELD(kKind, kind);
#undef EFFECT_FIELD
constexpr uint32_t kProgram = sizeof(EmitterTemplate);

// The loader forces flag bits 25..27 to this.
constexpr uint32_t kLoadedKeyMask = 0xF1FFFFFF, kLoadedKey = 0x8000000;

}  // namespace templ

// Template block formats.
constexpr uint16_t kFormatPlain = 0, kFormatRangedFirst = 64, kFormatRangedLast = 67;

// A texture set's marker word: non-zero gives its emitters and particles
// flag 0x10.
constexpr uint32_t kTextureSetMarker = 22;

// Bank tables: 64 u32 entries each, indexed by bank number.
constexpr uint32_t kBankCount = 64;
constexpr uint32_t kBankTemplateCount = 0x9C3540;
constexpr uint32_t kBankTemplates = 0x9C3980;
constexpr uint32_t kBankTextureSetCount = 0x9C3640;
constexpr uint32_t kBankTextureSets = 0x9C3880;
constexpr uint32_t kBankTemplateRemap = 0x9C3780;
constexpr uint32_t kBankFrameTables = 0x9C3440;
constexpr uint32_t kBankTables[] = {kBankFrameTables,   kBankTemplateCount, kBankTextureSetCount,
                                    kBankTemplateRemap, kBankTextureSets,   kBankTemplates};

// Debug messages of a load.
constexpr uint32_t kLoadMessageFormat = 0x140DEC;
constexpr uint32_t kFrameCountText = 0x140E20, kFormatText = 0x140DC8;

// The template at (bank, index), or 0 when there is none: the bank is 0..63,
// the index below the bank's count, at least its first index, and the entry
// non-zero.
uint32_t TemplateAt(uint32_t bank, uint32_t index);
// Texture set `set` of the bank, or 0 when the bank has no set there.
uint32_t TextureSetAt(uint32_t bank, uint32_t set);
// The marker word of texture set `set` of the bank (0 without a set).
uint16_t TextureSetMarker(uint32_t bank, uint32_t set);
// Empties the six tables (and the first indices kept beside them).
void ClearBankTables();

}  // namespace game::effects

GUEST_DECLARE(0002B800);  // (bank, templates, texture sets, remap, frames)
GUEST_DECLARE(0002B670);  // (templates, texture sets, frames): prepare in place
GUEST_DECLARE(0002B1B0);  // (bank, templates, texture sets, remap, frames): enter
