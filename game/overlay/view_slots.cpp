// The four view slots: entries on the topmost layer, each with a camera
// view over one quarter of the screen and a ViewSlotState. A visible slot
// draws, through its camera, the entries of layer 60 in phases 0 to 2 (the
// default list among them), the scene's objects and the primitive group's
// view-slot list.
#include "game/draw_lists/draw_list.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/overlay/group_calls.h"
#include "game/overlay/no_room.h"
#include "game/overlay/overlay.h"
#include "game/overlay/overlay_viewport.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::render_device::Locals;

namespace {

constexpr uint32_t kSlotTag = game::entries::kBuiltinTags + 1;
constexpr uint32_t kSlotDraw = 0xBA120;
constexpr uint32_t kNoProjection = 0xFFFFFFFF;

// The camera's parameter blocks: an eye at the origin, a target 128 ahead,
// and an orthographic 640 x 480 view from depth 0.1 to 32768.
constexpr uint32_t kPositionBytes = 20, kViewDataBytes = 64;
// The slot's camera stands 128 units in front of the screen plane and looks
// at its origin: the eye record holds z = 128 (record +12), the target record
// is all zeros. The other way round the look-at's right axis points along
// -x, and every sprite of the slot lands left of the screen.
constexpr float kEye[5] = {0, 0, 0, 128.0f, 0};
constexpr uint32_t kOrthographic = 3;
constexpr int16_t kScreen[4] = {0, 640, 0, 480};
constexpr float kDepths[2] = {0.1f, 32768.0f};
constexpr float kOrthographicBox[4] = {0, 480.0f, 0, 640.0f};

void WriteViewData(uint32_t data) {
  guest::Fill(data, 0, kViewDataBytes);
  guest::Write16(data + 6, kOrthographic);
  guest::WriteBytes(data + 8, kScreen, sizeof kScreen);
  guest::WriteBytes(data + 16, kScreen, sizeof kScreen);
  guest::WriteBytes(data + 40, kDepths, sizeof kDepths);
  guest::WriteBytes(data + 48, kOrthographicBox, sizeof kOrthographicBox);
}

uint32_t MakeView(X86Context& ctx) {
  Locals locals(ctx, 2 * kPositionBytes + kViewDataBytes);
  const uint32_t eye = locals.at(), target = locals.at(kPositionBytes);
  const uint32_t data = locals.at(2 * kPositionBytes);
  guest::WriteBytes(eye, kEye, sizeof kEye);
  guest::Fill(target, 0, kPositionBytes);
  WriteViewData(data);
  return guest::Call(ctx, sub_000C0FA0, {data, eye, target});
}

// Without its view or its state the slot is left out; destroying the entry
// releases whatever it already holds.
uint32_t MakeSlot(X86Context& ctx, uint32_t id) {
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kOverlayEntryId, 0, 0});
  if (entry == 0) {
    LogNoRoom("a view slot's entry");
    return 0;
  }
  const uint32_t view = MakeView(ctx);
  if (view == 0) {
    LogNoRoom("a view slot's camera");
    guest::Call(ctx, sub_00028000, {entry});
    return 0;
  }
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kSlotTag), view});
  const uint32_t state = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kSlotStateBytes});
  if (state == 0) {
    LogNoRoom("a view slot's state");
    guest::Call(ctx, sub_00028000, {entry});
    return 0;
  }
  guest::Fill(state, 0, kSlotStateBytes);
  guest::Write32(state + slot_state::kId, id);
  guest::Call(ctx, sub_00028510, {entry, kSlotRelease, kFreeToHeap, state});
  guest::Call(ctx, sub_000277B0, {entry, kSlotDraw, kSlotOrder});
  guest::Write32(entry + 32, 0);
  guest::Write32(entry + 36, kSlotLayerMaskHigh);
  guest::Call(ctx, sub_000283B0, {entry, game::kEmptyRoutine, 0});
  return entry;
}

}  // namespace

// (id) -> the slot's entry, or 0.
GUEST_FUNCTION(000BA170) {
  ctx.eax = MakeSlot(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (entry, phase): the phase is not read; the slot draws every phase itself.
GUEST_FUNCTION(000BA120) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t state = guest::Read32(entry + kSlotState);
  if ((guest::Read32(state + slot_state::kFlags) & slot_state::kHidden) != 0 ||
      guest::Call(ctx, sub_000143F0, {guest::Read32(entry + kSlotView)}) == 0) {
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_000273A0, {entry, kAllPhases});
  guest::Call(ctx, sub_00013320);
  if (const uint32_t group = guest::Read32(kPrimitiveGroup)) {
    guest::At<uint8_t>(group + group::kBits) |= group::kListB;
    DrawGroupLayers(ctx, entry);
    guest::At<uint8_t>(group + group::kBits) &= static_cast<uint8_t>(~group::kListB);
  }
  guest::Return(ctx);
}

// (view) -> 0 for no view, else 1: the view's viewport, the groups'
// projection and the view matrix, without making the view current.
GUEST_FUNCTION(000B6960) {
  namespace view = game::render_device::view;
  const uint32_t v = guest::Arg(ctx, 0);
  if (v == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  SetOverlayViewport(ctx, guest::ReadF32(v + view::kLeft), guest::ReadF32(v + view::kRight),
                     guest::ReadF32(v + view::kTop), guest::ReadF32(v + view::kBottom));
  {
    Locals projection(ctx, 64);
    const uint32_t kind = guest::Call(ctx, sub_000B4C70, {}, {.eax = v, .edx = projection.at()});
    if (kind != kNoProjection) guest::Call(ctx, sub_000352E0, {projection.at(), kind});
  }
  guest::Call(ctx, sub_00014330, {v});
  ctx.eax = 1;
  guest::Return(ctx);
}
