// ModelClass: registration, models made from source records, release and
// class reset, the value-node hooks with the value sink, the current model
// and the shared material list.
#include <atomic>

#include "game/classes/class_for_key.h"
#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/scene/animated_values.h"
#include "game/shading/nodes.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::model;
using game::classes::Descriptor;

namespace {

// Makes, feeds and frees models. Registration fills the class's slots; 0001B430 then picks a class
// for a source record, allocates an instance, runs its initialise slot and builds its shading.
// Values arrive later through the sink, which writes them into the colour or draw-state copy that
// initialise made. Release hands back those copies, the materials and the compiled shading before
// the parent's release runs. The current model, class override, front material and shared list are
// guest globals and outlive a single model.
constexpr uint32_t kOne = 0x13FD18;
constexpr uint32_t kSelectors = 13;
// An address's position here is the body number, which also indexes kValueOffsets, so both lists
// must keep the same order. A table entry of 0x1A97B is body 7, which stores its byte at +8 of the
// colour record.
constexpr uint32_t kValueBodies[kSelectors] = {0x1A8D2, 0x1A8EA, 0x1A903, 0x1A91C, 0x1A935,
                                               0x1A94E, 0x1A967, 0x1A97B, 0x1A994, 0x1A9AD,
                                               0x1A9C6, 0x1A9E3, 0x1AA00};
const guest::JumpTable kValueTable{"model values", 0x1AA20, kValueBodies};
// Where each body stores its byte: in the colour record, or (from body 10
// on) in the draw-state record. Body 6 stores a float.
constexpr uint32_t kValueOffsets[kSelectors] = {0, 1, 2, 4, 5, 6, 12, 8, 9, 10, 1, 2, 3};
constexpr int kFloatBody = 6, kFirstDrawStateBody = 10;

std::atomic<uint32_t> s_out_of_memory{0};

void NoteOutOfMemory(const char* what) {
  if (logx::FirstFew(s_out_of_memory, 1)) {
    logx::Write(logx::kError, "models: no memory for %s; the model goes without it", what);
  }
}

uint32_t ParentSlot(uint32_t slot) {
  // Starts from kModelClass and not from the instance's class: a derived class's parent could be
  // this one, and the release or reset here would then call itself without end.
  return Descriptor{Descriptor{kModelClass}.parent()}.slot(slot);
}

// A copy of `bytes` at `source` in a block of the instance allocator (zeroed
// for no source), or 0 when none can be had.
uint32_t CopyBlock(X86Context& ctx, uint32_t source, uint32_t bytes, const char* what) {
  const uint32_t block = guest::Call(ctx, sub_000130E0, {bytes});
  if (block == 0) {
    NoteOutOfMemory(what);
    return 0;
  }
  // Copies whole words, so `bytes` has to be a multiple of 4: a size of 6 would write 8 bytes.
  for (uint32_t o = 0; o < bytes; o += 4) {
    guest::Write32(block + o, source != 0 ? guest::Read32(source + o) : 0);
  }
  return block;
}

void Destroy(X86Context& ctx, uint32_t model) {
  const Descriptor d{guest::Read32(model)};
  guest::CallAddress(ctx, d.slot(game::classes::kRelease), {model});
  guest::CallAddress(ctx, d.slot(game::classes::kDelete), {model});
}

}  // namespace

GUEST_FUNCTION(0001B4A0) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kModelClass, game::classes::kRootClass, kCategory, kClassName,
                         kDescriptorSize, kInstanceSize});
  const Descriptor d{kModelClass};
  // Each value is the guest address of the function with that number, such as 0x1B2F0 for
  // 0001B2F0. Destroy also calls kDelete, which is not set here and has to be filled elsewhere.
  d.slot(game::classes::kRelease) = 0x1B2F0;
  d.slot(game::classes::kReset) = 0x1B360;
  d.slot(kSlotDrawSetUp) = 0x1B1B0;
  d.slot(kSlotInitialise) = 0x1B3A0;
  d.slot(kSlotGraph) = 0x1AA90;
  d.slot(kSlotApply) = 0x1B180;
  d.slot(kSlotSink) = 0x1A8B0;
  d.slot(kSlotDrawEnd) = 0x1B280;
  guest::Return(ctx);
}

