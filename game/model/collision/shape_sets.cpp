// Node shape sets: the eight list records, creating and linking sets,
// unlinking and freeing them, switching their shapes and binding the shapes
// to the world matrices of a model instance's nodes.
#include <atomic>

#include "game/heap/game_heap.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::model::collision;

namespace {

// Links `set` after the node `after` of `list`.
void LinkAfter(uint32_t set, uint32_t after, uint32_t list) {
  // The old successor has to be read before the link word is overwritten. Sets and list records
  // keep previous and next at the same offsets, so the sentinel needs no special case: in an empty
  // list it is its own successor, and both its links end up at the new set.
  const uint32_t old = guest::Read32(after + kListNext);
  guest::Write32(old + kSetPrevious, set);
  guest::Write32(set + kSetPrevious, after);
  guest::Write32(set + kSetSelf, set);
  guest::Write32(set + kSetNext, old);
  guest::Write32(after + kListNext, set);
  guest::Write32(list + kListSetCount, guest::Read32(list + kListSetCount) + 1);
}

// A previous word of 0 means not linked, so a repeated call changes neither the neighbours nor the
// count.
void Unlink(uint32_t set, uint32_t list) {
  const uint32_t previous = guest::Read32(set + kSetPrevious);
  if (previous == 0) return;
  const uint32_t next = guest::Read32(set + kSetNext);
  guest::Write32(previous + kListNext, next);
  guest::Write32(next + kSetPrevious, previous);
  // Only the previous word is cleared. The set's next word stays, so a ForEachSet walk whose
  // visitor unlinks the current set, without freeing it, can still step on.
  guest::Write32(set + kSetPrevious, 0);
  guest::Write32(list + kListSetCount, guest::Read32(list + kListSetCount) - 1);
}

void Create(X86Context& ctx, bool at_tail) {
  const uint32_t n = guest::Arg(ctx, 0), list = guest::Arg(ctx, 1);
  // One block holds the 64-byte header and n shapes of 64 bytes. For n = 3 that is 256 bytes, with
  // the shapes at +64, +128 and +192. If the allocation gives 0, the list is left untouched and 0
  // is returned.
  const uint32_t set = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, (n + 1) * 64});
  ctx.eax = set;
  if (set == 0) return guest::Return(ctx);
  guest::Write32(set + 32, 0);
  guest::Write32(set + 40, 0);
  // Linking after the last node puts the set at the tail; linking after the sentinel puts it at
  // the head. The list record must already be initialised, as an empty list's last node is the
  // record itself.
  LinkAfter(set, at_tail ? guest::Read32(list + kListPrevious) : list, list);
  // Clearing starts at +12 to spare the self, previous and next words that LinkAfter has just
  // written.
  for (uint32_t offset = kSetHitNext; offset <= 28; offset += 4) guest::Write32(set + offset, 0);
  guest::Write32(set + kSetFlags, 0);
  guest::Write32(set + kSetCategories, 0);
  guest::Write32(set + kSetCount, n);
  guest::Write32(set + kSetShapes, set + kSetHeaderSize);
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    const uint32_t shape = set + kSetHeaderSize + kShapeSize * i;
    // New shapes are both off and unbound. Binding clears one bit and switching on the other, and
    // a shape takes part only when both are clear. The points and radius, from +32 on, are not
    // filled in here.
    guest::Write32(shape + kShapeFlags, kInactive);
    for (uint32_t offset = kShapeMatrix; offset <= kShapeDepth; offset += 4)
      guest::Write32(shape + offset, 0);
  }
  ctx.eax = set;
  guest::Return(ctx);
}

// The flag operations, in the order of the routine's bodies.
constexpr uint32_t kOperationBodies[] = {0x6F4C8, 0x6F4CD, 0x6F4D2, 0x6F4D7};
constexpr guest::JumpTable kOperations{"shape flag operations", 0x6F4EC, kOperationBodies};

// The shape loop of the flag operation from shape `counter` (at byte offset
// `offset`) on. False when an entry that is not one of the bodies took over
// (it resumes the loop at 0x6F4AD and returns to the caller itself).
bool OperationLoop(X86Context& ctx, uint32_t set, uint32_t op, uint32_t mask, uint32_t offset,
                   uint32_t counter) {
  // The count and the shape address are read again on every pass. Counter and offset must advance
  // together, since the counter ends the loop but the offset picks the shape.
  for (; static_cast<int32_t>(counter) < ShapeCount(set); ++counter, offset += kShapeSize) {
    const uint32_t shape = guest::Read32(set + kSetShapes) + offset;
    const uint32_t flags = Flags(shape);
    // One shared bit is enough: mask 0xC picks spheres and capsules, and mask 0 changes nothing.
    if ((flags & mask) == 0) continue;
    switch (kOperations.Case(op)) {
      case 0:
        guest::Write32(shape, flags | kOff);
        break;
      case 1:
        guest::Write32(shape, flags & ~kOff);
        break;
      case 2:
        guest::Write32(shape, flags | kUnbound);
        break;
      case 3:
        guest::Write32(shape, flags & ~kUnbound);
        break;
      default:
        // These are the registers from which 0006F4AD restarts the loop, so the two places must
        // agree on which register holds what.
        ctx.esi = set;
        ctx.ebx = mask;
        ctx.ebp = op;
        ctx.edx = offset;
        ctx.edi = counter;
        kOperations.Jump(ctx, op);
        return false;
    }
  }
  return true;
}

