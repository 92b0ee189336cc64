#include "tests/title/camera_checks.h"

#include <bit>
#include <stdexcept>

#include "game/camera/camera_record.h"
#include "game/render_device/camera_view.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The camera family's print of a record and the scene view.
constexpr uint32_t kCameraFamily = 0xD4C90, kPrintRecord = 0xD4E00;
// The vector family: A := B x top; A := P + (B - P) t, t on top of the
// stack and P's address under it; A := the distance from B to top (the
// squared form first, which runs on into the plain one with a second top).
constexpr uint32_t kVectorFamily = 0xC8FE0, kCross = 0xC949F, kBetween = 0xC951E,
                   kDistances = 0xC9435;
// The actor value family's heading of vector B into A (the family reads the
// actor, bank 0's r14, whatever the body).
constexpr uint32_t kHeading = 0xCDF37, kActorRegister = 14;
// Where the results go: past the record's last field (404 bytes), in the
// program's 512-byte shared area.
constexpr uint32_t kCrossOut = 416, kMidwayOut = 432, kDistanceOut = 448, kHeadingOut = 452;
// The view's kind word and projection parameters, kept for the frame after.
constexpr uint32_t kSavedKind = 460, kSavedParameters = 464;
// For one frame the view is off-centre, with the extents at the near plane
// (0.1) of its own perspective (60 degrees high at 4:3): top, bottom, left,
// right.
namespace view = game::render_device::view;
constexpr uint32_t kOffCentre = 2;
constexpr float kExtents[4] = {0.05774f, -0.05774f, -0.07698f, 0.07698f};
// A quarter of a turn every 256 frames: some 20 degrees in a second.
constexpr uint32_t kOrbitStep = 64;
constexpr uint32_t kStackRegister = 23;

// Pushes a register's word onto the thread's script stack.
void PushRegister(ScriptImage& img, const Operand& word) {
  img.Op(kWordFamily, kAdd, R(kStackRegister), Imm(static_cast<uint32_t>(-4)));
  img.Op(kWordFamily, kAssign, At(R(kStackRegister), 0), word);
}

}  // namespace

void CameraChecks(ScriptImage& img, const Operand& record, const Operand& view) {
  // The checks lie past the program's other parts, where the camera's
  // program has no room: there and back.
  const Label there = img.NewLabel(), back = img.NewLabel();
  Jump(img, there);
  img.Bind(back);
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kCameraChecksOffset);
  img.Bind(there);
  // r8 counts the stages: 0 before the checks, 1 in the frame of the
  // off-centre view, 2 once the view is itself again.
  const Operand stage = R(8), target = R(9), actor = R(10);
  const Label first = img.NewLabel(), later = img.NewLabel(), restore = img.NewLabel(),
              go = img.NewLabel(), skip = img.NewLabel();
  Compare(img, stage, 0);
  Branch(img, first, later);
  img.Bind(later);
  Compare(img, stage, 1);
  Branch(img, restore, skip);
  img.Bind(restore);
  img.Op(kWordFamily, kAssign, At(view, view::kKind), At(record, kSavedKind));
  for (uint32_t i = 0; i < 4; ++i)
    img.Op(kWordFamily, kAssign, At(view, view::kP0 + 4 * i), At(record, kSavedParameters + 4 * i));
  img.Op(kWordFamily, kAssign, stage, Imm(2));
  Jump(img, skip);

  img.Bind(first);
  Compare(img, At(record, camera::kActors), 0);
  Branch(img, skip, go);
  img.Bind(go);
  img.Op(kWordFamily, kAssign, stage, Imm(1));
  img.Op(kWordFamily, kAssign, At(record, camera::kFlags),
         Imm(camera::kSnapAlways | camera::kFovFollowsDistance));
  img.Op(kWordFamily, kAssign, At(record, camera::kOrbitStep), Imm(kOrbitStep));

  img.Op(kWordFamily, kAssign, target, record);
  img.Op(kWordFamily, kAdd, target, Imm(camera::kTarget));
  PushRegister(img, target);
  img.Op(kVectorFamily, kCross, At(record, kCrossOut), At(record, camera::kEye));
  PushRegister(img, target);
  PushWord(img, std::bit_cast<uint32_t>(0.5f));
  img.Op(kVectorFamily, kBetween, At(record, kMidwayOut), At(record, camera::kEye));
  PushRegister(img, target);
  PushRegister(img, target);
  img.Op(kVectorFamily, kDistances, At(record, kDistanceOut), At(record, camera::kEye));

  img.Op(kWordFamily, kAssign, actor, Global(kActorRegister));
  img.Op(kWordFamily, kAssign, Global(kActorRegister), At(record, camera::kActors));
  img.Op(kActorValueFamily, kHeading, At(record, kHeadingOut), At(record, kCrossOut));
  img.Op(kWordFamily, kAssign, Global(kActorRegister), actor);

  img.Op(kCameraFamily, kPrintRecord, record, view);

  img.Op(kWordFamily, kAssign, At(record, kSavedKind), At(view, view::kKind));
  for (uint32_t i = 0; i < 4; ++i) {
    img.Op(kWordFamily, kAssign, At(record, kSavedParameters + 4 * i), At(view, view::kP0 + 4 * i));
    img.Op(kWordFamily, kAssign, At(view, view::kP0 + 4 * i),
           Imm(std::bit_cast<uint32_t>(kExtents[i])));
  }
  img.Op(kWordFamily, kAssign, At(view, view::kKind), Imm(kOffCentre));
  img.Bind(skip);
  Jump(img, back);
  if (img.Cursor() > img.image() + kCameraChecksEnd)
    throw std::runtime_error("the camera checks run past their room");
  img.MoveTo(resume);
}

}  // namespace title
