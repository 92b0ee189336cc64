// The overlay's device states: the blend mode (how texture stage 0 combines
// texture and vertex colour, cached in the render word), the pass states
// (frame blending, depth, alpha test), and the restore after a sprite that
// sampled the screen.
#include "game/overlay/overlay.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kBlendBodies[] = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
constexpr guest::JumpTable kBlendTable{"overlay blend modes", kBlendCases, kBlendBodies};
enum BlendCase { kAddCase, kSubtractCase, kTextureCase, kModulateCase, kVertexColourCase };

constexpr uint32_t kPassBodies[] = {0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6};
constexpr guest::JumpTable kPassTable{"overlay pass blending", kPassCases, kPassBodies};
struct Blending {
  uint32_t equation, source, destination, value;
};
constexpr Blending kPassBlending[] = {{0x8006, 0x302, 0x303, 0x150F},
                                      {0x8006, 0x302, 1, 0x150F},
                                      {0x8006, 0x302, 0x301, 0x150F},
                                      {1, 1, 1, 0x150B},
                                      {0x800A, 1, 1, 0x150F}};
constexpr Blending kBlendingOff{0, 1, 1, 0x150F};

constexpr uint32_t kDepthAlways = 0x207, kDepthLessEqual = 0x203;
constexpr uint32_t kAlphaGreater = 0x204, kAlphaAlways = 0x207;
constexpr uint32_t kStageTextureDirty = 0x800, kStageDirty = 0x1;

void Stage0(uint32_t state, uint32_t value) {
  guest::Write32(StageState(0, state), value);
}

void Dirty(uint32_t bits) {
  guest::At<uint32_t>(kD3dDirty) |= bits;
}

}  // namespace

// (mode): stage 0's colour and alpha operations for mode & 15.
GUEST_FUNCTION(000B2A50) {
  const uint32_t m = guest::Arg(ctx, 0) & 15;
  const uint32_t word = guest::Read32(kRenderWord);
  if ((word & kBlendValid) != 0 && (word & 15) == m) return guest::Return(ctx);
  guest::Write32(kRenderWord, (word & ~0x1Fu) | kBlendValid | m);
  using namespace tss;
  int body = kModulateCase;
  if (m != 0) {
    const uint32_t entry = guest::ByteTableEntry(kBlendBytes, m - 1);
    body = kBlendTable.Case(entry);
    if (body == guest::JumpTable::kUnknown) kBlendTable.Trap(ctx, entry);
  }
  if (body == kVertexColourCase) {
    Stage0(kColourOp, kSelectArg1);
    Stage0(kAlphaOp, kSelectArg1);
    Stage0(kColourArg1, kDiffuse);
    Stage0(kAlphaArg1, kDiffuse);
    Dirty(kStageTextureDirty);
    return guest::Return(ctx);
  }
  constexpr uint32_t kColourOps[] = {kAdd, kSubtract, kSelectArg1, kModulate};
  Stage0(kColourOp, kColourOps[body]);
  Stage0(kAlphaOp, kModulate);
  Stage0(kColourArg1, kTexture);
  Stage0(kAlphaArg1, kTexture);
  Stage0(kColourArg2, kDiffuse);
  Stage0(kAlphaArg2, kDiffuse);
  Dirty(kStageTextureDirty);
  guest::Return(ctx);
}

// (pass mode, marker): colour writes, frame blending by the high four bits,
// depth by bits 0 and 1, the alpha test, the fixed combiner set-up; marker
// -1 clears the render word's bit 7, 1 sets it.
GUEST_FUNCTION(000B2B70) {
  const uint32_t p = guest::Arg(ctx, 0) & 0xFF;
  const int32_t marker = static_cast<int32_t>(guest::Arg(ctx, 1));
  guest::Call(ctx, sub_000353E0, {1});
  guest::Call(ctx, sub_000353B0, {0});
  const uint32_t n = (p >> 4) - 1;
  Blending blending = kBlendingOff;
  if (n <= 4) {
    const int body = kPassTable.Case(n);
    if (body == guest::JumpTable::kUnknown) kPassTable.Trap(ctx, n);
    blending = kPassBlending[body];
  }
  guest::Call(ctx, sub_00035410,
              {blending.equation, blending.source, blending.destination, blending.value});
  const bool no_depth_writes = (p & 2) != 0;
  guest::Call(ctx, sub_000354A0,
              {1, (p & 1) != 0 ? kDepthAlways : kDepthLessEqual, no_depth_writes ? 0u : 1u});
  const uint32_t alpha = !no_depth_writes && (p & 0x30) != 0 ? kAlphaGreater : kAlphaAlways;
  guest::Call(ctx, sub_000354E0, {alpha, 0, 0, alpha, 0});
  guest::Call(ctx, sub_00035380, {1});
  guest::Call(ctx, sub_00035750, {4, 0x40808080});
  if (marker == -1) guest::At<uint32_t>(kRenderWord) &= ~kPassSet;
  if (marker == 1) guest::At<uint32_t>(kRenderWord) |= kPassSet;
  guest::Return(ctx);
}

GUEST_FUNCTION(000B29D0) {
  guest::Call(ctx, sub_00035530, {0});
  guest::Call(ctx, sub_000DCE30, {1});
  guest::Return(ctx);
}

// (blend byte): after a sprite that sampled the screen, stage 0 takes
// texture alpha again and gets back the address modes saved before it.
GUEST_FUNCTION(000B29F0) {
  if (IsScreenSource(guest::Arg(ctx, 0))) {
    using namespace tss;
    Stage0(kAlphaOp, kModulate);
    Stage0(kAlphaArg1, kTexture);
    Dirty(kStageTextureDirty | kStageDirty);
    Stage0(kAddressU, guest::Read32(kSavedAddressModes));
    Stage0(kAddressV, guest::Read32(kSavedAddressModes + 4));
  }
  guest::Return(ctx);
}

// (x, y, z, matrix, out x, out y, out z): the point through the cached
// projection and viewport; the screen depth it wrote is also the result on
// the x87 stack, where the primitive drawers take it.
GUEST_FUNCTION(000B2D40) {
  constexpr uint32_t kProjectionBytes = 28, kViewportBytes = 24;
  ctx.esp -= kProjectionBytes + kViewportBytes;
  const uint32_t projection = ctx.esp, viewport = ctx.esp + kProjectionBytes;
  const uint32_t frame = kProjectionBytes + kViewportBytes;
  auto arg = [&](int i) { return guest::Read32(ctx.esp + frame + 4 + 4 * i); };
  guest::Call(ctx, sub_00034D60, {projection});
  guest::Call(ctx, sub_00034D80, {viewport});
  const uint32_t out_z = arg(6);
  ctx.eax =
      guest::Call(ctx, sub_000351B0,
                  {arg(0), arg(1), arg(2), arg(3), projection, viewport, arg(4), arg(5), out_z});
  x87::Push(ctx, guest::ReadF32(out_z));
  ctx.esp += frame;
  guest::Return(ctx);
}