// The world matrix a kind of shape rides on, or 0 when the node has none.
uint32_t NodeMatrix(uint32_t instance, int32_t index) {
  // A negative index asks for no node, so the instance is not consulted at all.
  if (index < 0) return kFixedMatrix;
  // Valid indices run from 0 to the count less one. The 0 returned for others makes the binding
  // mark the shape unbound.
  if (index >= static_cast<int32_t>(guest::Read32(instance + game::model::kInstanceNodeCount))) {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kError, "shapes: node index %d is past the instance's %d nodes", index,
                  static_cast<int32_t>(guest::Read32(instance + game::model::kInstanceNodeCount)));
    return 0;
  }
  const uint32_t node =
      game::model::ModelNodeAt(guest::Read32(instance + game::model::kInstanceNodes), index);
  const uint32_t scene = guest::Read32(node + game::model::kModelNodeScene);
  // This is an address inside the scene node, not a copy of the matrix, so a bound shape sees
  // later changes to it. If the node gets another scene node, the shapes must be bound again.
  return scene != 0 ? scene + game::scene::kWorld : 0;
}

}  // namespace

GUEST_FUNCTION(0006F570) {
  const uint32_t records = guest::Arg(ctx, 0);
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 1));
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t r = records + kListRecordSize * k;
    // An empty list points at itself both ways, so walks stop at once and LinkAfter works without
    // an empty case.
    guest::Write32(r + kListMarker, kSentinel);
    guest::Write32(r + kListPrevious, r);
    guest::Write32(r + kListNext, r);
    guest::Write32(r + kListHits, 0);
    guest::Write32(r + kListHitCount, 0);
    guest::Write32(r + kListSetCount, 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F5A0) {
  Create(ctx, false);
}

GUEST_FUNCTION(0006F660) {
  Create(ctx, true);
}

GUEST_FUNCTION(0006F750) {
  const uint32_t set = guest::Arg(ctx, 0), list = guest::Arg(ctx, 1);
  // The set must not be linked already, because LinkAfter overwrites its links without looking at
  // them.
  LinkAfter(set, list, list);
  // The shape count and shape address are kept, but the category mask is cleared below, so Passes
  // rejects the set until a mask is written again.
  for (uint32_t offset = kSetHitNext; offset <= 32; offset += 4) guest::Write32(set + offset, 0);
  guest::Write32(set + 40, 0);
  guest::Write32(set + kSetFlags, 0);
  guest::Write32(set + kSetCategories, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F7A0) {
  Unlink(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// The free's result is the routine's.
GUEST_FUNCTION(0006F710) {
  const uint32_t set = guest::Arg(ctx, 0);
  // Unlinking comes first because the links lie in the block about to be freed.
  Unlink(set, guest::Arg(ctx, 1));
  ctx.eax = guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, set});
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F360) {
  const uint32_t set = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  ForEachShape(set, [mode](uint32_t shape, int32_t) {
    const uint32_t flags = Flags(shape);
    switch (mode) {
      case 0:
        guest::Write32(shape, flags | kOff);
        break;
      case 1:
        // Only the off bit is cleared, so an unbound shape stays inactive, and a shape without a
        // kind is not switched on.
        if (flags & kKinds) guest::Write32(shape, flags & ~kOff);
        break;
      case 2:
        // This replaces the whole word, kind included, so mode 1 has no effect on the shape until
        // a kind is written again.
        guest::Write32(shape, kInactive);
        break;
      default:
        break;
    }
  });
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F490) {
  const uint32_t set = guest::Arg(ctx, 0), op = guest::Arg(ctx, 1), mask = guest::Arg(ctx, 2);
  // Operations above 3 do nothing. After a false result the return to the caller has already been
  // made, and making it again here would return twice.
  if (op <= 3 && !OperationLoop(ctx, set, op, mask, 0, 0)) return;
  guest::Return(ctx);
}

// The loop's re-entry: the shape at byte offset edx (number edi) is done.
GUEST_FUNCTION(0006F4AD) {
  // Offset and number both step past the finished shape, which would otherwise be handled a second
  // time.
  if (!OperationLoop(ctx, ctx.esi, ctx.ebp, ctx.ebx, ctx.edx + kShapeSize, ctx.edi + 1)) return;
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F3F0) {
  const uint32_t set = guest::Arg(ctx, 0), instance = guest::Arg(ctx, 1);
  ForEachShape(set, [instance](uint32_t shape, int32_t) {
    // The shape is taken as bound first, and the unbound bit is put back if it has no kind or no
    // matrix is found. The off bit is left as it was.
    uint32_t flags = Flags(shape) & ~kUnbound;
    guest::Write32(shape, flags);
    if (flags & kKinds) {
      const uint32_t m =
          NodeMatrix(instance, static_cast<int32_t>(guest::Read32(shape + kShapeNode)));
      guest::Write32(shape + kShapeMatrix, m);
      // With no second matrix, both ends of a capsule follow the first one until something sets
      // it.
      guest::Write32(shape + kShapeMatrix2, 0);
      if (m == 0) flags |= kUnbound;
    } else {
      flags |= kUnbound;
    }
    guest::Write32(shape, flags);
  });
  guest::Return(ctx);
}
