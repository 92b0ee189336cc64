// Applying a material chain before a draw: each material's texture stage
// (texture and palette with their headers made once, filters, addressing,
// colour and alpha operations) written into the graphics library's stage
// shadow, and the extra stages of a multi-stage material.
#include <atomic>

#include "game/materials/materials.h"
#include "game/maths/guest_floats.h"
#include "game/render_device/render_device.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/render_state_hooks.h"
#include "runtime/hle/d3d8/resource_registration.h"
#include "runtime/hle/xgraphics/resource_headers.h"

using namespace game::materials;
using d3d::guest_data::kDirtyFlags;
using d3d::guest_data::StageShadow;
using maths::Real;

namespace {

// The graphics library's routines are called with this convention, unlike the game's own.
constexpr auto kStd = guest::Convention::kStdcall;

// Operations and arguments.
enum : uint32_t {
  kDisable = 1,
  kSelect1 = 2,
  kSelect2 = 3,
  kModulate = 4,
  kModulate2x = 5,
  kAdd = 7,
  kAddSigned = 8,
  kSubtract = 10,
  kBlendTextureAlpha = 14,
  kBlendFactorAlpha = 15,
  kMultiplyAddOp = 23,
  kInterpolate = 24,
};
// Values from 0x10 up are modifiers combined with a source: kTextureArg | kComplement is 0x12, one
// minus the texture.
enum : uint32_t {
  kDiffuseArg = 0,
  kCurrentArg = 1,
  kTextureArg = 2,
  kFactorArg = 3,
  kSpecularArg = 4,
  kComplement = 0x10,
  kAlphaReplicate = 0x20
};
constexpr uint32_t kLinear = 2;
// This bit covers the colour and alpha operations and their arguments. The low bits, 1 << stage,
// stand for a stage's filter and addressing states.
constexpr uint32_t kCombinerDirty = 0x800;
constexpr uint32_t kShadowStages = 4;
constexpr uint32_t kHandledMax = 8;
constexpr uint32_t kHighKeySlots = 16;

// The stage-counter record handed to the empty routine.
constexpr uint32_t kCounterRecord = 0x14C740;

std::atomic<uint32_t> s_high_stage{0};

void Dirty(uint32_t bits) {
  guest::At<uint32_t>(kDirtyFlags) |= bits;
}
// This writes the shadow without marking it, so a caller must follow its writes with Dirty for
// them to count as changed.
void Set(uint32_t stage, uint32_t state, uint32_t value) {
  guest::Write32(StageShadow(stage, state), value);
}
// A state whose write also marks the stage's own states changed.
void SetStage(uint32_t stage, uint32_t state, uint32_t value) {
  Set(stage, state, value);
  Dirty(1u << stage);
}

void BindTexture(X86Context& ctx, uint32_t stage, uint32_t texture) {
  guest::Call(ctx, sub_000EB370, {stage, texture}, {}, kStd);
}
void CoordinateIndex(X86Context& ctx, uint32_t stage, uint32_t index) {
  guest::Call(ctx, sub_000ED9C0, {stage, index}, {}, kStd);
}
void Factor(X86Context& ctx, uint32_t m) {
  // The product lands in the top byte and the other 24 bits are zero: 128 becomes 0x80000000. The
  // call names no stage, so a later material's factor replaces an earlier one.
  const Real v = maths::Fld(ctx, m + kFactor) * maths::Fld(ctx, kFactorScale);
  guest::Call(ctx, sub_000ED620, {crt::TruncateToInt(ctx, v.value()) << 24}, {}, kStd);
}
void Addressing(uint32_t stage, uint32_t m) {
  SetStage(stage, kAddressU, guest::Read32(m + kUAddress));
  SetStage(stage, kAddressV, guest::Read32(m + kVAddress));
}

// Rounds up: 100 gives 128, 64 stays 64 and 0 gives 1. The callers pass 16-bit sizes, so p cannot
// overflow.
uint32_t PowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// A resource block's header is made once: the marker remembers it.
bool NeedsHeader(uint32_t block) {
  if (guest::Read32(block + kMarker) != 0) return false;
  // The fill stops right before the marker. True is returned only on the first visit, so the
  // caller must build and register the header at once, or it will never be made.
  guest::Fill(block, 0, kHeaderBytes);
  guest::Write32(block + kMarker, block);
  return true;
}
void Register(X86Context& ctx, uint32_t block) {
  guest::Call(ctx, sub_000ED090, {block, block + kData}, {}, kStd);
}

// One of these lives for a single walk of the chain. It lets records with equal keys share a slot,
// and it numbers keys below 256 from slot 0 and the others from 16.
struct Palettes {
  uint32_t handled[kHandledMax];
  uint32_t count = 0;
  uint32_t next_low = 0, next_high = kHighKeySlots;
};

int16_t Key(uint32_t p) {
  // The key is signed, so 0xFFFF reads as -1 and falls in the low range.
  return static_cast<int16_t>(guest::Read16(p + kPalKey));
}

// The stage's palette record, or 0 when the material has none to give.
uint32_t PaletteRecord(const Material& m) {
  const uint8_t index = guest::Read8(m.at + kPaletteIndex);
  if (index == kOwnPalette) return m.word(kPalette);
  const uint32_t array = m.word(kPalettes);
  // An index that lands on the array's terminating 0 yields no palette.
  return array != 0 ? guest::Read32(array + 4 * index) : 0;
}

void ApplyPalette(X86Context& ctx, Palettes& seen, uint32_t stage, uint32_t p) {
  if (p == 0) return;
  for (uint32_t i = 0; i < seen.count; ++i) {
    // Records match by key, not by address. Keys 5, 300 and 5 get slots 0, 16 and 0, and the third
    // is not bound again.
    if (Key(seen.handled[i]) == Key(p)) {
      // The stage keeps whatever palette it held before.
      guest::Write32(p + kPalSlot, guest::Read32(seen.handled[i] + kPalSlot));
      return;
    }
  }
  // With at most eight palettes recorded, the low slots end at 7 and the high ones at 23, so the
  // two ranges cannot meet.
  if (seen.count == kHandledMax) {
    guest::Write32(p + kPalSlot, 0);
    return;
  }
  const uint32_t block = guest::Read32(p + kPalBlock);
  // Leaving before a slot is taken means a record without data uses up no number and is not
  // remembered.
  if (block == 0) return;
  guest::Write32(p + kPalSlot, Key(p) < 256 ? seen.next_low++ : seen.next_high++);
  if (NeedsHeader(block)) {
    guest::Call(ctx, sub_000FCB00, {0, block, 0}, {}, kStd);
    Register(ctx, block);
  }
  guest::Call(ctx, sub_000EB520, {stage, block}, {}, kStd);
  seen.handled[seen.count++] = p;
}

// The texture's block with its header made, or 0 for a material without
// a texture record or a record without a block.
uint32_t TextureBlock(X86Context& ctx, uint32_t t) {
  if (t == 0) return 0;
  const uint32_t block = guest::Read32(t + kTexBlock);
  if (block == 0) return 0;
  if (NeedsHeader(block)) {
    // The header gets the rounded sizes, while the texture record keeps its own.
    const uint32_t w = PowerOfTwo(guest::Read16(t + kTexWidth));
    const uint32_t h = PowerOfTwo(guest::Read16(t + kTexHeight));
    guest::Call(
        ctx, sub_000FCAA6,
        {w, h, guest::Read32(t + kTexLevels), 0, guest::Read32(t + kTexFormat), 0, block, 0, 0}, {},
        kStd);
    Register(ctx, block);
  }
  return block;
}

// The start values multiply texture by current. The first colour argument matters only to the
// operations that take three.
struct Ops {
  uint32_t colour = kModulate, c0 = kFactorArg, c1 = kTextureArg, c2 = kCurrentArg;
  uint32_t alpha = kModulate, a1 = kTextureArg, a2 = kCurrentArg;
};

// Picks the operations from the two mode fields, with two shortcuts for a blend factor of exactly
// 1. It also sends the factor to the library for the modes that blend by it, so calling it has
// effects beyond the result.
Ops Operations(X86Context& ctx, uint32_t stage, const Material& m) {
  Ops o;
  const uint32_t f = m.flags();
  const uint32_t colour = f & kColourModeMask, alpha = f & kAlphaModeMask;
  const bool unit_factor = guest::ReadF32(m.at + kFactor) == 1.0f;
  // Stage 0 with a unit factor honours only these modes. Colour mode 0x30000, for instance, stays
  // a plain modulate and sends no factor, whereas a factor of 0.5 takes it through the switches
  // below.
  if (stage == 0 && unit_factor) {
    if (colour == 0x70000) o.colour = kAdd;
    if (colour == 0x50000) o.colour = kSelect1;
    if (alpha == 0 || alpha == 0x500000) o.alpha = kSelect1, o.a1 = kCurrentArg;
    if (alpha == 0x400000) o.alpha = kSelect1, o.a1 = kTextureArg;
    return o;
  }
  if ((f & kMultiplyAdd) && unit_factor) {
    // The result is current + texture * specular. This flag overrides both mode fields.
    o.colour = kMultiplyAddOp, o.c0 = kCurrentArg, o.c2 = kSpecularArg;
    o.alpha = kSelect1, o.a1 = kCurrentArg;
    return o;
  }
  switch (colour) {
    case 0x00000:
    case 0x60000:
      o.colour = kSelect1, o.c1 = kCurrentArg;
      break;
    case 0x10000:
      o.colour = kBlendTextureAlpha;
      break;
    case 0x20000:
      // The texture is its own weight: the result is texture * texture + (1 - texture) * current.
      o.colour = kInterpolate, o.c0 = kTextureArg;
      break;
    case 0x30000:
      o.colour = kBlendFactorAlpha, Factor(ctx, m.at);
      break;
    case 0x50000:
      o.colour = kSelect1;
      break;
    case 0x70000:
      o.colour = kAdd;
      break;
    case 0x80000:
      // The arguments are swapped from their start values because the operation takes the second
      // from the first, giving current minus texture.
      o.colour = kSubtract, o.c1 = kCurrentArg, o.c2 = kTextureArg;
      break;
    case 0x90000:
      guest::Call(ctx, sub_000203C0, {1});
      o.colour = kMultiplyAddOp, o.c0 = kCurrentArg, o.c2 = kSpecularArg;
      break;
    default:
      break;  // 0x40000 and 0xA0000..0xF0000 keep the start values
  }
  switch (alpha) {
    case 0x000000:
    case 0x500000:
      o.alpha = kSelect1, o.a1 = kCurrentArg;
      break;
    case 0x100000:
      o.alpha = kBlendTextureAlpha;
      break;
    case 0x200000:
      o.alpha = kBlendFactorAlpha, Factor(ctx, m.at);
      break;
    case 0x400000:
      o.alpha = kSelect1, o.a1 = kTextureArg;
      break;
    case 0x600000:
      o.alpha = kAdd;
      break;
    case 0x700000:
      o.alpha = kSubtract, o.a1 = kCurrentArg, o.a2 = kTextureArg;
      break;
    default:
      break;  // 0x300000 and 0x800000..0xF00000 keep the start values
  }
  return o;
}

void ApplyMaterial(X86Context& ctx, Palettes& seen, const Material& m) {
  // The constants go up before the stage check, so materials beyond the fourth stage still get
  // theirs.
  guest::Call(ctx, sub_00024FB0, {}, {.eax = m.at});
  const uint32_t stage = guest::Read32(m.at + kStage);
  const uint32_t t = m.word(kTexture);
  if (stage >= kShadowStages) {
    // The library has four stages; writes for a later one would land in
    // its render-state shadow.
    if (logx::FirstFew(s_high_stage, 1)) {
      logx::Write(logx::kInfo, "materials: material %08X on stage %u gets no stage state", m.at,
                  stage);
    }
    Operations(ctx, stage, m);  // its factor and cache calls still happen
    return;
  }
  uint32_t sampler = m.word(kSampler);
  if (sampler == 0) sampler = kDefaultSampler;
  // Only palettized textures look for a palette, so a material with another format takes no slot.
  if (t != 0 && guest::Read32(t + kTexFormat) == kPalettized) {
    ApplyPalette(ctx, seen, stage, PaletteRecord(m));
  }
  const uint32_t block = TextureBlock(ctx, t);
  const uint32_t levels = t != 0 ? guest::Read32(t + kTexLevels) : 0;
  SetStage(stage, kMagFilter, kLinear);
  SetStage(stage, kMinFilter, kLinear);
  if (levels != 0) {
    SetStage(stage, kMipFilter, kLinear);
    SetStage(stage, kMaxMip, 0);
    SetStage(stage, kLodBias, crt::TruncateToInt(ctx, guest::ReadF32(sampler + 4)));
  } else {
    // Without levels the largest-mip and bias states keep what an earlier draw left there.
    SetStage(stage, kMipFilter, 0);
  }
  const Ops o = Operations(ctx, stage, m);
  // The coordinate index is the stage number itself. The set stored in the material is not
  // consulted here.
  CoordinateIndex(ctx, stage, stage);
  Dirty(kCombinerDirty);
  Set(stage, kColourArg0, o.c0);
  Set(stage, kColourArg1, o.c1);
  Set(stage, kColourArg2, o.c2);
  Set(stage, kColourOp, o.colour);
  Set(stage, kAlphaArg0, kFactorArg);
  Set(stage, kAlphaArg1, o.a1);
  Set(stage, kAlphaArg2, o.a2);
  Set(stage, kAlphaOp, o.alpha);
  Set(stage, kResultArg, kCurrentArg);
  Addressing(stage, m.at);
  BindTexture(ctx, stage, block);
}

// This makes no header, unlike TextureBlock, so it relies on the block having been through there
// when the chain was applied.
uint32_t BlockOf(uint32_t m) {
  const uint32_t t = m != 0 ? guest::Read32(m + kTexture) : 0;
  return t != 0 ? guest::Read32(t + kTexBlock) : 0;
}

}  // namespace

