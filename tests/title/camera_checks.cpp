#include "tests/title/camera_checks.h"

#include <bit>
#include <stdexcept>

#include "game/camera/camera_record.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/crate_calls.h"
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
// The group the checks made, until it has run.
constexpr uint32_t kGroupOut = 480;
// The runner's group states: running, and ended (the runner ends the group
// in its next frame and its records go back to the pools).
constexpr uint32_t kGroupState = 4, kRunning = 1, kEnded = 240;
// For one frame the view is off-centre, with the extents at the near plane
// (0.1) of its own perspective (60 degrees high at 4:3): top, bottom, left,
// right.
namespace view = game::render_device::view;
constexpr uint32_t kOffCentre = 2;
constexpr float kExtents[4] = {0.05774f, -0.05774f, -0.07698f, 0.07698f};
// A quarter of a turn every 256 frames: some 20 degrees in a second.
constexpr uint32_t kOrbitStep = 64;
constexpr uint32_t kStackRegister = 23;

// A group of the object-script runner whose one thread works the float
// vector and matrix commands once, then yields every frame.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kNewGroup = 0xCF7BE, kGroupPriority = 6;
// The runner's pool of groups: 0 until the runner starts.
constexpr uint32_t kGroupPool = 0x9BF9EC;
// The op bytes the title gives the float families (crate_script.cpp), and
// the sub-ops used: the control family's yield and jump; the script data's
// address; a vector set inline, interpolated, reflected off a surface and
// crossed; the identity matrix and a direction turned by it (then the
// matrix becomes the transpose of the view's rotation).
constexpr uint8_t kControl = 1, kAddress = 7, kVector = 8, kMatrix = 9;
constexpr uint8_t kYield = 2, kJump = 12, kScriptData = 3;
constexpr uint8_t kSetVector = 2, kInterpolate = 12, kReflect = 15, kCrossVectors = 18;
constexpr uint8_t kIdentity = 5, kTurnDirection = 8;
// The view family's view matrix (its second form: the rotation's transpose
// into the operand's matrix), at kViewOp.
constexpr uint8_t kViewMatrix = 0, kTransposed = 1;
// The thread's words: the matrix's address, three vectors and the result.
constexpr uint8_t kMatrixSlot = 2, kPoint = 4, kNormal = 8, kMotion = 11, kResult = 14;

namespace fs = floatscript;

// Writes the group's object script at kCameraObjectScript.
void WriteObjectScript() {
  fs::Program p(kAssembly + kCameraObjectScript);
  p.One(kAddress, kScriptData, fs::Slot(kMatrixSlot));
  const uint32_t data = p.Here();
  p.Word(0);
  p.One(kMatrix, kIdentity, fs::Slot(kMatrixSlot));
  const auto set = [&p](uint8_t slot, float x, float y, float z) {
    p.One(kVector, kSetVector, fs::Slot(slot));
    for (float f : {x, y, z}) p.Float(f);
  };
  set(kPoint, 0.0f, 1.0f, 2.0f);
  set(kNormal, 0.0f, 1.0f, 0.0f);
  set(kMotion, 1.0f, -2.0f, 0.0f);
  p.Pair(kMatrix, kTurnDirection, fs::Slot(kResult), fs::Slot(kMatrixSlot));
  p.More(fs::Slot(kPoint));
  p.Pair(kVector, kInterpolate, fs::Slot(kResult), fs::Slot(kPoint));
  p.More(fs::Slot(kNormal));
  p.More(fs::InlineF(0.5f));
  // Moving into the floor: bounced back up, damped by a fifth.
  p.Pair(kVector, kReflect, fs::Slot(kResult), fs::Slot(kMotion));
  p.More(fs::Slot(kNormal));
  p.Float(0.2f);
  p.Pair(kVector, kCrossVectors, fs::Slot(kResult), fs::Slot(kPoint));
  p.More(fs::Slot(kNormal));
  p.Pair(kViewOp, kViewMatrix, fs::Slot(kMatrixSlot), fs::Inline(kTransposed));
  const uint32_t idle = p.Here();
  p.Bare(kControl, kYield);
  p.Bare(kControl, kJump);
  const uint32_t hole = p.Here();  // the jump's offset from its own word
  p.Word(idle - hole);
  // The matrix, in the script's data.
  guest::Write32(data, p.Here() - data);
  for (int i = 0; i < 12; ++i) p.Word(0);
  if (p.Here() > kAssembly + kCameraChecksEnd)
    throw std::runtime_error("the camera checks' object script runs past its room");
}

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
  // off-centre view, 2 once the view is itself again and until the
  // object-script runner has started (the round's program starts it once
  // the round's files are read), 3 once the group is made, 4 once it has
  // run and been told to end. The group must not outlive the runner: the
  // round's program stops the runner at the round's end, and the pools its
  // records would go back to are gone then.
  const Operand stage = R(8), target = R(9), actor = R(10), pool = R(11);
  const Label first = img.NewLabel(), later = img.NewLabel(), restore = img.NewLabel(),
              waiting = img.NewLabel(), poll = img.NewLabel(), poll_pool = img.NewLabel(),
              make = img.NewLabel(), go = img.NewLabel(), skip = img.NewLabel(),
              made = img.NewLabel(), ran = img.NewLabel(), none = img.NewLabel(),
              some = img.NewLabel();
  Compare(img, stage, 0);
  Branch(img, first, later);
  img.Bind(later);
  Compare(img, stage, 1);
  Branch(img, restore, waiting);
  img.Bind(waiting);
  Compare(img, stage, 3);
  Branch(img, made, poll);
  // The group has run once its state is "running" (its first frame starts
  // it and runs its thread): it ends in its next frame.
  img.Bind(made);
  img.Op(kWordFamily, kAssign, pool, At(record, kGroupOut));
  Compare(img, pool, 0);
  Branch(img, none, some);
  img.Bind(some);
  Compare(img, At(pool, kGroupState), kRunning);
  Branch(img, ran, skip);
  img.Bind(ran);
  img.Op(kWordFamily, kAssign, At(pool, kGroupState), Imm(kEnded));
  img.Bind(none);
  img.Op(kWordFamily, kAssign, stage, Imm(4));
  Jump(img, skip);
  img.Bind(poll);
  Compare(img, stage, 2);
  Branch(img, poll_pool, skip);
  img.Bind(poll_pool);
  img.Op(kWordFamily, kAssign, pool, Imm(kGroupPool));
  Compare(img, At(pool, 0), 0);
  Branch(img, skip, make);
  img.Bind(make);
  img.Op(kObjectScriptFamily, kNewGroup);
  for (uint32_t w : {kCameraObjectScript, 0u, 0u, kGroupPriority}) img.Word(w);
  img.Op(kWordFamily, kAssign, At(record, kGroupOut), R(kResultRegister));
  img.Op(kWordFamily, kAssign, stage, Imm(3));
  Jump(img, skip);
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
  if (img.Cursor() > img.image() + kCameraObjectScript)
    throw std::runtime_error("the camera checks run past their room");
  WriteObjectScript();
  img.MoveTo(resume);
}

}  // namespace title
