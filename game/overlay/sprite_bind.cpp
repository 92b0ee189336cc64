// Binding texture stage 0 for a sprite or text: a page of a texture bundle
// (with its palette when the page is palettised), the screen itself for the
// screen-sampling source kinds, or no texture.
//
// Texture bundle: +0 page count, +4 the page addresses. Page: +0 texture
// count, +12 u16 width, +16 u16 height, from +24 20-byte texture objects
// (format code at +13), then 12-byte palette objects.
#include "game/overlay/overlay.h"
#include "game/overlay/sprite_pages.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/d3d8/resource_hooks.h"
#include "runtime/hle/d3d8/texture_standins.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kFrontBuffer = 0xFFFFFFFF;

void Stdcall(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, fn, args, {}, guest::Convention::kStdcall);
}

void Stage(uint32_t stage, uint32_t state, uint32_t value) {
  guest::Write32(StageState(stage, state), value);
}

void ClampStage0() {
  guest::At<uint32_t>(kD3dDirty) |= 1;
  Stage(0, tss::kAddressU, tss::kClamp);
  Stage(0, tss::kAddressV, tss::kClamp);
}

// The screen as stage 0's texture: the previous screen surface goes, the
// front buffer comes, and stage 0 takes the texture colour times the vertex
// colour with the vertex alpha; later stages are off.
void BindScreen(X86Context& ctx) {
  using namespace tss;
  Stdcall(ctx, sub_000ED040, {guest::Read32(kScreenTexture)});
  const uint32_t screen =
      guest::CallAddress(ctx, kBackBuffer, {kFrontBuffer}, {}, guest::Convention::kStdcall);
  guest::Write32(kScreenTexture, screen);
  Stdcall(ctx, sub_000EB370, {0, screen});
  Stdcall(ctx, sub_000EB520, {0, 0});
  guest::Write32(kSavedAddressModes, guest::Read32(StageState(0, kAddressU)));
  guest::Write32(kSavedAddressModes + 4, guest::Read32(StageState(0, kAddressV)));
  Stage(0, kAddressU, kClamp);
  Stage(0, kAddressV, kClamp);
  Stage(0, kColourOp, kModulate);
  Stage(0, kColourArg1, kTexture);
  Stage(0, kColourArg2, kDiffuse);
  Stage(0, kAlphaOp, kSelectArg1);
  Stage(0, kAlphaArg1, kDiffuse);
  for (uint32_t s = 1; s < 4; ++s) Stage(s, kColourOp, kDisable);
  guest::At<uint32_t>(kD3dDirty) |= 0x801;
}

}  // namespace

// (bundle, blend, page, texture index, palette index).
GUEST_FUNCTION(000B5C20) {
  const uint32_t bundle = guest::Arg(ctx, 0), blend = guest::Arg(ctx, 1);
  if (bundle != 0) {
    const Page page{Bundle{bundle}.PageAddress(guest::Arg(ctx, 2))};
    Stdcall(ctx, sub_000EB370, {0, page.Texture(guest::Arg(ctx, 3) & 0xFF)});
    const uint32_t palette = page.Palettised() ? page.Palette(guest::Arg(ctx, 4) & 0xFF) : 0;
    Stdcall(ctx, sub_000EB520, {0, palette});
    ClampStage0();
    guest::Call(ctx, sub_000B2A50, {blend});
  } else if (IsScreenSource(blend)) {
    BindScreen(ctx);
  } else {
    Stdcall(ctx, sub_000EB370, {0, 0});
    Stdcall(ctx, sub_000EB520, {0, 0});
    guest::Call(ctx, sub_000B2A50, {kUntexturedBlend});
  }
  guest::Return(ctx);
}