// (first): applies the chain and makes it the current one.
GUEST_FUNCTION(00025BF0) {
  const uint32_t first = guest::Arg(ctx, 0);
  guest::Write32(kCurrentChain, first);
  // An empty chain draws with the diffuse colour alone: stage 0 passes it through and stage 1 ends
  // the sequence.
  if (first == 0) {
    Set(0, kColourOp, kSelect1);
    Set(0, kColourArg1, kDiffuseArg);
    Set(0, kAlphaOp, kSelect1);
    Set(0, kAlphaArg1, kDiffuseArg);
    Set(1, kColourOp, kDisable);
    Dirty(kCombinerDirty);
    return guest::Return(ctx);
  }
  Palettes seen;
  uint32_t applied = 0;
  for (uint32_t m = first; m != 0; m = guest::Read32(m + kNext)) {
    if (guest::Read32(m + kStage) == kNotApplied) continue;
    ++applied;
    ApplyMaterial(ctx, seen, Material{m});
  }
  // Disabling by count relies on the stages running from 0 without gaps: three applied materials
  // leave stage 3 to switch off. With four or more there is none left to disable.
  if (applied < kShadowStages) {
    Set(applied, kColourOp, kDisable);
    Dirty(kCombinerDirty);
  }
  guest::Return(ctx);
}

