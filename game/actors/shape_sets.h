// The collision module's shape sets and shapes as the fighters' code uses
// them. The fighters' hit shapes keep a local centre in the contact field
// (+16) and a second node index in the second-matrix word (+12), and sweep
// from the first point (+32, last frame) to the second (+48, this frame).
#pragma once

#include <cstdint>

#include "game/model/collision/shape_records.h"
#include "runtime/cpu/guest_memory.h"

namespace game::actors {

using model::collision::kSetCategories;
using model::collision::kSetCount;
using model::collision::kSetShapes;
using model::collision::kShapeBlend;
using model::collision::kShapeContact;
using model::collision::kShapeDepth;
using model::collision::kShapeFirst;
using model::collision::kShapeFlags;
using model::collision::kShapeMatrix;
using model::collision::kShapeMatrix2;
using model::collision::kShapeNode;
using model::collision::kShapeRadius;
using model::collision::kShapeSecond;
using model::collision::kShapeSize;

// Shape flag bits: off, unbound (either means the slot does nothing).
using model::collision::kOff;
using model::collision::kUnbound;

inline uint32_t ShapeAt(uint32_t set, uint32_t index) {
  return guest::Read32(set + kSetShapes) + kShapeSize * index;
}

}  // namespace game::actors
