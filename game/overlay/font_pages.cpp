// The page font's nine 512 x 512 pictures, made once from the game image's
// page data (one byte per texel), and the binding of a page for glyphs.
#include "game/overlay/overlay.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/d3d8/resource_hooks.h"
#include "runtime/hle/d3d8/texture_standins.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kUsage = 0x1D, kFormatLinearAl8 = 0x1B, kResourceTexture = 3;

uint32_t Stdcall(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  return guest::Call(ctx, fn, args, {}, guest::Convention::kStdcall);
}

// One page made and filled, or 0 when the library has no texture for it.
uint32_t MakePage(X86Context& ctx, uint32_t k) {
  const uint32_t texture = Stdcall(
      ctx, sub_000F0060, {kPageSide, kPageSide, 1, 1, kUsage, kFormatLinearAl8, kResourceTexture});
  if (texture == 0) return 0;
  ctx.esp -= 8;
  const uint32_t record = ctx.esp;
  guest::Write32(record + 4, 0);
  Stdcall(ctx, sub_000F0170, {texture, 0, record, 0, 0});
  const uint32_t texels = guest::Read32(record + 4);
  ctx.esp += 8;
  if (texels != 0) guest::WriteBytes(texels, guest::Host(kPageImage + k * kPageBytes), kPageBytes);
  return texture;
}

}  // namespace

// (ignored): the pages are made on the first call only. When a page cannot
// be made the ones made so far are dropped and a later call tries again.
GUEST_FUNCTION(000B5770) {
  if (guest::Read32(kFontPagesLoaded) == 0) {
    uint32_t k = 0;
    for (; k < kFontPageCount; ++k) {
      const uint32_t page = MakePage(ctx, k);
      guest::Write32(kFontPages + 4 * k, page);
      if (page == 0) break;
    }
    if (k == kFontPageCount) {
      guest::Write32(kFontPagesLoaded, 0xFFFFFFFF);
    } else {
      logx::Write(3, "overlay: page font page %u could not be made", k);
      for (uint32_t i = 0; i < k; ++i) {
        Stdcall(ctx, sub_000ED040, {guest::Read32(kFontPages + 4 * i)});
        guest::Write32(kFontPages + 4 * i, 0);
      }
    }
  }
  guest::Return(ctx);
}

// (page, blend): binding the page bound last does nothing.
GUEST_FUNCTION(000B5850) {
  const uint32_t page = guest::Arg(ctx, 0);
  if (page != guest::Read32(kFontPageBound)) {
    guest::Write32(kFontPageBound, page);
    if (guest::Read32(kFontPagesLoaded) != 0) {
      guest::At<uint32_t>(kD3dDirty) |= 1;
      guest::Write32(StageState(0, tss::kAddressU), tss::kClamp);
      guest::Write32(StageState(0, tss::kAddressV), tss::kClamp);
      Stdcall(ctx, sub_000EB370, {0, page});
      guest::Call(ctx, sub_000B2A50, {guest::Arg(ctx, 1)});
    } else {
      Stdcall(ctx, sub_000EB370, {0, 0});
      guest::Call(ctx, sub_000B2A50, {kUntexturedBlend});
    }
  }
  guest::Return(ctx);
}