// (first): the extra stages of the chain's multi-stage material, and the
// stage-counter run of camera-based materials.
GUEST_FUNCTION(000257F0) {
  // The extra stages overwrite states that applying the chain also writes, so this has to run
  // after it.
  for (uint32_t m = guest::Arg(ctx, 0); m != 0; m = guest::Read32(m + kNext)) {
    if (guest::Read32(m + kStage) == kNotApplied) continue;
    const uint32_t flags = guest::Read32(m + kFlags);
    if (flags & kMultiStage) guest::Call(ctx, sub_000254B0, {}, {.esi = m});
    if (flags & kCounterRun) {
      // The run covers consecutive camera materials from this one on and stops at the first of
      // another kind. The same record is refilled for each, and the outer walk ends with the run.
      for (uint32_t c = m; c != 0 && (guest::Read32(c + kFlags) & kKindMask) == kCamera;
           c = guest::Read32(c + kNext)) {
        guest::Write32(kCounterRecord + 8, guest::Call(ctx, sub_000205B0));
        guest::Write32(kCounterRecord + 12, guest::Read32(c + kCoordinateSet));
        guest::Write32(kCounterRecord + 16, guest::Read32(c + kStage));
        guest::Call(ctx, sub_0005A1F0, {kCounterRecord});
      }
      break;
    }
  }
  guest::Return(ctx);
}

