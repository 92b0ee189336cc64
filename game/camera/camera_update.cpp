// The per-frame camera update: the path debug display, the pad camera's
// toggle, nothing while the game is paused, the first-update work, and the
// routine of the record's mode.
#include "game/camera/camera_record.h"
#include "game/camera/combatant_camera.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(0003CC30);  // (record, view): path camera debug display
GUEST_DECLARE(0003C250);  // (record, view): free camera
GUEST_DECLARE(0003E370);  // (record, view): path camera
GUEST_DECLARE(0003E8B0);  // (record, view): combatant camera

using namespace camera;

namespace {

constexpr uint32_t kPort1Buttons = pads::PlayerState(1) + pads::word::kPressed;
constexpr uint32_t kToggleButton = 0x2000;
constexpr int16_t kPadCameraPause = 15;
constexpr int32_t kPathMode = 2;
constexpr int32_t kCombatantMode = 3;
constexpr uint32_t kModes = 4;
// The mode routines, ranked by the address of their code in the dispatcher.
constexpr guest::JumpTable kModeCases =
    guest::JumpTable::Ranked("camera modes", 0x3F198, kModes, 0x3F0D0, 0x3F198);
enum ModeCase { kFree, kPath, kCombatant, kStill };

}  // namespace

// (record, view): one frame of the record; the view goes to the mode routine.
GUEST_FUNCTION(0003F0D0) {
  const uint32_t r = guest::Arg(ctx, 0), view = guest::Arg(ctx, 1);
  const int16_t options = static_cast<int16_t>(guest::Read16(kDebugOptions));
  const int16_t pause = static_cast<int16_t>(guest::Read16(kPauseWord));
  const auto mode = [&] { return static_cast<int32_t>(guest::Read32(r + kMode)); };
  if (options > 2 && mode() == kPathMode) guest::Call(ctx, sub_0003CC30, {r, view});
  if (options != 0) {
    if (guest::Read32(kPort1Buttons) & kToggleButton) {
      guest::Write32(r + kFlags, guest::Read32(r + kFlags) ^ kPadCamera);
    }
    if (pause == kPadCameraPause || (guest::Read32(r + kFlags) & kPadCamera)) {
      guest::Call(ctx, sub_0003D1C0, {r, 1});
      guest::Call(ctx, sub_0003C250, {r, view});
      return guest::Return(ctx);
    }
  }
  if (pause != 0) return guest::Return(ctx);
  if (guest::Read32(r + kUpdateCount) == 0 || (guest::Read32(r + kFlags) & kReinitialise)) {
    guest::Write32(r + kUpdateCount, guest::Read32(r + kUpdateCount) + 1);
    if (mode() == kCombatantMode) guest::Call(ctx, sub_0003D1C0, {r, 0});
    guest::Write32(r + kFlags, guest::Read32(r + kFlags) & ~kReinitialise);
  }
  const uint32_t m = static_cast<uint32_t>(mode());
  if (m >= kModes) return guest::Return(ctx);
  switch (kModeCases.Case(m)) {
    case kFree:
      guest::Call(ctx, sub_0003C250, {r, view});
      break;
    case kPath:
      guest::Call(ctx, sub_0003E370, {r, view});
      break;
    case kCombatant:
      guest::Call(ctx, sub_0003E8B0, {r, view});
      break;
    case kStill:
      break;
    default:
      return kModeCases.Jump(ctx, m);
  }
  guest::Return(ctx);
}