// (source) -> a built model, or 0. A model whose colour record could not be
// made is given up: every draw reads that record.
GUEST_FUNCTION(0001B430) {
  const uint32_t source = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (source == 0) return guest::Return(ctx);
  const uint32_t cls =
      game::classes::ClassForKey(ctx, guest::Read32(source + kSrcKey), kClassOverride, kModelClass);
  const uint32_t model = guest::Call(ctx, sub_00012E50, {cls});
  if (model == 0) {
    NoteOutOfMemory("a model");
    return guest::Return(ctx);
  }
  // The slot comes from the chosen class, so an overriding class runs its own initialise, which
  // must fill kColours too or the model is given up below.
  guest::CallAddress(ctx, Descriptor{cls}.slot(kSlotInitialise), {model, source});
  if (guest::Read32(model + kColours) == 0) {
    Destroy(ctx, model);
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_0001B0B0, {model});
  // 0001B0B0 leaves its stage count in eax, so the model goes there afterwards.
  ctx.eax = model;
  guest::Return(ctx);
}

// (model or 0)
GUEST_FUNCTION(0001B480) {
  const uint32_t model = guest::Arg(ctx, 0);
  if (model != 0) Destroy(ctx, model);
  guest::Return(ctx);
}

// Slot 6 (model, source) -> 0. A source without a colour record gets a
// zeroed one.
GUEST_FUNCTION(0001B3A0) {
  const uint32_t model = guest::Arg(ctx, 0), source = guest::Arg(ctx, 1);
  guest::Write32(model + kFlags, guest::Read32(source + kSrcFlags));
  guest::Write32(model + kMaterials,
                 guest::Call(ctx, sub_00024F60, {guest::Read32(source + kSrcMaterials)}));
  guest::Write32(model + kColours,
                 CopyBlock(ctx, guest::Read32(source + kSrcColours), kColourBytes, "colours"));
  // Set whatever the source's flags say, so MaterialChain considers the front material; it still
  // adds it only when one exists and its switch is non-zero.
  guest::At<uint32_t>(model + kFlags) |= kSharedFront;
  const uint32_t draw_state = guest::Read32(source + kSrcDrawState);
  if (draw_state != 0) {
    guest::Write32(model + kDrawState,
                   CopyBlock(ctx, draw_state, kDrawStateBytes, "a draw-state record"));
  }
  guest::Write32(model + kValueNode, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Slot 2 (model)
GUEST_FUNCTION(0001B2F0) {
  const uint32_t model = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_000119C0, {guest::Read32(model + kValueNode)});
  if (const uint32_t colours = guest::Read32(model + kColours)) {
    guest::Call(ctx, sub_00012DA0, {colours, kColourBytes});
  }
  // The shared list must be unlinked by now, as MaterialChain::Undo does, or this call would be
  // handed the shared materials too.
  guest::Call(ctx, sub_000262E0, {guest::Read32(model + kMaterials)});
  if (const uint32_t records = guest::Read32(model + kRecords)) {
    guest::Call(ctx, sub_00021B20, {records});
  }
  if (const uint32_t nodes = guest::Read32(model + kNodes)) {
    guest::Call(ctx, sub_000206E0, {nodes, game::shading::kAnyType, 1});
  }
  if (const uint32_t draw_state = guest::Read32(model + kDrawState)) {
    guest::Call(ctx, sub_00012DA0, {draw_state, kDrawStateBytes});
  }
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {model});
  guest::Return(ctx);
}

