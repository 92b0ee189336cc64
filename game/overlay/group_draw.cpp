// Drawing the primitive group in a view: every enabled item of the list the
// group's pass bit selects, each with its pass states and its kind's drawer,
// then the render-state caches and the pass bits reset.
#include <atomic>

#include "game/model/model_instance.h"
#include "game/overlay/group_draw.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/app/log.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;
using namespace game::overlay::group_draw;

namespace {

// Walks one linked list of the group and draws its items in list order. The routine at the end
// picks both list and view by the same group bit, fetches the view matrix once and hands it to
// DrawItem with the kind of the item before, which lets the untextured drawers skip a repeated
// unbind. DrawItem sets the pass state first, then sends textured kinds through DrawTextured and
// the others straight to their drawers.
constexpr uint32_t kKindBodies[] = {0xB8417, 0xB842B, 0xB843F, 0xB8466, 0xB8497, 0xB84C8, 0xB84D9};
// The bodies stand in the order of Kind from kLine on; DrawItem adds one to the case it gets back,
// so a swapped pair would draw the wrong kind.
constexpr guest::JumpTable kKindCases{"primitive item kinds", kPrimitiveKindCases, kKindBodies};

constexpr uint32_t kGroupPassMode = 20;
constexpr uint32_t kPassBitsFirst = 0x90, kPassBitsThen = 0x60;

std::atomic<uint32_t> s_oversized_logged{0};

// The low byte of the item's flags is its own mode; at zero the group's mode is set instead,
// unless the render word already has kPassSet.
void SetPassStates(X86Context& ctx, uint32_t item) {
  const uint32_t mode = guest::Read16(item + prim::kFlags) & 0xFF;
  if (mode != 0) {
    guest::Call(ctx, sub_000B2B70, {mode, 0xFFFFFFFF});
  } else if ((guest::Read32(kRenderWord) & kPassSet) == 0) {
    guest::Call(ctx, sub_000B2B70, {kGroupPassMode, 1});
  }
}

uint32_t TextureIdOf(uint32_t item, uint32_t kind) {
  return guest::Read16(item +
                       (kind == kStrip || kind == kFan ? strip::kTexture : prim::kQuadTexture));
}

// Textured kinds drawn from the screen itself draw without fog.
void DrawTextured(X86Context& ctx, uint32_t item, uint32_t kind, uint32_t v) {
  const uint8_t blend = guest::Read8(item + prim::kBlend);
  // Both parts count: texture id 0 with blend 0x10 samples the screen, but id 0 with 0x0F or id 5
  // with 0x10 does not.
  const bool screen = TextureIdOf(item, kind) == 0 && (blend & 0xF0) != 0;
  if (screen) guest::Call(ctx, sub_0006F2C0);
  switch (kind) {
    case kTexturedQuad:
      DrawTexturedQuad(ctx, item, v);
      break;
    case kTexturedDisc:
      DrawTexturedDisc(ctx, item, v);
      break;
    default:
      DrawStrip(ctx, item, v, kind);
      break;
  }
  if (screen) guest::Call(ctx, sub_0006F290);
  guest::Call(ctx, sub_000B29F0, {blend});
}

void DrawItem(X86Context& ctx, uint32_t item, uint32_t kind, uint32_t v, uint32_t previous) {
  if (kind > kTexturedDisc) return;
  SetPassStates(ctx, item);
  // The caller holds back kind 0, so kind - 1 cannot wrap; a circle, kind 6, looks up index 5 and
  // comes back as 6.
  switch (kKindCases.CaseOrTrap(ctx, kind - 1) + 1) {
    case kLine:
      DrawLine(ctx, item, v, previous);
      break;
    case kPolyline:
      DrawPolyline(ctx, item, v, previous);
      break;
    case kCircle:
      DrawCircle(ctx, item, v, previous);
      break;
    case kTexturedQuad:
      DrawTextured(ctx, item, kTexturedQuad, v);
      break;
    case kStrip:
      DrawTextured(ctx, item, kStrip, v);
      break;
    case kFan:
      DrawTextured(ctx, item, kFan, v);
      break;
    case kTexturedDisc:
      DrawTextured(ctx, item, kTexturedDisc, v);
      break;
  }
}

}  // namespace

namespace game::overlay::group_draw {

bool ScratchHolds(uint32_t kind, uint32_t count) {
  if (count <= kScratchVertexCount) return true;
  if (logx::FirstFew(s_oversized_logged, 16)) {
    logx::Write(logx::kError,
                "overlay: a primitive item of kind %u needs %u vertices, more than the %u the "
                "scratch buffer holds; it is not drawn",
                kind, count, kScratchVertexCount);
  }
  return false;
}

}  // namespace game::overlay::group_draw

// (entry, phase): the group at entry +44, drawn in phase 2 only.
GUEST_FUNCTION(000B8360) {
  const uint32_t entry = guest::Arg(ctx, 0), phase = guest::Arg(ctx, 1);
  const uint32_t g = entry != 0 ? guest::Read32(entry + 44) : 0;
  if (phase != 2 || g == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_000B29D0, {0});
  const bool view_slot = (guest::Read8(g + group::kBits) & group::kListB) != 0;
  // List B is drawn in the view that the list A pass recorded in kPrimitiveView.
  const uint32_t view = view_slot ? guest::Read32(kPrimitiveView) : guest::Call(ctx, sub_000135D0);
  // Without a view there is nothing to place the items in.
  if (view != 0) {
    const uint32_t v = guest::Call(ctx, sub_00014480, {view});
    uint32_t previous = kNoKind;
    for (uint32_t item = guest::Read32(g + (view_slot ? group::kHeadB : group::kHeadA)); item != 0;
         item = guest::Read32(item + prim::kNext)) {
      const uint32_t kind = guest::Read8(item + prim::kKind);
      if (kind != kNoKind) DrawItem(ctx, item, kind, v, previous);
      // Updated for disabled items too: a line after one sees kNoKind and unbinds the texture
      // again.
      previous = kind;
    }
  }
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  // Together the two masks clear bits 4 to 7: 0x1F5 becomes 0x165, then 0x105.
  guest::At<uint32_t>(kRenderWord) &= ~kPassBitsFirst;
  guest::At<uint32_t>(kRenderWord) &= ~kPassBitsThen;
  guest::Return(ctx);
}
