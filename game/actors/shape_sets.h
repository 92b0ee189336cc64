// NodeShapeSet as the fighters' code reads it: a header with a count and a
// pointer to 64-byte shapes. The collision module owns the record; these are
// the fields the hit, probe and wall code touch.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace game::actors {

constexpr uint32_t kShapeSetGroups = 48, kShapeSetCount = 52, kShapeSetShapes = 60;
constexpr uint32_t kShapeSize = 64;
// Shape fields.
constexpr uint32_t kShapeFlags = 0, kShapeMatrix = 4, kShapeNode = 8, kShapeNode2 = 12,
                   kShapeCentre = 16, kShapeDepth = 28, kShapePrevious = 32, kShapeRadius = 44,
                   kShapeWorld = 48, kShapeBlend = 60;
// Shape flag bits: off, unbound (either means the slot does nothing).
constexpr uint32_t kShapeOff = 0x1, kShapeUnbound = 0x2;

inline uint32_t ShapeAt(uint32_t set, uint32_t index) {
  return guest::Read32(set + kShapeSetShapes) + kShapeSize * index;
}

}  // namespace game::actors
