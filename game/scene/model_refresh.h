// Model instance refresh: change bits of ModelNodes to dirty scene nodes,
// the instance's root step, and rebuilt world matrices.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0009E460);  // NodeRefreshIfPending(node, ...)
GUEST_DECLARE(0009E480);  // ModelMarkChangedNodes: esi instance
GUEST_DECLARE(0009EEC0);  // ModelRefresh(instance)

namespace game::scene {
// The guest address of NodeRefreshIfPending, handed to the node walks as
// their callback.
constexpr uint32_t kRefreshIfPending = 0x9E460;
}  // namespace game::scene
