// The Material class: registration, creation and loading from
// MaterialDescriptions, animation binding, release of what a material owns,
// the lookup by kind and the byte-colour modulate.
#include <atomic>

#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/engine/engine_start.h"
#include "game/heap/engine_heap.h"
#include "game/materials/materials.h"
#include "game/scene/animated_values.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::materials;
using game::classes::Descriptor;
using game::classes::kNodeBaseClass;

namespace {

// MaterialDescription fields the loader reads.
enum DescriptionField : uint32_t {
  kDescKey = 0,
  kDescNext = 4,
  // The loader takes only 16 bits from here.
  kDescId = 8,
  kDescWord12 = 12,
  kDescAngles = 16,
  // Eight words, 28 to 59, ending right where the repeat bytes begin; the three angles before them
  // fill 16 to 27.
  kDescScales = 28,
  kDescURepeat = 60,
  kDescVRepeat = 61,
  kDescFlags = 64,
  kDescFactor = 68,
  kDescWord72 = 72,
  kDescTexture = 76,
  kDescPalette = 80,
  kDescSampler = 84,
  kDescCombiner = 88,
};
// MaterialAnimEntry fields.
enum EntryField : uint32_t {
  kEntryNext = 0,
  kEntryId = 4,
  kEntrySource = 8,
  kEntryFrames = 12,
  kEntryPalettes = 16,
  // A 16-bit count of the pointers in the array at kEntryPalettes.
  kEntryCount = 22
};

constexpr uint32_t kEngineFlagLoaded = 2;

// One counter per kind of failure, so a shortage that hits many materials gives one log line
// instead of a flood.
std::atomic<uint32_t> s_no_instance{0}, s_no_block{0};

// The handlers below do their own part and pass on to the base class through this.
uint32_t ParentSlot(uint32_t slot) {
  return Descriptor{kNodeBaseClass}.slot(slot);
}

void NoteNoBlock(uint32_t bytes) {
  if (logx::FirstFew(s_no_block, 1)) {
    logx::Write(logx::kError, "materials: no %u-byte block for a material's copy", bytes);
  }
}

// A zeroed copy of `bytes` at `from` from the instance allocator, or 0
// (logged once) when it cannot give one.
uint32_t CopyOf(X86Context& ctx, uint32_t from, uint32_t bytes) {
  // A caller stores the 0 of a failed copy as it is, so the material then looks like one whose
  // description had no such block.
  const uint32_t block = guest::Call(ctx, sub_000130E0, {bytes});
  if (block == 0) {
    NoteNoBlock(bytes);
    return 0;
  }
  guest::Fill(block, 0, bytes);
  guest::WriteBytes(block, guest::Host(from), bytes);
  return block;
}

// The size must be the one the block was allocated with, so each owner repeats the constant it
// gave CopyOf.
void FreeBlock(X86Context& ctx, uint32_t block, uint32_t bytes) {
  guest::Call(ctx, sub_00012DA0, {block, bytes});
}

// The palette copies of a material's array up to its first 0 entry, then
// the array.
void FreePaletteArray(X86Context& ctx, uint32_t array) {
  if (array == 0) return;
  for (uint32_t at = array; guest::Read32(at) != 0; at += 4) {
    FreeBlock(ctx, guest::Read32(at), kPaletteRecordBytes);
  }
  // The array comes from a different allocator than the copies it points to, and goes back without
  // a size.
  guest::Call(ctx, sub_0001A7D0, {array});
}

}  // namespace

GUEST_FUNCTION(000265E0) {
  guest::Call(ctx, sub_00012D20,
              {kClass, kNodeBaseClass, kCategory, kClassName, kDescriptorSize, kInstanceSize});
  // The slots hold guest addresses, which must match the functions defined under those numbers;
  // 0x249E0 is the stage builder of the shading graph. Slots not named here, such as the delete
  // slot used below, keep what registration left in them.
  const Descriptor d{kClass};
  d.slot(game::classes::kConstruct) = 0x24E80;
  d.slot(game::classes::kRelease) = 0x24EA0;
  d.slot(game::classes::kReset) = 0x24F30;
  d.slot(kMatrixSlot) = 0x24000;
  d.slot(kLoadSlot) = 0x26470;
  d.slot(kGraphSlot) = 0x249E0;
  d.slot(kPropertySlot) = 0x23C00;
  guest::Return(ctx);
}

