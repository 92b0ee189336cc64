// Class registration, instance creation and the class-tree walk. Method
// slots and registration routines are guest code, reached by guest address.
#include "game/classes/class_registry.h"
#include "game/scene/hash_maps.h"

#include "runtime/cpu/guest_call.h"

using namespace game::classes;

namespace {}  // namespace

// RegisterClass(d, parent, category, name, descriptor size, instance size):
// the parent registers first so that its slots, already final, are inherited;
// the caller then overrides its own.
GUEST_FUNCTION(00012D20) {
  const Descriptor d{guest::Arg(ctx, 0)};
  const Descriptor parent{guest::Arg(ctx, 1)};
  d.category() = guest::Arg(ctx, 2);
  d.name() = guest::Arg(ctx, 3);
  d.descriptor_size() = static_cast<uint16_t>(guest::Arg(ctx, 4));
  d.instance_size() = static_cast<uint16_t>(guest::Arg(ctx, 5));
  d.flags() = 1;
  d.parent() = parent.at;
  d.sibling() = 0;
  d.child() = 0;
  d.live() = 0;
  d.peak() = 0;
  if (parent.at != 0) {
    if (!parent.registered()) guest::CallAddress(ctx, parent.registration());
    const uint32_t parent_size = parent.descriptor_size();
    if (parent_size > kSlotsOffset) {
      guest::WriteBytes(d.slot(0).address(), guest::Host(parent.slot(0).address()),
                        parent_size - kSlotsOffset);
    }
    d.sibling() = parent.child();
    parent.child() = d.at;
  }
  guest::Return(ctx);
}

// CreateInstance(d): memory from the new slot, cleared and stamped with the
// class; a failed construct deletes the half-made instance.
GUEST_FUNCTION(00012E50) {
  const Descriptor d{guest::Arg(ctx, 0)};
  if (!d.registered()) guest::CallAddress(ctx, d.registration());
  const uint32_t m = guest::CallAddress(ctx, d.slot(kNew), {d.at});
  ctx.eax = 0;
  if (m != 0) {
    guest::Fill(m, 0, d.instance_size());
    guest::Write32(m, d.at);
    const int32_t r = static_cast<int32_t>(guest::CallAddress(ctx, d.slot(kConstruct), {m}));
    if (r < 0) {
      guest::CallAddress(ctx, d.slot(kDelete), {m});
      ctx.eax = 0;
    } else {
      ctx.eax = m;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00012EB0) {
  const uint32_t factory = guest::Read32(kFactory);
  ctx.eax = 0;
  if (factory != 0) ctx.eax = guest::Call(ctx, sub_000165C0, {factory, guest::Arg(ctx, 0), 0});
  guest::Return(ctx);
}

// ClassTreeWalk(class, recurse, depth): visits the registered subtree; the
// walk itself is all that is left of a debug listing.
GUEST_FUNCTION(00012ED0) {
  Descriptor d{guest::Arg(ctx, 0)};
  uint32_t recurse = guest::Arg(ctx, 1);
  const uint32_t depth = guest::Arg(ctx, 2);
  if (d.at == 0) {
    d.at = kRootClass;
    recurse = 1;
  }
  if (d.registered() && recurse != 0) {
    for (uint32_t child = d.child(); child != 0; child = Descriptor{child}.sibling())
      guest::Call(ctx, sub_00012ED0, {child, 1, depth + 2});
  }
  guest::Return(ctx);
}
