// MeshClass: registration, chains made from mesh source records, their kind
// data (a MorphRecord copy or a bone list), release and class reset.
//
// Loaded data is trusted as the game trusts it, but a block the allocators
// cannot give ends the chain or list being built there (logged once): what was
// built so far stays usable and is released as usual.
#include <atomic>

#include "game/classes/class_for_key.h"
#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/debug/debug_print.h"
#include "game/engine/engine_start.h"
#include "game/heap/engine_heap.h"
#include "game/lights/lights.h"
#include "game/meshes/mesh.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::meshes;
using game::classes::Descriptor;

namespace {

constexpr uint32_t kMorphWordsFrom = 4, kMorphWordsTo = 28;

std::atomic<uint32_t> s_out_of_memory{0};

void NoteOutOfMemory(const char* what) {
  if (logx::FirstFew(s_out_of_memory, 1)) {
    logx::Write(logx::kError, "meshes: no memory for %s; the mesh goes without it", what);
  }
}

uint32_t ParentSlot(uint32_t slot) {
  return Descriptor{Descriptor{kMeshClass}.parent()}.slot(slot);
}

// A mesh of the source's class (its key, else the override, else MeshClass)
// initialised from the source; 0 when no instance could be made.
uint32_t CreateFrom(X86Context& ctx, uint32_t source) {
  const uint32_t cls =
      game::classes::ClassForKey(ctx, guest::Read32(source + kKey), kClassOverride, kMeshClass);
  const uint32_t mesh = guest::Call(ctx, sub_00012E50, {cls});
  if (mesh == 0) {
    NoteOutOfMemory("a mesh");
    return 0;
  }
  guest::CallAddress(ctx, Descriptor{cls}.slot(kSlotInitialise), {mesh, source});
  return mesh;
}

uint32_t CopyMorph(X86Context& ctx, uint32_t source) {
  if (source == 0) return 0;
  const uint32_t copy = guest::Call(ctx, sub_000130E0, {kMorphBytes});
  if (copy == 0) {
    NoteOutOfMemory("a morph record");
    return 0;
  }
  guest::Fill(copy, 0, kMorphBytes);
  const uint16_t flags = guest::Read16(source + kMorphFlags);
  const uint16_t count = guest::Read16(source + kMorphCount);
  guest::Write16(copy + kMorphFlags, flags);
  guest::Write16(copy + kMorphCount, count);
  for (uint32_t o = kMorphWordsFrom; o < kMorphWordsTo; o += 4) {
    guest::Write32(copy + o, guest::Read32(source + o));
  }
  if ((flags & kChannelTable) != 0) {
    const uint32_t table = guest::Call(ctx, sub_0001A7F0, {4u * count});
    if (table != 0) guest::Fill(table, 0, 4u * count);
    guest::Write32(copy + kMorphValue, table);
  }
  return copy;
}

void FreeMorph(X86Context& ctx, uint32_t record) {
  if (record == 0) return;
  if ((guest::Read16(record + kMorphFlags) & kChannelTable) != 0) {
    const uint32_t table = guest::Read32(record + kMorphValue);
    if (table != 0) guest::Call(ctx, sub_0001A7D0, {table});
  }
  guest::Call(ctx, sub_00012DA0, {record, kMorphBytes});
}

// The weights of one bone, one per pair up to identifier 0, nodes unbound.
uint32_t BuildWeights(X86Context& ctx, uint32_t pairs) {
  uint32_t first = 0, tail = 0;
  for (uint32_t p = pairs; guest::Read32(p) != 0; p += 8) {
    const uint32_t w = guest::Call(ctx, sub_000130E0, {kWeightBytes});
    if (w == 0) {
      NoteOutOfMemory("a bone weight");
      break;
    }
    guest::Write32(w + kWeightNext, 0);
    guest::Write32(w + kWeightNode, 0);
    guest::Write32(w + kWeightValue, guest::Read32(p + 4));
    if (tail == 0) {
      first = w;
    } else {
      guest::Write32(tail + kWeightNext, w);
    }
    tail = w;
  }
  return first;
}

void FreeWeights(X86Context& ctx, uint32_t first) {
  for (uint32_t w = first; w != 0;) {
    const uint32_t next = guest::Read32(w + kWeightNext);
    guest::Call(ctx, sub_00017560, {guest::Read32(w + kWeightNode)});
    guest::Call(ctx, sub_00012DA0, {w, kWeightBytes});
    w = next;
  }
}

uint32_t BuildBones(X86Context& ctx, uint32_t bones) {
  if (bones == 0) return 0;
  uint32_t first = 0, tail = 0;
  for (uint32_t b = bones; guest::Read32(b) != 0; b += 4) {
    const uint32_t weights = BuildWeights(ctx, guest::Read32(b));
    const uint32_t link = guest::Call(ctx, sub_000190D0);
    if (link == 0) {
      NoteOutOfMemory("a bone link");
      FreeWeights(ctx, weights);
      break;
    }
    guest::Write32(link + kLinkNext, 0);
    guest::Write32(link + kLinkWeights, weights);
    if (tail == 0) {
      first = link;
    } else {
      guest::Write32(tail + kLinkNext, link);
    }
    tail = link;
  }
  return first;
}

void FreeBones(X86Context& ctx, uint32_t first) {
  for (uint32_t link = first; link != 0;) {
    FreeWeights(ctx, guest::Read32(link + kLinkWeights));
    link = guest::Call(ctx, sub_00019160, {link});
  }
}

}  // namespace

