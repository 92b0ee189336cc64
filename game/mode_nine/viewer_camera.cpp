// The viewer's free camera: an entry holding a CameraView and the wanted
// view (ViewerCamera) that port 0 steers in six modes; every frame the view
// covers a fixed fraction of the way to the wanted values, and the camera's
// state is printed.
#include "game/angles/atan2_angle.h"
#include "game/camera/camera_moves.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace mode_nine;
using game::render_device::Locals;
using x87::Real;

namespace {

constexpr uint8_t kCameraList = 0, kPriority = 128, kViewOrder = 10;
constexpr uint32_t kCameraLayers = 0x40100401;
// A tenth of the remaining distance per frame: a gap of 10 shrinks to 9, then 8.1, so the view
// slows down as it arrives.
constexpr float kBlend = 0.1f;
// Mode 0, which neither steers nor prints, plus the six steering modes.
constexpr uint32_t kModes = 7;

// The case labels in Steer follow this order, with mode 1 as case 0.
constexpr uint32_t kSteerBodies[] = {0x8D3AD, 0x8D3E3, 0x8D3FF, 0x8D41C, 0x8D435, 0x8D45C};
constexpr guest::JumpTable kSteering{"viewer camera modes", 0x8D66C, kSteerBodies};
constexpr guest::JumpTable kModeNames =
    guest::JumpTable::Ranked("viewer camera mode names", 0x8D684, 6, 0x8D340, 0x8D66C);
constexpr uint32_t kModeTexts[] = {0x1486B8, 0x1486A4, 0x148694, 0x148684, 0x148674, 0x148664};

constexpr uint32_t kRollStep = 0x1419EC;
constexpr uint32_t kToElevation = 0x140AA0, kElevationOffset = 0x14125C, kAngleToView = 0x1419E8;
constexpr uint32_t kEyeLabel = 0x148660, kTargetLabel = 0x14865C, kLensFormat = 0x148648,
                   kAnglesFormat = 0x148634;

float F(uint32_t at) {
  return guest::ReadF32(at);
}
void SetF(uint32_t at, float v) {
  guest::WriteF32(at, v);
}
void SetPoint(uint32_t at, float x, float y, float z) {
  SetF(at, x);
  SetF(at + 4, y);
  SetF(at + 8, z);
}

void ChangeMode(uint32_t c) {
  // An unsigned test, so modes change only for viewer arguments 0 to 3.
  if (guest::Read32(kViewerArgument) >= 4) return;
  const uint8_t buttons = guest::Read8(kPortButtons);
  int32_t mode = static_cast<int16_t>(guest::Read16(c + cam::kMode));
  // Both buttons together cancel out. The mode wraps at either end: down from 0 gives 6, and up
  // from 6 gives 0.
  if (buttons & 4) --mode;
  if (buttons & 8) ++mode;
  if (mode < 0) mode = kModes - 1;
  if (mode >= static_cast<int32_t>(kModes)) mode = 0;
  guest::Write16(c + cam::kMode, static_cast<uint16_t>(mode));
}

// False when the table names code the viewer does not know (it then ran).
bool Steer(X86Context& ctx, uint32_t c, int32_t mode) {
  const float px = F(kStickX), py = F(kStickY);
  switch (kSteering.Case(mode - 1)) {
    case 0: {
      guest::Call(ctx, sub_0008BE00, {guest::F(px), guest::F(py)}, {.ecx = c});
      // The triggers work against each other, so equal pressure gives no movement. The difference
      // goes to the same routine that mode 3 feeds from the stick, with 0 for the first axis.
      const Real dolly = Real(ctx, F(kTriggerRight)) - Real(ctx, F(kTriggerLeft));
      guest::Call(ctx, sub_0008BFA0, {0, guest::F(dolly.f32())}, {.ecx = c});
      break;
    }
    case 1:
      guest::Call(ctx, sub_0008C080, {guest::F(px), guest::F(py)}, {.eax = c});
      break;
    case 2:
      guest::Call(ctx, sub_0008BFA0, {guest::F(px), guest::F(py)}, {.ecx = c});
      break;
    case 3:
      guest::Call(ctx, sub_0008C030, {guest::F(px), guest::F(py)}, {.ecx = c});
      break;
    case 4:
      // A centred stick leaves the wanted roll exactly as it was.
      if (px != 0.0f) {
        const Real roll = Real(ctx, F(c + cam::kRoll)) - Real(ctx, px) * maths::Fld(ctx, kRollStep);
        SetF(c + cam::kRoll, roll.f32());
      }
      break;
    case 5:
      // Any stick movement restores the starting eye and target. Only the wanted values are set,
      // so the view glides back instead of jumping.
      if (px != 0.0f || py != 0.0f) {
        SetPoint(c + cam::kEye, 0.0f, 10.0f, 40.0f);
        SetPoint(c + cam::kTarget, 0.0f, 10.0f, 0.0f);
        SetF(c + cam::kFov, 40.0f);
        SetF(c + cam::kRoll, 0.0f);
      }
      break;
    default:
      kSteering.Jump(ctx, mode - 1);
      // The table entry has taken over, so the caller must stop without steering, printing or
      // returning a second time.
      return false;
  }
  return true;
}

// Prints what the view holds now, after this frame's blend, not the wanted values it is moving to.
void PrintState(X86Context& ctx, uint32_t view) {
  const Locals room(ctx, 32);
  const uint32_t d = room.at(0);
  guest::Call(ctx, sub_00013CC0, {view, d});
  // Worked out before the eye and target are fetched, because they reuse the same scratch room and
  // overwrite the direction.
  const Real elevation =
      camera::Elevation(ctx, maths::LoadVec3(ctx, d)) - maths::Fld(ctx, kElevationOffset);
  PrintLabel(ctx, kEyeLabel);
  guest::Call(ctx, sub_00013350, {view, d});
  guest::Call(ctx, sub_0008CEF0, {d});
  PrintLabel(ctx, kTargetLabel);
  guest::Call(ctx, sub_00013330, {view, d});
  guest::Call(ctx, sub_0008CEF0, {d});
  const Real fov(ctx, guest::CallFloat(ctx, sub_00013370, {view}));
  const Real roll(ctx, guest::CallFloat(ctx, sub_00014020, {view}));
  PrintLine(kLensFormat).Double(fov).Double(roll * maths::Fld(ctx, kToElevation)).Print(ctx);
  const uint32_t m = guest::Call(ctx, sub_000144A0, {view});
  const uint32_t angle =
      guest::Call(ctx, sub_00079AB0, {guest::Read32(m + 32), guest::Read32(m + 40)});
  // Negating and cutting to 16 bits gives a signed angle within half a turn either way: 0xC000
  // becomes 0x4000, and 0x4000 becomes -0x4000.
  const int16_t h = static_cast<int16_t>(0u - angle);
  PrintLine(kAnglesFormat)
      .Double(elevation)
      .Double(Real(ctx, h) * maths::Fld(ctx, kAngleToView))
      .Print(ctx);
}

}  // namespace

