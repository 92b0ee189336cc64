// The node inspector of a spawned model (its menu item's update handler).
//
// ViewerInspector (56 bytes, GameHeap): +0 the ModelInstance, +4 its menu
// item, +8 cursor row, +12 node index, +16 channel 0..3, +20 scroll, +24 the
// inspector's own vector (4 floats), +40 a direction record (4 words).
#pragma once

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::scene::viewer::inspector_tables {

// Four entries by channel: the vector a channel edits, and how it steps.
constexpr uint32_t kTargetBodies[] = {0x9F363, 0x9F368, 0x9F36D};
constexpr guest::JumpTable kTargets{"inspector channel targets", 0x9F7E8, kTargetBodies};
constexpr uint32_t kKindBodies[] = {0x9F39A, 0x9F3D5, 0x9F42A};
constexpr guest::JumpTable kKinds{"inspector edit kinds", 0x9F7F8, kKindBodies};
constexpr uint32_t kChannels = 4;
// The bodies of these two are known by their order in their routines.
constexpr guest::JumpTable kValueFields =
    guest::JumpTable::Ranked("value node fields", 0x9DC4C, 4, 0x9DB40, 0x9DC60);
constexpr uint32_t kValueFieldCount = 4;
constexpr guest::JumpTable kColourFields =
    guest::JumpTable::Ranked("colour record fields", 0x9EC98, 5, 0x9EBA0, 0x9ECB0);
constexpr uint32_t kColourFieldCount = 5;

}  // namespace game::scene::viewer::inspector_tables

GUEST_DECLARE(0009F210);  // ViewerNodeInspector(inspector record)
GUEST_DECLARE(0009DB40);  // ViewerValueNodeRows: eax cursor, esi counter, edi value node
GUEST_DECLARE(0009DC60);  // ViewerRecordChainRows: eax counter, ecx first; (cursor)
GUEST_DECLARE(0009F0B0);  // ViewerItemRecordRows: eax counter, ebx record; (cursor)
GUEST_DECLARE(0009EBA0);  // ViewerColourRecordRows: eax cursor, edi counter, esi record
GUEST_DECLARE(0009DCE0);  // ViewerColourEdit: ecx colour
