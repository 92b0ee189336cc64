// Node shape collision: the records the game's code and data share. Scripts,
// node programs and the fighters' code address these fields by offset, so
// every layout here is fixed. Extend this header; never copy it.
//
// ShapeListRecord (24 bytes; eight at 0x9C12E0): a circular doubly linked
// list of sets with the record itself as sentinel. +0 1 (marks the sentinel;
// a set holds its own address there), +4 last set, +8 first set, +12 head of
// the hit chain of the last driver call, +16 sets in that chain, +20 sets
// linked into the list.
//
// NodeShapeSet (64-byte header, the shapes follow in the same GameHeap
// block): +0 its own address, +4 previous node (0 = not linked), +8 next
// node, +12 next set in the hit chain, +44 set flags, +48 category mask,
// +52 shape count, +60 first shape.
//
// NodeShape (64 bytes): +0 flags, +4 matrix placing it (0 = none), +8 node
// index (negative: the fixed matrix at 0x9BFB40), +12 second matrix, +16
// contact vector (or a world point, or a floor corner), +28 contact depth,
// +32 centre / first point / minimum corner, +44 radius, +48 second point /
// maximum corner, all in the frame of the matrix.
#pragma once

#include <cstdint>

#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::model::collision {

// List records.
constexpr uint32_t kListRecords = 0x9C12E0, kListRecordSize = 24, kListRecordCount = 8;
// The fighters' probe list and wall probe list: the first two records.
constexpr uint32_t kProbeList = kListRecords, kWallProbeList = kListRecords + kListRecordSize;
constexpr uint32_t kListMarker = 0, kListPrevious = 4, kListNext = 8, kListHits = 12,
                   kListHitCount = 16, kListSetCount = 20;
constexpr uint32_t kSentinel = 1;

// Set header.
constexpr uint32_t kSetSelf = 0, kSetPrevious = 4, kSetNext = 8, kSetHitNext = 12, kSetFlags = 44,
                   kSetCategories = 48, kSetCount = 52, kSetShapes = 60;
constexpr uint32_t kSetHeaderSize = 64;
// Set flag: the set may be tested against a shape of its own.
constexpr uint32_t kSetSelfTest = 0x40000000;

// Shape fields.
constexpr uint32_t kShapeSize = 64;
constexpr uint32_t kShapeFlags = 0, kShapeMatrix = 4, kShapeNode = 8, kShapeMatrix2 = 12,
                   kShapeContact = 16, kShapeDepth = 28, kShapeFirst = 32, kShapeRadius = 44,
                   kShapeSecond = 48,
                   kShapeBlend = 60;  // the node programs' link sets write a weight here

// Shape flags.
constexpr uint32_t kOff = 0x1, kUnbound = 0x2, kInactive = kOff | kUnbound;
constexpr uint32_t kSphere = 0x4, kCapsule = 0x8, kSolidBox = 0x10, kBoxInterior = 0x20;
constexpr uint32_t kKinds = 0x3C;
constexpr uint32_t kBoxLike = 0xF0;          // the box kinds and the two kindless box marks
constexpr uint32_t kPoint = 0x400;           // a sphere of radius zero
constexpr uint32_t kCentreOnMatrix = 0x800;  // the centre is the matrix's translation
constexpr uint32_t kScaledRadius = 0x10000;  // spheres and capsules
constexpr uint32_t kSwept = 0x10000000;      // capsule: second point = last first point
constexpr uint32_t kSecondOnFirst = 0x20000000;
constexpr uint32_t kNotPushed = 0x40000000;  // left out of the push sum
// Box faces: enable bits, and the face field of the last contact (each
// enable bit shifted left by 6).
constexpr uint32_t kMinZ = 0x10000, kMinX = 0x20000, kMaxZ = 0x40000, kMaxX = 0x80000,
                   kMinY = 0x100000, kMaxY = 0x200000;
constexpr uint32_t kFaceShift = 6;
constexpr uint32_t kFaceField = 0x0FC00000;
constexpr uint32_t kKeptBesideFaces = 0xF03FFFFF;
constexpr uint32_t Hit(uint32_t face) {
  return face << kFaceShift;
}

// Guest globals.
constexpr uint32_t kFixedMatrix = 0x9BFB40;   // a matrix of game globals scripts write
constexpr uint32_t kContactBlock = 0x9C0AA0;  // push sum or contact output, four words
constexpr uint32_t kPushSum = kContactBlock;
constexpr uint32_t kContactSet = 0x9C03A0;
constexpr uint32_t kContactShape = 0x9C03A4;
constexpr uint32_t kContactIndex = tasks::broadcast::kParameter;  // the broadcast parameter word

