// Instance views and item marks: marking the objects attached to a model's
// scene nodes, finding the n-th scene item, and the view records of model
// instances with the small id list of the instances that own them.
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"

namespace game::item_marks {

constexpr uint32_t kViewOwners = 0x9A6034;  // 10 ids
constexpr uint32_t kViewOwnerCount = 0x9A605C;
constexpr uint32_t kViewOwnerRoom = 10;
constexpr uint32_t kLastItemWord = 0x9A6060;  // the last view's item's word at +24, plus 12
constexpr uint32_t kLastItem = 0x9A6064;

constexpr uint32_t kMark = 0x4000000;
constexpr uint16_t kNoMarks = 0x4020;  // scene node flags that keep its items unmarked
constexpr uint16_t kSceneEntryId = 0x6000;

// ModelInstance and ModelNode fields used here.
constexpr uint32_t kInstanceRoot = 48, kInstanceNodes = 56, kInstanceSlots = 272;
constexpr uint32_t kModelNodeSize = 180, kModelNodeScene = 168, kModelNodeItems = 176;

}  // namespace game::item_marks

GUEST_DECLARE(00075640);  // InstanceHasView(value) -> 1 or 0
GUEST_DECLARE(00075670);  // InstanceViewRelease(instance or 0)
GUEST_DECLARE(00075960);  // InstanceViewAttach(instance, item, slot, passed on)
GUEST_DECLARE(000758E0);  // ItemViewCreate(item, ignored) -> record, 0 when none is made
GUEST_DECLARE(00075860);  // SceneItemFind(n) -> item or 0
GUEST_DECLARE(000756C0);  // (scene node): marks its items
GUEST_DECLARE(00075700);  // (scene node): unmarks its items
GUEST_DECLARE(00075740);  // (instance or 0): marks every node under its root
GUEST_DECLARE(00075760);  // (instance or 0): unmarks them
GUEST_DECLARE(00075780);  // (instance or 0, node index): marks under that model node
GUEST_DECLARE(000757B0);  // (instance or 0, node index): unmarks them
GUEST_DECLARE(000757E0);  // (instance or 0, node index): marks the model node's own items
GUEST_DECLARE(00075820);  // (instance or 0, node index): unmarks them
