// The node programs' collision shapes: one NodeShapeSet per slot of the
// instance (+260, +264), built from a description list in the game's data,
// one shape per item bound to the world matrix of the item's ModelNode, and
// each shape recorded in the links of its node's state.
//
// NodeShapeLinkItem: +0 item word (low byte kind; 0x100 second end on another
// node; 0x200 fixed second end; 0x10000 mark the node's state), i16 +4 node
// (negative ends the list), i16 +6 other node, +8 size, +12 length; kind 18
// adds a local centre (32 bytes in all), kind 34 two corners (48 bytes).
#include <atomic>

#include "game/maths/guest_floats.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/nodeprog/node_program_state.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kLengthScale = 0x1419DC;  // s1
constexpr uint32_t kSizeScale = 0x141AA0;    // s2

// NodeShapeSet header and 64-byte shapes, as the collision module lays them out.
using model::collision::kSetCategories;
using model::collision::kSetFlags;
using model::collision::kSetShapes;
using model::collision::kShapeBlend;
using model::collision::kShapeFirst;
using model::collision::kShapeFlags;
using model::collision::kShapeMatrix;
using model::collision::kShapeMatrix2;
using model::collision::kShapeNode;
using model::collision::kShapeRadius;
using model::collision::kShapeSecond;
using model::collision::kShapeSize;

// Item words.
constexpr uint32_t kOtherNode = 0x100, kFixedEnd = 0x200, kMarkState = 0x10000;
constexpr uint32_t kCentreKind = 18, kBoxKind = 34;

// Options.
constexpr uint32_t kSelfTest = 0x10000, kNoLinkFlag = 0x80000;

constexpr uint32_t kCases[] = {0xAE71E, 0xAE7C3, 0xAE7E3, 0xAE80C, 0xAE849, 0xAE890, 0xAE8FD};
constexpr guest::JumpTable kKindCases{"node shape kinds", 0xAEAC0, kCases};
constexpr uint32_t kKindBytes = 0xAEADB;  // indexed by the kind, 1..34
enum Case { kSegmentAhead, kSphere, kSphereAhead, kSphereAt, kCube, kBox, kSegment };

std::atomic<uint32_t> s_link_reports{0};

uint32_t ItemSize(uint32_t item) {
  const uint32_t kind = guest::Read8(item);
  return kind == kCentreKind ? 32 : kind == kBoxKind ? 48 : 16;
}
int16_t ItemNode(uint32_t item) {
  return static_cast<int16_t>(guest::Read16(item + 4));
}

void AddLink(uint32_t state, uint32_t node, uint32_t shape_index) {
  for (uint32_t k = 0; k < kLinkCount; ++k) {
    if (Link(state, k) != -1) continue;
    guest::Write16(state + kLinks + 2 * k, static_cast<uint16_t>(shape_index));
    return;
  }
  // Five links are all a state holds; the collision stage finds the others by
  // neither. The game's own models have nodes with more shapes, so this is
  // how they play, not a fault: said once.
  if (logx::FirstFew(s_link_reports, 1))
    logx::Write(logx::kInfo, "node programs: node %u has more than five shapes; shape %u unlinked",
                node, shape_index);
}

class Builder {
 public:
  Builder(X86Context& ctx, uint32_t instance) : ctx_(ctx), instance_(instance) {}

  void Fill(uint32_t shape, uint32_t item, uint32_t node) {
    const uint32_t word = guest::Read32(item);
    const uint32_t kind = word & 0xFF;
    const uint32_t s = StateOf(instance_, node);
    const Real s1 = Fld(ctx_, kLengthScale);
    const Real r = (Fld(ctx_, item + 8) * Fld(ctx_, kSizeScale)).Stored();
    const Real ahead = Fld(ctx_, s + kParams + 12) * s1;
    const uint32_t own_matrix = WorldMatrix(node);
    guest::Write32(shape + kShapeNode, node);
    guest::Write32(shape + kShapeMatrix, own_matrix);

    int c = kSegment;
    if (kind >= 1 && kind <= 34) {
      const uint32_t entry = guest::ByteTableEntry(kKindBytes, kind);
      c = kKindCases.Case(entry);
      if (c == guest::JumpTable::kUnknown) {
        kKindCases.Call(ctx_, entry, {instance_, shape, item, node});
        return;
      }
    }
    switch (c) {
      case kSegmentAhead:
      case kSegment: {
        SetFlags(shape, 0x10008);
        Point(shape + kShapeFirst, c == kSegmentAhead ? ahead : Zero(), Zero(), Zero());
        Fstp(shape + kShapeRadius, r);
        SecondEnd(shape, item, word, own_matrix, c == kSegmentAhead, ahead);
        break;
      }
      case kSphere:
      case kSphereAhead:
        SetFlags(shape, 0x10004);
        Point(shape + kShapeFirst, c == kSphereAhead ? ahead : Zero(), Zero(), Zero());
        Fstp(shape + kShapeRadius, r);
        break;
      case kSphereAt:
        SetFlags(shape, 0x10004);
        Point(shape + kShapeFirst, Fld(ctx_, item + 16) * s1, Fld(ctx_, item + 20) * s1,
              Fld(ctx_, item + 24) * s1);
        Fstp(shape + kShapeRadius, r);
        break;
      case kCube:
        SetFlags(shape, 0x3F0010);
        Point(shape + kShapeFirst, -r, -r, -r);
        guest::WriteF32(shape + kShapeRadius, 0.0f);
        Point(shape + kShapeSecond, r, r, r);
        guest::WriteF32(shape + kShapeBlend, 0.0f);
        break;
      case kBox:
        SetFlags(shape, 0x3F0010);
        Point(shape + kShapeFirst, Fld(ctx_, item + 16) * s1, Fld(ctx_, item + 20) * s1,
              Fld(ctx_, item + 24) * s1);
        Fstp(shape + kShapeRadius, Fld(ctx_, item + 28) * s1);
        Point(shape + kShapeSecond, Fld(ctx_, item + 32) * s1, Fld(ctx_, item + 36) * s1,
              Fld(ctx_, item + 40) * s1);
        Fstp(shape + kShapeBlend, Fld(ctx_, item + 44) * s1);
        break;
    }
  }

