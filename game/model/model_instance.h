// ModelInstance and ModelNode: the fields other subsystems read of a model
// made from a model description. Extend this header; never copy it.
//
// ModelInstance: +56 node array (ModelNode records).
// ModelNode (180 bytes): +168 its SceneNode.
#pragma once

#include <cstdint>

namespace game::model {

constexpr uint32_t kInstanceNodes = 56;
constexpr uint32_t kModelNodeSize = 180;
constexpr uint32_t kModelNodeScene = 168;

}  // namespace game::model