// Floats of the game image, read at run time.
constexpr uint32_t kFarDepth = 0x140AA8;        // start of the deepest search; "nothing near"
constexpr uint32_t kReach = 0x1447D0;           // nearest search: farthest distance taken
constexpr uint32_t kFloorTolerance = 0x1447D4;  // floor search: least height taken
constexpr uint32_t kNothingFound = 0x1447CC;    // nearest searches: the value of "no find"

inline uint32_t ListRecord(uint32_t n) {
  return kListRecords + kListRecordSize * n;
}
inline int32_t ShapeCount(uint32_t set) {
  return static_cast<int32_t>(guest::Read32(set + kSetCount));
}
// Shape i of a set (i is not checked against the count).
inline uint32_t ShapeAt(uint32_t set, uint32_t i) {
  return guest::Read32(set + kSetShapes) + kShapeSize * i;
}
inline uint32_t Flags(uint32_t shape) {
  return guest::Read32(shape + kShapeFlags);
}

// Visits the shapes of a set in order; the count is read again after each
// shape, as the game's walks do.
template <typename Visit>
void ForEachShape(uint32_t set, Visit&& visit) {
  for (int32_t i = 0; i < ShapeCount(set); ++i) visit(ShapeAt(set, i), i);
}
// Visits the sets of a list in list order.
template <typename Visit>
void ForEachSet(uint32_t list, Visit&& visit) {
  for (uint32_t node = guest::Read32(list + kListNext); guest::Read32(node) != kSentinel;
       node = guest::Read32(node + kListNext)) {
    visit(guest::Read32(node));
  }
}
// Visits the sets of a list's hit chain.
template <typename Visit>
void ForEachHitSet(uint32_t list, Visit&& visit) {
  for (uint32_t set = guest::Read32(list + kListHits); set != 0;
       set = guest::Read32(set + kSetHitNext)) {
    visit(set);
  }
}
// A set passes a category filter when it shares a bit with include and none
// with exclude.
inline bool Passes(uint32_t set, uint32_t include, uint32_t exclude) {
  const uint32_t categories = guest::Read32(set + kSetCategories);
  return (categories & exclude) == 0 && (categories & include) != 0;
}

}  // namespace game::model::collision

GUEST_DECLARE(0006F570);  // (records, n): list records initialised
GUEST_DECLARE(0006F5A0);  // (n, list) -> new set at the head, or 0
GUEST_DECLARE(0006F660);  // (n, list) -> new set at the tail, or 0
GUEST_DECLARE(0006F750);  // (set, list): existing header linked at the head
GUEST_DECLARE(0006F7A0);  // (set, list): unlinked
GUEST_DECLARE(0006F710);  // (set, list): unlinked and freed
GUEST_DECLARE(0006F360);  // (set, mode): 0 off, 1 kinds on, 2 reset to 3
GUEST_DECLARE(0006F490);  // (set, op, mask): one flag operation
GUEST_DECLARE(0006F4AD);  // its shape loop resumed: esi set, ebx mask, ebp op, edx offset, edi n
GUEST_DECLARE(0006F3F0);  // (set, instance): shapes bound to node matrices
GUEST_DECLARE(00070010);  // (sphere, sphere, out) -> contact
GUEST_DECLARE(00070C80);  // (capsule, sphere, out) -> contact
GUEST_DECLARE(000701D0);  // (sphere, solid box, out) -> contact
GUEST_DECLARE(00070990);  // (sphere, box interior, out) -> contact
GUEST_DECLARE(00071140);  // (capsule, solid box, out) -> contact
GUEST_DECLARE(00071890);  // (capsule, box interior, out) -> contact
GUEST_DECLARE(00072070);  // (set B, set A, shape A) -> shapes of B hit
GUEST_DECLARE(00072250);  // (set A, index, include, exclude, list) -> hit chain head
GUEST_DECLARE(00072310);  // (shape, include, exclude, list) -> hit chain head
GUEST_DECLARE(0006FAE0);  // (list) -> x87 last depth; push sum at 0x9C0AA0
GUEST_DECLARE(0006F500);  // (list) -> x87 deepest depth
GUEST_DECLARE(0006FC70);  // (point, list) -> x87; contact output at 0x9C0AA0
GUEST_DECLARE(00071FB0);  // (box shape, point, out): point on the hit face
GUEST_DECLARE(00072060);  // the same, behind a jump
GUEST_DECLARE(0006FD30);  // (point, list) -> x87 nearest distance
GUEST_DECLARE(0006FE40);  // (point, list, limit) -> x87 height above the floor
GUEST_DECLARE(0006FE88);  // its shape loop from esi (number ebx) of set edi
GUEST_DECLARE(0006F7D0);  // (set, colour): outlines
GUEST_DECLARE(0006FA90);  // (include, exclude, colour, list): outlines of a list