// Creates the view and returns it in eax for 0008D790 to attach to the camera entry. One local
// block serves three uses: eye at 0, target at 16 and the rectangle at 32.
GUEST_FUNCTION(0008D6A0) {
  const uint32_t view = guest::Call(ctx, sub_000135E0);
  const Locals room(ctx, 48);
  guest::Call(ctx, sub_000135B0, {view, 0});
  guest::Call(ctx, sub_00013550, {view, 1});
  // What the view held before is read and left unused.
  guest::Call(ctx, sub_000134A0, {view, room.at(32)});
  guest::Call(ctx, sub_00013520,
              {view, guest::F(0.0f), guest::F(640.0f), guest::F(0.0f), guest::F(480.0f)});
  guest::Call(ctx, sub_00013430, {view, room.at(32)});
  guest::Call(ctx, sub_00013470, {view, 0, 640, 0, 480});
  // The eye and target share the height 10 and are 40 apart along z, so the camera starts out
  // looking level.
  SetPoint(room.at(0), 0.0f, 10.0f, 40.0f);
  SetPoint(room.at(16), 0.0f, 10.0f, 0.0f);
  guest::Call(ctx, sub_00013360, {view, room.at(0)});
  guest::Call(ctx, sub_00013340, {view, room.at(16)});
  guest::Call(ctx, sub_00014070, {view, guest::F(0.0f)});
  guest::Call(ctx, sub_000133F0, {view, guest::F(0.1f)});
  guest::Call(ctx, sub_00013420, {view, guest::F(32768.0f)});
  guest::Call(ctx, sub_00013580,
              {view, guest::F(0.0f), guest::F(480.0f), guest::F(0.0f), guest::F(640.0f)});
  guest::Call(ctx, sub_00013560, {view, guest::F(25.0f), guest::F(1.27f)});
  ctx.eax = view;
  guest::Return(ctx);
}

namespace mode_nine {

// The id alone is not enough, since another mode's view entry can carry it too. The cleanup
// handler, which 0008D790 sets together with the block, tells the viewer's own entry apart.
// Returns 0 at the end of the list.
uint32_t CameraEntry() {
  using game::entries::Entry;
  uint32_t e = game::entries::Slot(game::entries::kListHeads, kCameraList);
  while (e != 0 && !(Entry{e}.id() == kCameraId && Entry{e}.cleanup_handler() == kBlockRelease)) {
    e = Entry{e}.next();
  }
  return e;
}

// Returns 0 when there is no viewer camera, so callers must test before writing wanted values.
uint32_t CameraBlock() {
  const uint32_t e = CameraEntry();
  return e ? guest::Read32(e + kEntryData) : 0;
}

}  // namespace mode_nine