 private:
  Real Zero() const { return Real(ctx_, 0.0); }
  // The shape stays switched off until the runner switches it on.
  static void SetFlags(uint32_t shape, uint32_t bits) {
    guest::At<uint32_t>(shape + kShapeFlags) |= bits;
  }
  static void Point(uint32_t at, Real x, Real y, Real z) {
    Fstp(at, x);
    Fstp(at + 4, y);
    Fstp(at + 8, z);
  }
  uint32_t WorldMatrix(uint32_t node) {
    const uint32_t scene =
        guest::Read32(model::ModelNodeAt(Nodes(instance_), node) + model::kModelNodeScene);
    return guest::Call(ctx_, sub_000C0490, {scene});
  }

  // The second end of a segment: fixed at the node's current place, on
  // another node, or on the node itself (`ahead`: at the node's origin, else
  // `length` ahead of it).
  void SecondEnd(uint32_t shape, uint32_t item, uint32_t word, uint32_t own_matrix,
                 bool first_ahead, Real length) {
    const Real s1 = Fld(ctx_, kLengthScale);
    if (word & kFixedEnd) {
      guest::Write32(shape + kShapeFlags, 0x10010008 | (guest::Read32(shape) & 3));
      guest::Call(ctx_, sub_000C0030, {own_matrix, shape + kShapeSecond});
    } else if ((word & kOtherNode) && HasNode(instance_, guest::Read16(item + 6) & 0xFFFF)) {
      const uint32_t other = guest::Read16(item + 6);
      guest::Write32(shape + kShapeMatrix2, WorldMatrix(other));
      const Real other_ahead = Fld(ctx_, StateOf(instance_, other) + kParams + 12) * s1;
      Point(shape + kShapeSecond, first_ahead ? other_ahead : Zero(), Zero(), Zero());
    } else {
      // Without a valid other node the second end stays on the node itself.
      guest::Write32(shape + kShapeMatrix2, own_matrix);
      Point(shape + kShapeSecond, first_ahead ? Zero() : length, Zero(), Zero());
    }
    guest::WriteF32(shape + kShapeBlend, 1.0f);
  }

  X86Context& ctx_;
  uint32_t instance_;
};

}  // namespace
}  // namespace game::nodeprog

using namespace game::nodeprog;

// (instance, set slot, list, options) -> shapes built, 0 when nothing was.
GUEST_FUNCTION(000AE5B0) {
  const uint32_t instance = guest::Arg(ctx, 0), slot = guest::Arg(ctx, 1);
  const uint32_t list = guest::Arg(ctx, 2), options = guest::Arg(ctx, 3);
  ctx.eax = 0;
  if (StateArray(instance) == 0 || guest::Read32(slot) != 0 || ItemNode(list) < 0)
    return guest::Return(ctx);

  uint32_t n = 1;
  for (uint32_t item = list; ItemNode(item + ItemSize(item)) >= 0; item += ItemSize(item)) ++n;

  const uint32_t set = guest::Call(ctx, sub_0006F5A0, {n, kShapeSetList});
  guest::At<uint32_t>(set + kSetCategories) |= options & 0xFFFF;
  if (options & kSelfTest) guest::At<uint32_t>(set + kSetFlags) |= 0x40000000;
  guest::Write32(slot, set);

  Builder builder(ctx, instance);
  const uint32_t shapes = guest::Read32(set + kSetShapes);
  const maths::Real s1 = maths::Fld(ctx, kLengthScale);
  uint32_t item = list;
  for (uint32_t i = 0; i < n; item += ItemSize(item), ++i) {
    const uint32_t node = static_cast<uint32_t>(ItemNode(item));
    const uint32_t s = StateOf(instance, node);
    if (s == 0) continue;  // a node outside the array: its shape stays off
    if (guest::Read32(item) & kMarkState) Flags(s) |= kShapeMarked;
    if (!(options & kNoLinkFlag)) Flags(s) |= kShapeLinked;
    maths::Fstp(s + kParams + 12, maths::Fld(ctx, item + 12) * s1);
    AddLink(s, node, i);
    builder.Fill(shapes + kShapeSize * i, item, node);
  }
  ctx.eax = n;
  guest::Return(ctx);
}
