// RootClass: the top of the class tree. Its new and delete slots keep the
// live counts and use the instance allocator.
#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "runtime/cpu/guest_call.h"

using namespace game::classes;

namespace {
constexpr uint32_t kRootCategory = 0x13FCDC;
constexpr uint32_t kRootName = 0x13FCF4;
constexpr uint32_t kRootSlots[5] = {0x13200, 0x5A940, 0x5A1F0, 0x12DE0, 0x12E20};
}  // namespace

// RootClassInit: reached only as the root's registration routine.
GUEST_FUNCTION(00013230) {
  const Descriptor d{kRootClass};
  d.flags() = 1;
  d.category() = kRootCategory;
  d.name() = kRootName;
  d.instance_size() = 4;
  d.descriptor_size() = kSlotsOffset + 4 * 5;
  d.parent() = 0;
  d.sibling() = 0;
  d.child() = 0;
  d.live() = 0;
  d.peak() = 0;
  for (uint32_t k = 0; k < 5; ++k) d.slot(k) = kRootSlots[k];
  guest::Return(ctx);
}

GUEST_FUNCTION(00013200) {
  const Descriptor d{guest::Arg(ctx, 0)};
  const int32_t size = static_cast<int16_t>(d.instance_size());
  const uint32_t m = guest::Call(ctx, sub_000130E0, {static_cast<uint32_t>(size)});
  if (m != 0) {
    d.live() += 1;
    if (d.live() > d.peak()) d.peak() = d.live();
  }
  ctx.eax = m;
  guest::Return(ctx);
}

GUEST_FUNCTION(00012DE0) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const Descriptor d{guest::Read32(instance)};
  d.live() -= 1;
  guest::Call(ctx, sub_00012DA0, {instance, d.instance_size()});
  guest::Return(ctx);
}

// RootReset(class): RootClass also forgets the size-class table (its memory
// stays with MemAlloc).
GUEST_FUNCTION(00012E20) {
  const Descriptor d{guest::Arg(ctx, 0)};
  d.live() = 0;
  d.peak() = 0;
  if (d.at == kRootClass) {
    guest::Write32(kSizeClassTable, 0);
    guest::Write32(kSizeClassCount, 0);
    guest::Write32(kFactory, 0);
  }
  guest::Return(ctx);
}
