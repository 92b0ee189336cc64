// The node inspector of a spawned model (its menu item's update handler).
//
// ViewerInspector (56 bytes, GameHeap): +0 the ModelInstance, +4 its menu
// item, +8 cursor row, +12 node index, +16 channel 0..3, +20 scroll, +24 the
// inspector's own vector (4 floats), +40 a direction record (4 words).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0009F210);  // ViewerNodeInspector(inspector record)
GUEST_DECLARE(0009DB40);  // ViewerValueNodeRows: eax cursor, esi counter, edi value node
GUEST_DECLARE(0009DC60);  // ViewerRecordChainRows: eax counter, ecx first; (cursor)
GUEST_DECLARE(0009F0B0);  // ViewerItemRecordRows: eax counter, ebx record; (cursor)
GUEST_DECLARE(0009EBA0);  // ViewerColourRecordRows: eax cursor, edi counter, esi record
GUEST_DECLARE(0009DCE0);  // ViewerColourEdit: ecx colour
