// The view entry: entry id 0 of the entry lists, whose draw handler draws the
// scene through its CameraView. Every subsystem finds the scene's view
// through it; it is made on first use.
#include "game/angles/atan2_angle.h"
#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/camera/combatant_camera.h"
#include "game/entries/entry_lists.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

GUEST_DECLARE(0003E0D0);
GUEST_DECLARE(0003E1C0);

using namespace camera;
using game::render_device::Locals;

namespace {

constexpr uint32_t kViewEntryId = 0;
constexpr uint32_t kViewEntryPriority = 128;
constexpr uint32_t kViewEntryByte = 0x9C3B59;
constexpr uint32_t kSceneDraw = 0x6D810;  // draws the scene through the entry's view
constexpr uint32_t kSceneDrawOrder = 10;
constexpr uint32_t kViewEntryMask = 1074791425;  // bits 30, 20, 10 and 0
constexpr uint32_t kEntryView = 40;
constexpr uint32_t kNoRecordDepth = 0x140DA4;

uint32_t SceneView(X86Context& ctx) {
  return guest::Call(ctx, sub_0003E210);
}

bool Down(uint32_t actor) {
  return actor != 0 && static_cast<int32_t>(guest::Read32(actor + kActorState292)) < 0;
}

float ViewDepth(X86Context& ctx, uint32_t record, uint32_t view) {
  const uint32_t a0 = guest::Read32(record + kActors), a1 = guest::Read32(record + kActors + 4);
  // The focus points come from the focus-point routine, by name, through
  // two points on the guest stack.
  const game::render_device::Locals room(ctx, 24);
  const uint32_t points = room.at();
  const bool ok1 = guest::Call(ctx, sub_0003D0B0, {record, a0, points}) != 0;
  const bool ok2 = guest::Call(ctx, sub_0003D0B0, {record, a1, points + 12}) != 0;
  const Vec3 p1 = maths::LoadVec3(ctx, points), p2 = maths::LoadVec3(ctx, points + 12);
  const uint32_t matrix = view + game::render_device::view::kMatrix;
  if (!ok1 && !ok2) return TransformPoint(ctx, matrix, Splat(ctx, 0, 0, 0)).z.f32();
  const float z1 = TransformPoint(ctx, matrix, p1).z.f32();
  const float z2 = TransformPoint(ctx, matrix, p2).z.f32();
  // A downed combatant no longer counts.
  if (Down(a0)) return z2;
  if (Down(a1)) return z1;
  return z1 > z2 ? z1 : z2;
}

}  // namespace

// () -> a new CameraView set up as the scene's view: 640 x 480, eye
// (0, 10, 40) looking at (0, 10, 0), perspective.
GUEST_FUNCTION(0003E0D0) {
  const uint32_t view = guest::Call(ctx, sub_000135E0);
  guest::Call(ctx, sub_00013550, {view, 1});
  guest::Call(ctx, sub_00013520,
              {view, guest::F(0.0f), guest::F(640.0f), guest::F(0.0f), guest::F(480.0f)});
  guest::Call(ctx, sub_00013470, {view, 0, 640, 0, 480});
  {
    Locals room(ctx, 32);
    const uint32_t eye = room.at(0), target = room.at(16);
    for (uint32_t at : {eye, target}) {
      guest::WriteF32(at, 0.0f);
      guest::WriteF32(at + 4, 10.0f);
      guest::WriteF32(at + 8, 0.0f);
    }
    guest::WriteF32(eye + 8, 40.0f);
    guest::Call(ctx, sub_00013360, {view, eye});
    guest::Call(ctx, sub_00013340, {view, target});
  }
  guest::Call(ctx, sub_00014070, {view, guest::F(0.0f)});
  guest::Call(ctx, sub_000133F0, {view, guest::F(0.1f)});
  guest::Call(ctx, sub_00013420, {view, guest::F(32768.0f)});
  guest::Call(ctx, sub_00013580,
              {view, guest::F(0.0f), guest::F(480.0f), guest::F(0.0f), guest::F(640.0f)});
  guest::Call(ctx, sub_00013560, {view, guest::F(40.0f), guest::F(1.27f)});
  ctx.eax = view;
  guest::Return(ctx);
}

// () -> the new view entry, holding a new scene view.
GUEST_FUNCTION(0003E1C0) {
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kViewEntryId, 0, kViewEntryPriority});
  const uint32_t view = guest::Call(ctx, sub_0003E0D0);
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kViewEntryByte), view});
  guest::Call(ctx, sub_000277B0, {entry, kSceneDraw, kSceneDrawOrder});
  guest::Write32(entry + 32, kViewEntryMask);
  guest::Write32(entry + 36, 0);
  ctx.eax = entry;
  guest::Return(ctx);
}

// () -> the scene's CameraView, the view entry made when it is missing.
GUEST_FUNCTION(0003E210) {
  uint32_t entry = guest::Call(ctx, sub_000284C0, {kViewEntryId});
  if (entry == 0) entry = guest::Call(ctx, sub_0003E1C0);
  ctx.eax = guest::Read32(entry + kEntryView);
  guest::Return(ctx);
}

// () -> the camera's heading in turn units.
GUEST_FUNCTION(0003E230) {
  const uint32_t m = guest::Call(ctx, sub_000144A0, {SceneView(ctx)});
  ctx.eax = 0u - guest::Call(ctx, sub_00079AB0, {guest::Read32(m + 32), guest::Read32(m + 40)});
  guest::Return(ctx);
}

// (record or 0) -> x87: the view-space depth of the farther combatant.
GUEST_FUNCTION(0003E260) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t view = SceneView(ctx);
  const float depth = record == 0 ? guest::ReadF32(kNoRecordDepth) : ViewDepth(ctx, record, view);
  x87::Push(ctx, depth);
  guest::Return(ctx);
}