GUEST_FUNCTION(00024E10) {
  // A class set as override takes the place of the default one. The material comes back
  // constructed but not loaded.
  const uint32_t override_class = guest::Read32(kClassOverride);
  ctx.eax = guest::Call(ctx, sub_00012E50, {override_class != 0 ? override_class : kClass});
  guest::Return(ctx);
}

GUEST_FUNCTION(00024E30) {
  // Ends this one material and accepts 0. The rest of its chain is not followed; sub_000262E0 does
  // that.
  if (const uint32_t m = guest::Arg(ctx, 0)) {
    guest::CallAddress(ctx, Descriptor{guest::Read32(m)}.slot(game::classes::kDelete), {m});
  }
  guest::Return(ctx);
}

// (description) -> a material loaded from it (its chain made from the
// tail), or 0. A material that cannot be made ends the chain there.
GUEST_FUNCTION(00024F60) {
  const uint32_t d = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (d == 0) return guest::Return(ctx);
  const uint32_t key = guest::Read32(d + kDescKey);
  // The class is chosen in three steps: the one registered under the description's key, then the
  // override, then the default. A key that finds nothing falls through like a key of 0.
  uint32_t cls = key != 0 ? guest::Call(ctx, sub_00012EB0, {key}) : 0;
  if (cls == 0) cls = guest::Read32(kClassOverride);
  if (cls == 0) cls = kClass;
  const uint32_t m = guest::Call(ctx, sub_00012E50, {cls});
  if (m == 0) {
    if (logx::FirstFew(s_no_instance, 1)) {
      logx::Write(logx::kError, "materials: no material could be made for description %08X", d);
    }
  } else {
    // Going through the slot lets another class bring its own loader. The Load below calls back
    // into this function for the next description, so the recursion is as deep as the chain is
    // long.
    guest::CallAddress(ctx, Descriptor{cls}.slot(kLoadSlot), {m, d});
  }
  ctx.eax = m;
  guest::Return(ctx);
}

