// The DrawList class: lists made from DrawListData chains, their draw, the
// animation hooks they pass on to their model and meshes, and release.
#include <atomic>

#include "game/classes/class_for_key.h"
#include "game/classes/class_registry.h"
#include "game/debug/debug_print.h"
#include "game/draw_lists/draw_list.h"
#include "game/meshes/mesh.h"
#include "game/model/model.h"
#include "game/scene/animated_values.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::draw_lists;
using game::classes::Descriptor;

namespace {

std::atomic<uint32_t> s_out_of_memory{0};

// The root descriptor is read at call time, so release and reset end in whatever routine the root
// class holds in that slot then.
uint32_t RootSlot(uint32_t slot) {
  return Descriptor{game::classes::kRootClass}.slot(slot);
}

// The class is resolved from the record's key, and that class's own slot 6 fills the list in, so
// an overriding class need not use 00015700. Slot 6 comes back here for the next record. If the
// third allocation of a chain fails, the second list gets next 0 and the first two lists stay
// usable.
uint32_t CreateFrom(X86Context& ctx, uint32_t record) {
  const uint32_t cls = game::classes::ClassForKey(ctx, guest::Read32(record + kDataKey),
                                                  kClassOverride, kDrawListClass);
  const uint32_t list = guest::Call(ctx, sub_00012E50, {cls});
  if (list == 0) {
    if (logx::FirstFew(s_out_of_memory, 1)) {
      logx::Write(logx::kError, "draw lists: no memory for a draw list; its chain ends there");
    }
    return 0;
  }
  guest::CallAddress(ctx, Descriptor{cls}.slot(kSlotInitialise), {list, record});
  return list;
}

// The mask leaves four possible types. 0 gives 0x2 and 0x60000000 gives 0x4; the other two both
// give 0x8, but 0x20000000 reports through sub_000147D0 first, while 0x40000000 takes the default
// quietly.
uint32_t PassBits(X86Context& ctx, uint32_t model_flags) {
  switch (model_flags & kPassType) {
    case 0:
      return 0x2;
    case 0x60000000:
      return 0x4;
    case 0x20000000:
      guest::Call(ctx, sub_000147D0, {kAssertFile, kAssertLine, kAssertText});
      return 0x8;
    default:
      return 0x8;
  }
}

}  // namespace

GUEST_FUNCTION(000157E0) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kDrawListClass, game::classes::kRootClass, kCategory, kClassName,
                         kDescriptorSize, kInstanceSize});
  // The slots are written after the registration call, so these four addresses stand over anything
  // that call put there.
  const Descriptor d{kDrawListClass};
  d.slot(game::classes::kRelease) = 0x15650;
  d.slot(game::classes::kReset) = 0x15680;
  d.slot(kSlotDraw) = 0x155D0;
  d.slot(kSlotInitialise) = 0x15700;
  guest::Return(ctx);
}

// (DrawListData) -> DrawList or 0.
GUEST_FUNCTION(000156B0) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = record != 0 ? CreateFrom(ctx, record) : 0;
  guest::Return(ctx);
}