GUEST_FUNCTION(0001D870) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kMeshClass, game::classes::kRootClass, kCategory, kClassName,
                         kDescriptorSize, kInstanceSize});
  const Descriptor d{kMeshClass};
  d.slot(game::classes::kRelease) = 0x1CDC0;
  d.slot(game::classes::kReset) = 0x1CE60;
  d.slot(kSlotDraw) = 0x1D6D0;
  d.slot(kSlotConstants) = 0x1D660;
  d.slot(kSlotInitialise) = 0x1D780;
  d.slot(kSlotSink) = 0x1C620;
  guest::Return(ctx);
}

// (source) -> first mesh of the chain, or 0.
GUEST_FUNCTION(0001CFE0) {
  const uint32_t source = guest::Arg(ctx, 0);
  ctx.eax = source != 0 ? CreateFrom(ctx, source) : 0;
  guest::Return(ctx);
}

// (first mesh)
GUEST_FUNCTION(0001D030) {
  for (uint32_t mesh = guest::Arg(ctx, 0); mesh != 0;) {
    const uint32_t next = guest::Read32(mesh + kNext);
    const Descriptor d{guest::Read32(mesh)};
    guest::CallAddress(ctx, d.slot(game::classes::kRelease), {mesh});
    guest::CallAddress(ctx, d.slot(game::classes::kDelete), {mesh});
    mesh = next;
  }
  guest::Return(ctx);
}

// Slot 7 (mesh, source) -> 0. The rest of the chain is built first, front to
// back by recursion.
GUEST_FUNCTION(0001D780) {
  const uint32_t mesh = guest::Arg(ctx, 0), source = guest::Arg(ctx, 1);
  const uint32_t next_source = guest::Read32(source + kNext);
  guest::Write32(mesh + kNext, next_source != 0 ? CreateFrom(ctx, next_source) : 0);
  guest::Write32(mesh + kFormat, guest::Read32(source + kFormat));
  guest::Write16(mesh + kFlags, guest::Read16(source + kFlags));
  guest::Write16(mesh + kCount, guest::Read16(source + kCount));
  guest::Write32(mesh + kPrimitives, guest::Read32(source + kPrimitives));
  const uint32_t data = guest::Read32(source + kKindData);
  switch (KindOf(source)) {
    case kSkinned:
      guest::Write32(mesh + kKindData, guest::Call(ctx, sub_0001C6E0, {data}));
      break;
    case kUntransformed:
      guest::Call(ctx, sub_000147D0, {kAssertSource, kAssertLine, kAssertText});
      [[fallthrough]];
    case kMorph:
      guest::Write32(mesh + kKindData, guest::Call(ctx, sub_0001C770, {}, {.ebx = data}));
      break;
    default:
      break;
  }
  guest::Call(ctx, sub_00016A60, {1});
  ctx.eax = 0;
  guest::Return(ctx);
}

// (bone array) -> first BoneLink or 0.
GUEST_FUNCTION(0001C6E0) {
  ctx.eax = BuildBones(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// eax = first BoneLink.
GUEST_FUNCTION(0001C690) {
  FreeBones(ctx, ctx.eax);
  guest::Return(ctx);
}

// ebx = source MorphRecord -> eax = the mesh's own copy.
GUEST_FUNCTION(0001C770) {
  ctx.eax = CopyMorph(ctx, ctx.ebx);
  guest::Return(ctx);
}

// Slot 2 (mesh). The MorphRecord copy of an untransformed mesh (made for a
// source that asked for one) goes with the morph meshes'.
GUEST_FUNCTION(0001CDC0) {
  const uint32_t mesh = guest::Arg(ctx, 0);
  const uint32_t value_node = guest::Read32(mesh + kValueNode);
  if (value_node != 0) guest::Call(ctx, sub_000119C0, {value_node});
  const uint32_t data = guest::Read32(mesh + kKindData);
  switch (KindOf(mesh)) {
    case kMorph:
    case kUntransformed:
      FreeMorph(ctx, data);
      break;
    case kSkinned:
      // The bone list goes through its routine's entry, as the game's code
      // frees it.
      guest::Call(ctx, sub_0001C690, {}, {.eax = data});
      break;
    default:
      guest::Call(ctx, sub_00017560, {data});
      break;
  }
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {mesh});
  guest::Return(ctx);
}

// Slot 4 (class).
GUEST_FUNCTION(0001CE60) {
  const uint32_t cls = guest::Arg(ctx, 0);
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  if (cls == kMeshClass) guest::Fill(kScratch, 0, kScratchBytes);
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}