GUEST_FUNCTION(000262E0) {
  for (uint32_t m = guest::Arg(ctx, 0); m != 0;) {
    // Read before the material is ended, since its memory can't be relied on after the delete slot
    // has run. Release goes first because it still needs the material's pointers.
    const uint32_t next = guest::Read32(m + kNext);
    const Descriptor d{guest::Read32(m)};
    guest::CallAddress(ctx, d.slot(game::classes::kRelease), {m});
    guest::CallAddress(ctx, d.slot(game::classes::kDelete), {m});
    m = next;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00026440) {
  const uint32_t entries = guest::Arg(ctx, 1);
  // Each material searches the whole entry list on its own, so materials sharing an id are all
  // animated by the same entry.
  for (uint32_t m = guest::Arg(ctx, 0); m != 0; m = guest::Read32(m + kNext)) {
    guest::Call(ctx, sub_00026310, {m, entries});
  }
  guest::Return(ctx);
}

// (material, entries): the entry with the material's id animates it.
GUEST_FUNCTION(00026310) {
  const uint32_t m = guest::Arg(ctx, 0);
  uint32_t e = guest::Arg(ctx, 1);
  if (m == 0 || e == 0) return guest::Return(ctx);
  // The 16-bit id is widened and compared with the entry's full 32-bit word; the first match wins.
  const uint32_t id = guest::Read16(m + kId);
  while (e != 0 && guest::Read32(e + kEntryId) != id) e = guest::Read32(e + kEntryNext);
  // Without a match the material keeps any animation it was given earlier.
  if (e == 0) return guest::Return(ctx);
  const Material mat{m};
  // A material can be bound again: the value node of the earlier binding is given back before its
  // word is overwritten.
  if (const uint32_t node = mat.word(kValueNode)) guest::Call(ctx, sub_000119C0, {node});
  mat.word(kValueNode) = guest::Call(ctx, sub_00011900, {guest::Read32(e + kEntrySource)});
  // Shared with the entry, not copied, so the frames must outlive the material; Release leaves
  // them alone.
  mat.word(kTextureFrames) = guest::Read32(e + kEntryFrames);
  FreePaletteArray(ctx, mat.word(kPalettes));
  // Cleared before the new allocation, so an entry without palettes, or a failed allocation,
  // leaves no pointer to the array just freed.
  mat.word(kPalettes) = 0;
  const uint32_t n = guest::Read16(e + kEntryCount);
  if (n != 0) {
    // One word per palette plus the closing 0: three palettes take 16 bytes.
    const uint32_t array = guest::Call(ctx, sub_0001A7F0, {4 * n + 4});
    if (array == 0) {
      NoteNoBlock(4 * n + 4);
    } else {
      const uint32_t sources = guest::Read32(e + kEntryPalettes);
      for (uint32_t t = 0; t < n; ++t) {
        const uint32_t p = guest::Read32(sources + 4 * t);
        guest::Write32(array + 4 * t, p != 0 ? CopyOf(ctx, p, kPaletteRecordBytes) : 0);
      }
      // The end mark FreePaletteArray stops at; the array carries no count of its own.
      guest::Write32(array + 4 * n, 0);
      mat.word(kPalettes) = array;
    }
  }
  // Back to the material's own palette whether or not the entry brought any, so an index from an
  // earlier binding does not carry over.
  guest::Write8(m + kPaletteIndex, kOwnPalette);
  guest::Return(ctx);
}

// (start or 0, kind): the first material after start of that kind; from 0
// the search starts at the head of the chain applied last.
GUEST_FUNCTION(00023F40) {
  const uint32_t start = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  // The search begins behind start, so passing in the last result finds the next match. The kind
  // is compared with the masked flags and must have no bits outside kKindMask.
  uint32_t m = start != 0 ? guest::Read32(start + kNext) : guest::Read32(kCurrentChain);
  while (m != 0 && (guest::Read32(m + kFlags) & kKindMask) != kind) m = guest::Read32(m + kNext);
  ctx.eax = m;
  guest::Return(ctx);
}

GUEST_FUNCTION(00023F3F) {
  // Runs the search on the same context: the arguments are already in place, and the search's own
  // return ends this call too.
  __imp__sub_00023F40(ctx, base);
}

GUEST_FUNCTION(00024E50) {
  const uint32_t r = guest::Call(ctx, sub_000130E0, {kTextureRecordBytes});
  // Cleared here so that a new record holds no leftovers; when no block can be had, the caller
  // gets 0.
  if (r != 0) guest::Fill(r, 0, kTextureRecordBytes);
  ctx.eax = r;
  guest::Return(ctx);
}

GUEST_FUNCTION(00024E70) {
  FreeBlock(ctx, guest::Arg(ctx, 0), kTextureRecordBytes);
  guest::Return(ctx);
}

// (a, b, out): out[i] = a[i] * b[i] / 255 for each byte; the three may be
// the same memory.
GUEST_FUNCTION(00026650) {
  const uint32_t a = guest::Arg(ctx, 0), b = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  uint8_t result[4];
  // The product is at most 65025, so the quotient always fits a byte. The division truncates: 128
  // and 128 give 16384 / 255 = 64, while 255 leaves the other factor unchanged.
  for (uint32_t i = 0; i < 4; ++i) result[i] = guest::Read8(a + i) * guest::Read8(b + i) / 255;
  guest::WriteBytes(out, result, 4);
  guest::Return(ctx);
}

GUEST_FUNCTION(000241A0) {
  for (uint32_t m = guest::Arg(ctx, 0); m != 0; m = guest::Read32(m + kNext)) {
    // Materials that hold no stage are passed over; sub_00024120 does not test for that itself.
    if (guest::Read32(m + kStage) != kNotApplied) guest::Call(ctx, sub_00024120, {m});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00024120) {
  const uint32_t m = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0005A1F0, {guest::Read32(m + kTexture), guest::Read32(m + kStage)});
  guest::Return(ctx);
}

// Construct: the id matches no animation entry until the material is loaded.
GUEST_FUNCTION(00024E80) {
  const uint32_t m = guest::Arg(ctx, 0);
  const uint32_t r = guest::CallAddress(ctx, ParentSlot(game::classes::kConstruct), {m});
  ctx.eax = r;
  // A negative result means the base class failed; it is returned as it came and the id stays
  // unset. Any other result is turned into 0.
  if (static_cast<int32_t>(r) >= 0) {
    guest::Write16(m + kId, 0xFFFF);
    ctx.eax = 0;
  }
  guest::Return(ctx);
}

// Release: what the material owns; the texture records and their arrays
// belong to the model data.
GUEST_FUNCTION(00024EA0) {
  const Material m{guest::Arg(ctx, 0)};
  // The counterpart of Load and of the animation binding, with the same block sizes as the copies
  // made there. kTexture and kTextureFrames are not touched.
  guest::Call(ctx, sub_000119C0, {m.word(kValueNode)});
  FreeBlock(ctx, m.word(kPalette), kPaletteRecordBytes);
  FreeBlock(ctx, m.word(kCombiner), kCombinerBytes);
  FreePaletteArray(ctx, m.word(kPalettes));
  // The words are cleared before the base class runs, so nothing later can reach the blocks
  // through this material.
  m.word(kValueNode) = 0;
  m.word(kPalette) = 0;
  m.word(kCombiner) = 0;
  m.word(kPalettes) = 0;
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {m.at});
  guest::Return(ctx);
}