// esi material: the stages a multi-stage material adds after its own.
GUEST_FUNCTION(000254B0) {
  const uint32_t m = ctx.esi;
  const uint32_t stage = guest::Read32(m + kStage);
  const uint32_t t = BlockOf(m);
  // Only stages 0 and 1 have a layout, and for others nothing is written. Here stage 0 keeps its
  // colour setup and puts out the texture's alpha for the next stage to compare with.
  if (stage == 0) {
    Set(0, kAlphaOp, kSelect1);
    Set(0, kAlphaArg1, kTextureArg);
    Dirty(kCombinerDirty);
    BindTexture(ctx, 1, t);
    CoordinateIndex(ctx, 1, 1);
    Set(1, kColourOp, kSelect2);
    Set(1, kColourArg1, kTextureArg);
    Set(1, kColourArg2, kCurrentArg);
    // Alpha becomes current + (1 - texture) - 0.5, the difference of two samples centred on 0.5.
    // Equal samples of 0.6 give 0.6 + 0.4 - 0.5 = 0.5.
    Set(1, kAlphaOp, kAddSigned);
    Set(1, kAlphaArg1, kTextureArg | kComplement);
    Set(1, kAlphaArg2, kCurrentArg);
    Dirty(kCombinerDirty);
    BindTexture(ctx, 2, 0);
    CoordinateIndex(ctx, 2, 0);
    // Colour is multiplied by twice the alpha, so an alpha of 0.5 leaves it unchanged and a
    // difference brightens or darkens it.
    Set(2, kColourOp, kModulate2x);
    Set(2, kColourArg1, kCurrentArg);
    Set(2, kColourArg2, kCurrentArg | kAlphaReplicate);
    Set(2, kAlphaOp, kDisable);
    Dirty(kCombinerDirty);
    Set(3, kColourOp, kDisable);
  } else if (stage == 1) {
    BindTexture(ctx, 0, t);
    // Register 64 is the base of stage 0, which this material takes over along with stages 1 and
    // 2. What the earlier material wrote to stage 0 is replaced.
    guest::Call(ctx, sub_00025230, {64}, {.eax = m});
    CoordinateIndex(ctx, 0, 0);
    Addressing(0, m);
    Set(0, kColourArg1, kTextureArg);
    Set(0, kColourOp, kModulate);
    Set(0, kColourArg2, kDiffuseArg);
    Set(0, kAlphaOp, kSelect1);
    Set(0, kAlphaArg1, kTextureArg);
    Dirty(kCombinerDirty | 1);
    Set(0, kResultArg, kCurrentArg);

    BindTexture(ctx, 1, t);
    CoordinateIndex(ctx, 1, 1);
    Addressing(1, m);
    Set(1, kColourOp, kSelect2);
    Set(1, kColourArg1, kTextureArg);
    Set(1, kColourArg2, kCurrentArg);
    Set(1, kAlphaOp, kAddSigned);
    Set(1, kAlphaArg1, kTextureArg | kComplement);
    Set(1, kAlphaArg2, kCurrentArg);
    Dirty(kCombinerDirty | 2);
    Set(1, kResultArg, kCurrentArg);

    BindTexture(ctx, 2, t);
    CoordinateIndex(ctx, 2, 0);
    Addressing(2, m);
    Set(2, kColourOp, kModulate2x);
    Set(2, kColourArg1, kCurrentArg);
    Set(2, kColourArg2, kCurrentArg | kAlphaReplicate);
    Dirty(kCombinerDirty | 4);
    Set(2, kAlphaOp, kDisable);

    const uint32_t next = guest::Read32(m + kNext);
    if (next != 0) {
      // The following material moves to stage 3 but uses the registers of base 67 and coordinate
      // index 2.
      guest::Call(ctx, sub_00025230, {67}, {.eax = next});
      BindTexture(ctx, 3, BlockOf(next));
      // The replacement is stored in the material, so later draws also see 0.2 and no longer take
      // the unit-factor shortcuts in Operations.
      if (guest::ReadF32(next + kFactor) == 1.0f) guest::WriteF32(next + kFactor, 0.2f);
      Factor(ctx, next);
      CoordinateIndex(ctx, 3, 2);
      Addressing(3, next);
      Set(3, kColourArg1, kTextureArg);
      Set(3, kColourArg2, kCurrentArg);
      Set(3, kAlphaOp, kDisable);
      Dirty(kCombinerDirty | 8);
      Set(3, kColourArg0, kFactorArg);
      // With a factor of 0.2 the result is about 0.2 * texture + 0.8 * current.
      Set(3, kColourOp, kBlendFactorAlpha);
    } else {
      Set(3, kColourOp, kDisable);
    }
  }
  guest::Return(ctx);
}
