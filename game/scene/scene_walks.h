// Walks over whole SceneNode trees: the pre-order visit, the restart and
// apply walks of animation sets, the per-frame update and the draw walk.
// Each visits a node before its children and does not descend below a node
// with kSharedChildren.
//
// Apply walk records (loaded animation data): S {+0 first child, +4 next,
// +8 ValueNodeTemplate, +12 controller values, +16 byte: bit 0 inherit scale}
// and D1, D2 {+0 first child, +4 next, +8 data for the attached object}.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::walks {

constexpr uint32_t kRecordFirstChild = 0, kRecordNext = 4, kRecordData = 8, kRecordControllers = 12,
                   kRecordOptions = 16;
constexpr uint32_t kTrackChannelRoot = 12;  // moved to the head of a new node's tracks
constexpr uint32_t kRestartAll = 2047;
constexpr uint32_t kRestartValueNode = 0x1, kRestartControllers = 0x80;

constexpr uint32_t kViewMatrix = 84;  // CameraView +84
constexpr uint32_t kDrawListModel = 8, kDrawListMeshes = 12;

}  // namespace game::scene::walks

GUEST_DECLARE(00016E70);  // (node, callback, argument): pre-order visit
GUEST_DECLARE(00016E10);  // (node, callback, argument): its step below the root
GUEST_DECLARE(00016F70);  // (node, float t): restarts every animation of the subtree
GUEST_DECLARE(00016F20);  // (node, float t, mask)
GUEST_DECLARE(00016EC0);  // (node, float t, mask): one node
GUEST_DECLARE(000180D0);  // (node, S, D1, D2): apply walk
GUEST_DECLARE(00018020);  // (node, S, D1, D2): one node
GUEST_DECLARE(00016F90);  // eax value node: channel-12 track to the head
GUEST_DECLARE(00016F88);  // second entry of the above
GUEST_DECLARE(00018660);  // (root): per-frame update walk
GUEST_DECLARE(00018620);  // (node): its recursive step
GUEST_DECLARE(000185D0);  // (node): one node
GUEST_DECLARE(00018F70);  // (node, view or 0, pass mask, parameter): draw walk
GUEST_DECLARE(00018EE0);  // eax node, edi out; (view or 0): a shared subtree's placement