GUEST_FUNCTION(00024F30) {
  const uint32_t cls = guest::Arg(ctx, 0);
  // The argument is a class, not a material. An override naming this class is dropped so that no
  // new material is made from it, while the current chain is forgotten only when the Material
  // class itself is reset.
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  if (cls == kClass) guest::Write32(kCurrentChain, 0);
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

// Load (material, description) -> 0.
GUEST_FUNCTION(00026470) {
  const Material m{guest::Arg(ctx, 0)};
  const uint32_t d = guest::Arg(ctx, 1);
  const uint32_t next = guest::Read32(d + kDescNext);
  // The rest of the chain is loaded before this material's own fields are filled. A next material
  // that cannot be made yields 0 and so closes the chain here.
  m.word(kNext) = next != 0 ? guest::Call(ctx, sub_00024F60, {next}) : 0;

  guest::Write16(m.at + kId, guest::Read16(d + kDescId));
  m.word(kCopied16) = guest::Read32(d + kDescWord12);
  for (uint32_t i = 0; i < 3; ++i) m.word(kAngleX + 4 * i) = guest::Read32(d + kDescAngles + 4 * i);
  // Copied as raw words, so the eight fields from kUDivisor on must stay in the description's
  // order.
  for (uint32_t i = 0; i < 8; ++i)
    m.word(kUDivisor + 4 * i) = guest::Read32(d + kDescScales + 4 * i);
  guest::Write8(m.at + kURepeat, guest::Read8(d + kDescURepeat));
  guest::Write8(m.at + kVRepeat, guest::Read8(d + kDescVRepeat));
  m.word(kFactor) = guest::Read32(d + kDescFactor);
  m.word(kCopied84) = guest::Read32(d + kDescWord72);
  m.word(kTexture) = guest::Read32(d + kDescTexture);
  m.word(kRegisterBase) = kLoadedBase;

  const uint32_t palette = guest::Read32(d + kDescPalette);
  // Palette and combiner become the material's own copies, whereas the texture pointer above stays
  // shared with the description. The old words are overwritten without being freed, so Load
  // expects a newly made material.
  m.word(kPalette) = palette != 0 ? CopyOf(ctx, palette, kPaletteRecordBytes) : 0;
  // Marked stale whatever the description says, because the angles and scales have just been
  // replaced.
  m.word(kFlags) = guest::Read32(d + kDescFlags) | kMatrixStale;
  m.word(kSampler) = guest::Read32(d + kDescSampler);
  m.word(kValueNode) = 0;
  guest::Write8(m.at + kPaletteIndex, kOwnPalette);
  const uint32_t combiner = guest::Read32(d + kDescCombiner);
  m.word(kCombiner) = combiner != 0 ? CopyOf(ctx, combiner, kCombinerBytes) : 0;

  guest::Call(ctx, sub_00016A60, {kEngineFlagLoaded});
  ctx.eax = 0;
  guest::Return(ctx);
}
