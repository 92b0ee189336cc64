// TextureViewRecord: what drawing a view into a 256 x 256 texture needs.
//
// (40 bytes) +0 chain of link nodes {+0 next, +4 object} of attached
// objects, +4 CameraView, +8 Material, +12 0.5, +16 -0.5, +20 0.5, +24 0.5
// (clip -1..1 to texture 0..1, the vertical turned over), +28 non-zero: the
// material goes to the model-list routine first on release, +32 byte, +36.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::texture_view {

constexpr uint32_t kPool = 0x9A1FC8;
constexpr uint32_t kSize = 40;
constexpr uint32_t kChain = 0, kView = 4, kMaterial = 8, kScaleX = 12, kScaleY = 16, kOffsetX = 20,
                   kOffsetY = 24, kModelListed = 28, kByte = 32;
constexpr uint32_t kSide = 256;

// Material fields written here; the texture block: +0 memory, +4 u16 width,
// +6 u16 height, +8.
constexpr uint32_t kMaterialWord16 = 16, kMaterialWord64 = 64, kMaterialWord68 = 68,
                   kMaterialWord76 = 76, kMaterialTexture = 88;
constexpr uint32_t kMaterialState = 0x540103;

}  // namespace game::scene::texture_view

GUEST_DECLARE(0001EAD0);  // registers the pool
GUEST_DECLARE(0001EAC0);  // -> the pool
GUEST_DECLARE(0001EAF0);  // () -> record or 0
GUEST_DECLARE(0001EBB0);  // (record or 0)