// Slot 4 (class)
GUEST_FUNCTION(0001B360) {
  const uint32_t cls = guest::Arg(ctx, 0);
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  // The front material and shared list are left alone when a derived class is reset. Only the two
  // globals are cleared; the materials' next links stay as they were.
  if (cls == kModelClass) {
    guest::Write32(kFrontMaterial, 0);
    guest::Write32(kSharedMaterials, 0);
  }
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

// Slot 9 (model, selector, value address).
GUEST_FUNCTION(0001A8B0) {
  const uint32_t model = guest::Arg(ctx, 0), selector = guest::Arg(ctx, 1);
  const uint32_t value = guest::Arg(ctx, 2);
  // Selectors count from 1 and the table from 0, so selector 13 looks up entry 12. Others are
  // ignored.
  if (model == 0 || selector < 1 || selector > kSelectors) return guest::Return(ctx);
  const int body = kValueTable.Case(selector - 1);
  if (body == guest::JumpTable::kUnknown) kValueTable.Trap(ctx, selector - 1);
  const x87::Real v(ctx, guest::ReadF32(value));
  const uint32_t colours = guest::Read32(model + kColours);
  // Stored reversed, as the constant at kOne less the value: with 1 there, 0.25 is written as
  // 0.75. It lands at +12, the word BuildGraph uses for its alpha constant.
  if (body == kFloatBody) {
    const x87::Real c(ctx, guest::ReadF32(kOne));
    guest::WriteF32(colours + kValueOffsets[body], (c - v).f32());
    return guest::Return(ctx);
  }
  // Body 9 still writes to the colour record, body 10 to the draw state. A value for a record that
  // is 0 is dropped.
  const uint32_t record = body >= kFirstDrawStateBody ? guest::Read32(model + kDrawState) : colours;
  if (record == 0) return guest::Return(ctx);
  const x87::Real scaled = v * x87::Real(ctx, guest::ReadF64(kDoubleScale));
  // Truncated and cut to the low eight bits without a clamp: a product of 127.9 stores 127, but
  // 256 stores 0.
  guest::Write8(record + kValueOffsets[body],
                static_cast<uint8_t>(crt::TruncateToInt(ctx, scaled.value())));
  guest::Return(ctx);
}

// (model or 0)
GUEST_FUNCTION(0001A810) {
  guest::Write32(kCurrentModel, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (model, value-source entry {+4 source, +8 material animations})
GUEST_FUNCTION(0001A820) {
  const uint32_t model = guest::Arg(ctx, 0), entry = guest::Arg(ctx, 1);
  if (model != 0 && entry != 0) {
    // The old node is given up before its address is overwritten. Without an entry, the old node
    // stays.
    guest::Call(ctx, sub_000119C0, {guest::Read32(model + kValueNode)});
    guest::Write32(model + kValueNode, guest::Call(ctx, sub_00011900, {guest::Read32(entry + 4)}));
    guest::Call(ctx, sub_00026440, {guest::Read32(model + kMaterials), guest::Read32(entry + 8)});
  }
  guest::Return(ctx);
}

// (model, value, options)
GUEST_FUNCTION(0001A870) {
  const uint32_t model = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  const uint32_t options = guest::Arg(ctx, 2);
  if (model != 0) {
    // The bit of value 4 gates the model's own node alone. Options of 3 reach just the materials;
    // 4 or 5 reach both.
    if ((options & 4) != 0) {
      guest::Call(ctx, sub_00011070, {guest::Read32(model + kValueNode), value});
    }
    guest::Call(ctx, sub_00023BD0, {guest::Read32(model + kMaterials), value, options});
  }
  guest::Return(ctx);
}

// (model)
GUEST_FUNCTION(0001AA60) {
  const uint32_t model = guest::Arg(ctx, 0);
  if (model != 0) {
    // The sink is passed by its fixed address and not read from slot 9, so a derived class that
    // replaces the slot does not get these values.
    guest::Call(ctx, sub_000110D0, {guest::Read32(model + kValueNode), model, 0x1A8B0});
    for (uint32_t m = guest::Read32(model + kMaterials); m != 0; m = guest::Read32(m + kMatNext)) {
      guest::Call(ctx, sub_000110D0, {guest::Read32(m + kMatValueNode), m, kMaterialSink});
    }
  }
  guest::Return(ctx);
}

// (material or 0)
GUEST_FUNCTION(0001B290) {
  const uint32_t material = guest::Arg(ctx, 0);
  if (material == 0) {
    for (uint32_t m = guest::Read32(kSharedMaterials); m != 0;) {
      const uint32_t next = guest::Read32(m + kMatNext);
      guest::Write32(m + kMatNext, 0);
      m = next;
    }
    guest::Write32(kSharedMaterials, 0);
    return guest::Return(ctx);
  }
  // `link` is the address of the word pointing at the current material, first the list head and
  // then a next field, so removing the first one needs no special case. Removing B from A, B, C
  // makes A's next C and B's next 0. A material not in the list is left unchanged.
  for (uint32_t link = kSharedMaterials; guest::Read32(link) != 0;
       link = guest::Read32(link) + kMatNext) {
    if (guest::Read32(link) == material) {
      guest::Write32(link, guest::Read32(material + kMatNext));
      guest::Write32(material + kMatNext, 0);
      break;
    }
  }
  guest::Return(ctx);
}