GUEST_FUNCTION(0008D790) {
  const uint32_t e = guest::Call(ctx, sub_00027E60, {kCameraId, kCameraList, kPriority});
  const uint32_t view = guest::Call(ctx, sub_0008D6A0);
  guest::Call(ctx, sub_00027CF0, {e, guest::Read8(kViewKind), view});
  guest::Call(ctx, sub_000277B0, {e, kViewRoutine, kViewOrder});
  guest::Write32(e + kEntryLayers, kCameraLayers);
  guest::Write32(e + kEntryLayersHigh, 0);
  // Attaches the routine at 0008D340 to the entry; it steers, blends and prints.
  guest::Call(ctx, sub_000283B0, {e, 0x8D340, 0});
  const uint32_t c = guest::Call(ctx, sub_00079FF0, {kGameHeap, cam::kSize});
  if (c == 0) {
    logx::Write(logx::kInfo, "viewer: no room for the camera block; the camera entry is left out");
    // The entry's routine reads the block without testing it, so an entry without a block must not
    // stay.
    guest::Call(ctx, sub_00028000, {e});
    guest::Return(ctx);
    return;
  }
  // Ties the block to the entry with its release handler, which is also what lets CameraEntry find
  // this entry.
  guest::Call(ctx, sub_00028510, {e, 0, kBlockRelease, c});
  guest::Write32(c, 0);
  guest::Write32(c + cam::kMode, 0);
  // The wanted values start as copies of what the view already holds, so nothing moves until
  // someone steers or a node is chosen.
  guest::Call(ctx, sub_00013350, {view, c + cam::kEye});
  guest::Call(ctx, sub_00013330, {view, c + cam::kTarget});
  SetF(c + cam::kFov, static_cast<float>(guest::CallFloat(ctx, sub_00013370, {view})));
  SetF(c + cam::kRoll, static_cast<float>(guest::CallFloat(ctx, sub_00014020, {view})));
  SetF(c + cam::kBlend, kBlend);
  guest::Return(ctx);
}

// Runs in a fixed order: change mode, steer the wanted values, blend the view, print. A new mode
// therefore steers in the same frame, and the printed state includes that frame's movement.
GUEST_FUNCTION(0008D340) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t c = guest::Read32(entry + kEntryData), view = guest::Read32(entry + kEntryObject);
  ChangeMode(c);
  const int32_t mode = static_cast<int16_t>(guest::Read16(c + cam::kMode));
  // Mode 0 skips steering but still reaches the blend, so a target set by the node page is
  // followed in that mode too.
  if (mode >= 1 && mode <= 6 && !Steer(ctx, c, mode)) return;
  // The blend takes its block in esi and its view in edi, with nothing on the stack.
  guest::Call(ctx, sub_0008D150, {}, {.esi = c, .edi = view});
  if (mode >= 1 && mode <= 6) {
    const int name = kModeNames.Case(mode - 1);
    if (name == guest::JumpTable::kUnknown) return kModeNames.Jump(ctx, mode - 1);
    PrintLabel(ctx, kModeTexts[name]);
  }
  if (mode != 0) PrintState(ctx, view);
  guest::Return(ctx);
}

// Each value moves by the blend factor's share of what remains, in single
// precision.
GUEST_FUNCTION(0008D150) {
  const uint32_t c = ctx.esi, view = ctx.edi;
  const float f = F(c + cam::kBlend);
  const Locals p(ctx, 16);
  // Fetches a point from the view into local room, moves its three coordinates and stores it back.
  // The same room serves the eye and then the target.
  auto blend_point = [&](X86Function get, X86Function set, uint32_t wanted) {
    guest::Call(ctx, get, {view, p.at()});
    for (uint32_t i = 0; i < 3; ++i) {
      const float e = F(p.at() + 4 * i);
      // With 0 held and 40 wanted at a factor of 0.1, the value becomes 4, then 7.6.
      SetF(p.at() + 4 * i, e + (F(wanted + 4 * i) - e) * f);
    }
    guest::Call(ctx, set, {view, p.at()});
  };
  blend_point(sub_00013350, sub_00013360, c + cam::kEye);
  blend_point(sub_00013330, sub_00013340, c + cam::kTarget);
  const float r = static_cast<float>(guest::CallFloat(ctx, sub_00014020, {view}));
  guest::Call(ctx, sub_00014070, {view, guest::F(r + (F(c + cam::kRoll) - r) * f)});
  const float v = static_cast<float>(guest::CallFloat(ctx, sub_00013370, {view}));
  guest::Call(ctx, sub_00013390, {view, guest::F(v + (F(c + cam::kFov) - v) * f)});
  guest::Return(ctx);
}
