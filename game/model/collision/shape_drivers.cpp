// The shape test drivers: one shape against every shape of a set, chosen by
// the two kinds, and one shape against every set of a list that passes a
// category filter. The contact lands in the other shape's contact words;
// every set with a contact is pushed on the front of the list's hit chain.
#include <atomic>

#include "game/camera/camera.h"
#include "game/model/collision/shape_records.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;

namespace {

void ClearDepth(uint32_t b) {
  guest::Write32(b + kShapeDepth, 0);
}

// The shapes of set_b that shape a hit.
uint32_t TestSet(X86Context& ctx, uint32_t set_b, uint32_t a) {
  if (ShapeCount(set_b) <= 0) return 0;
  const uint32_t kind = Flags(a);
  uint32_t count = 0;
  auto test = [&](X86Function fn, uint32_t first, uint32_t second, uint32_t b) {
    const uint32_t hit = guest::Call(ctx, fn, {first, second, b + kShapeContact});
    if (hit != 0) ++count;
    return hit;
  };
  if (kind & kSphere) {
    ForEachShape(set_b, [&](uint32_t b, int32_t) {
      const uint32_t flags = Flags(b);
      if (b == a || (flags & kInactive)) return;
      if (flags & kSphere) {
        ClearDepth(b);
        test(sub_00070010, a, b, b);
      } else if (flags & kCapsule) {
        test(sub_00070C80, b, a, b);
        guest::Call(ctx, sub_0003C3D0, {b + kShapeContact, b + kShapeContact, guest::F(-1.0f)});
      } else if (flags & kSolidBox) {
        ClearDepth(b);
        test(sub_000701D0, a, b, b);
      } else if (flags & kBoxInterior) {
        ClearDepth(b);
        test(sub_00070990, a, b, b);
      }
    });
  } else if (kind & kCapsule) {
    ForEachShape(set_b, [&](uint32_t b, int32_t) {
      const uint32_t flags = Flags(b);
      if (b == a || (flags & kInactive)) return;
      X86Function fn = nullptr;
      if (flags & (kSphere | kCapsule)) {
        fn = sub_00070C80;
      } else if (flags & kSolidBox) {
        fn = sub_00071140;
      } else if (flags & kBoxInterior) {
        fn = sub_00071890;
      }
      if (fn == nullptr) return;
      ClearDepth(b);
      test(fn, a, b, b);
    });
  } else if (kind & kSolidBox) {
    ForEachShape(set_b, [&](uint32_t b, int32_t) {
      if (b == a || (Flags(b) & (kInactive | kSphere)) != kSphere) return;
      ClearDepth(b);
      if (test(sub_000701D0, b, a, b) != 0) {
        for (uint32_t o = 0; o < 12; o += 4)
          guest::WriteF32(b + kShapeContact + o, -guest::ReadF32(b + kShapeContact + o));
      }
    });
  }
  return count;
}

// Tests shape a against the sets of a list; `own` is a's set (0 for a
// loose shape), which is tested only when it allows tests of its own shapes.
uint32_t TestList(X86Context& ctx, uint32_t own, uint32_t a, uint32_t include, uint32_t exclude,
                  uint32_t list) {
  ForEachSet(list, [&](uint32_t set) {
    if (!Passes(set, include, exclude)) return;
    if (set == own && !(guest::Read32(set + kSetFlags) & kSetSelfTest)) return;
    guest::Write32(set + kSetHitNext, 0);
    if (guest::Call(ctx, sub_00072070, {set, own, a}) == 0) return;
    guest::Write32(set + kSetHitNext, guest::Read32(list + kListHits));
    guest::Write32(list + kListHits, set);
    guest::Write32(list + kListHitCount, guest::Read32(list + kListHitCount) + 1);
  });
  return guest::Read32(list + kListHits);
}

void ClearChain(uint32_t list) {
  guest::Write32(list + kListHitCount, 0);
  guest::Write32(list + kListHits, 0);
}

}  // namespace

GUEST_FUNCTION(00072070) {
  ctx.eax = TestSet(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(00072250) {
  const uint32_t set = guest::Arg(ctx, 0), index = guest::Arg(ctx, 1), include = guest::Arg(ctx, 2),
                 exclude = guest::Arg(ctx, 3), list = guest::Arg(ctx, 4);
  ClearChain(list);
  ctx.eax = 0;
  if (set != 0 && ShapeCount(set) > 0) {
    // The index comes from scripts: a shape outside the set tests nothing.
    if (index >= static_cast<uint32_t>(ShapeCount(set))) {
      static std::atomic<uint32_t> s_logged{0};
      if (logx::FirstFew(s_logged, 1))
        logx::Write(logx::kError, "shapes: tested shape %d is outside its set of %d",
                    static_cast<int32_t>(index), ShapeCount(set));
      guest::Return(ctx);
      return;
    }
    const uint32_t a = ShapeAt(set, index);
    if (!(Flags(a) & kInactive)) ctx.eax = TestList(ctx, set, a, include, exclude, list);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072310) {
  const uint32_t a = guest::Arg(ctx, 0), include = guest::Arg(ctx, 1), exclude = guest::Arg(ctx, 2),
                 list = guest::Arg(ctx, 3);
  ClearChain(list);
  ctx.eax = (Flags(a) & kInactive) ? 0 : TestList(ctx, 0, a, include, exclude, list);
  guest::Return(ctx);
}