// Slot 6 (list, record) -> 0; the rest of the chain first, by recursion.
GUEST_FUNCTION(00015700) {
  const uint32_t list = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  const uint32_t next = guest::Read32(record + kDataNext);
  // The rest of the chain is built before this list's model and meshes, so n records nest n calls
  // deep and the last record's model is looked up first.
  guest::Write32(list + kNext, next != 0 ? CreateFrom(ctx, next) : 0);
  const uint32_t model = guest::Call(ctx, sub_0001B430, {guest::Read32(record + kDataModel)});
  guest::Write32(list + kModel, model);
  guest::Write32(list + kMeshes,
                 guest::Call(ctx, sub_0001CFE0, {guest::Read32(record + kDataMeshes)}));
  // Only the three pass bits are replaced. Flags 0x3 with a model of type 0x60000000 become (0x3 &
  // ~0xE) | 0x4 = 0x5, which keeps the hidden bit. Without a model the old pass bits stay.
  if (model != 0) {
    const uint32_t bits = PassBits(ctx, guest::Read32(model + game::model::kFlags));
    guest::Write32(list + kFlags, (guest::Read32(list + kFlags) & ~kPassBits) | bits);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Slot 5 (list, matrix, third, options). A list without a model draws its
// meshes alone.
GUEST_FUNCTION(000155D0) {
  const uint32_t list = guest::Arg(ctx, 0), matrix = guest::Arg(ctx, 1);
  const uint32_t third = guest::Arg(ctx, 2), options = guest::Arg(ctx, 3);
  const uint32_t model = guest::Read32(list + kModel);
  const bool with_model = model != 0 && (options & kSkipModel) == 0;
  // sub_0001A810 gets the model even when kSkipModel keeps it from being drawn, and gets 0 again
  // after the last mesh. The two calls must stay a pair around the mesh loop.
  guest::Call(ctx, sub_0001A810, {model});
  if (with_model) guest::Call(ctx, sub_0001B1B0, {model, options});
  // A mesh's next link is read after its draw returns, so drawing must leave the mesh in place.
  for (uint32_t mesh = guest::Read32(list + kMeshes); mesh != 0;
       mesh = guest::Read32(mesh + game::meshes::kNext)) {
    guest::Call(ctx, sub_0001D6D0, {mesh, matrix, third, options});
  }
  if (with_model) {
    const Descriptor d{guest::Read32(model)};
    guest::CallAddress(ctx, d.slot(kModelDrawEndSlot), {model, options});
  }
  guest::Call(ctx, sub_0001A810, {0});
  guest::Return(ctx);
}

// Slot 2 (list); the next list is not released here.
GUEST_FUNCTION(00015650) {
  const uint32_t list = guest::Arg(ctx, 0);
  // The three held pointers are passed on first, since they are read out of the list that the root
  // release then receives. A caller that releases a whole chain has to read kNext before it
  // releases each list.
  guest::Call(ctx, sub_0001B480, {guest::Read32(list + kModel)});
  guest::Call(ctx, sub_0001D030, {guest::Read32(list + kMeshes)});
  guest::Call(ctx, sub_000119C0, {guest::Read32(list + kValueNode)});
  guest::CallAddress(ctx, RootSlot(game::classes::kRelease), {list});
  guest::Return(ctx);
}

// Slot 4 (class)
GUEST_FUNCTION(00015680) {
  const uint32_t cls = guest::Arg(ctx, 0);
  // The override is cleared only when it names the class being reset; an override naming a
  // different class stays in force for CreateFrom.
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  guest::CallAddress(ctx, RootSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

// (list, bits)
GUEST_FUNCTION(00015480) {
  const uint32_t list = guest::Arg(ctx, 0);
  // The bits are not filtered, so a caller that passes any of 0xE also changes the draw pass that
  // slot 6 chose.
  if (list != 0) guest::At<uint32_t>(list + kFlags) |= guest::Arg(ctx, 1);
  guest::Return(ctx);
}

// (list, bits)
GUEST_FUNCTION(000154A0) {
  const uint32_t list = guest::Arg(ctx, 0);
  if (list != 0) guest::At<uint32_t>(list + kFlags) &= ~guest::Arg(ctx, 1);
  guest::Return(ctx);
}

// (first list, model entries, mesh entries): entry lists linked through +0;
// one that runs out gives 0 to the remaining lists.
GUEST_FUNCTION(000154C0) {
  uint32_t model_entry = guest::Arg(ctx, 1), mesh_entry = guest::Arg(ctx, 2);
  for (uint32_t list = guest::Arg(ctx, 0); list != 0; list = guest::Read32(list + kNext)) {
    // The two entry lists are used differently: the meshes get the word at +4 of their entry, the
    // model gets the address of its entry. Both calls come before the advance, so list n is paired
    // with entry n.
    guest::Call(
        ctx, sub_0001C5A0,
        {guest::Read32(list + kMeshes), mesh_entry != 0 ? guest::Read32(mesh_entry + 4) : 0});
    guest::Call(ctx, sub_0001A820, {guest::Read32(list + kModel), model_entry});
    if (model_entry != 0) model_entry = guest::Read32(model_entry);
    if (mesh_entry != 0) mesh_entry = guest::Read32(mesh_entry);
  }
  guest::Return(ctx);
}

// (first list, value, options)
GUEST_FUNCTION(00015520) {
  const uint32_t value = guest::Arg(ctx, 1), options = guest::Arg(ctx, 2);
  for (uint32_t list = guest::Arg(ctx, 0); list != 0; list = guest::Read32(list + kNext)) {
    // A list without meshes or without a model passes 0 on in that place; neither call is skipped.
    guest::Call(ctx, sub_0001C5F0, {guest::Read32(list + kMeshes), value, options});
    guest::Call(ctx, sub_0001A870, {guest::Read32(list + kModel), value, options});
  }
  guest::Return(ctx);
}

// (first list, first DrawListData)
GUEST_FUNCTION(00015590) {
  uint32_t list = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  // Lists and records are paired by position, the order in which CreateFrom chained them. The walk
  // stops at the shorter chain, so a list chain cut short by lack of memory leaves the extra
  // records unused.
  for (; list != 0 && record != 0;
       list = guest::Read32(list + kNext), record = guest::Read32(record + kDataNext)) {
    guest::Call(ctx, sub_0001D0C0,
                {guest::Read32(list + kMeshes), guest::Read32(record + kDataMeshes)});
  }
  guest::Return(ctx);
}
