#include "tests/title/stage_camera.h"

#include <bit>

#include "game/camera/camera_record.h"
#include "game/match_setup/setup_block.h"
#include "tests/title/choices.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The camera family: reset for a mode, the attach frame (actor, two node
// numbers inline), the polar points given inline (to and from, eye and
// target), the paths' timings given inline, the per-frame update, the
// application to a view, and the view entry's view.
constexpr uint32_t kCameraFamily = 0xD4C90, kCameraReset = 0xD4D1C, kAttach = 0xD4F7A,
                   kEyeTo = 0xD4FE4, kTargetTo = 0xD503A, kEyeTimes = 0xD5090,
                   kTargetTimes = 0xD50DF, kEyeFrom = 0xD5164, kTargetFrom = 0xD51BA,
                   kCameraUpdate = 0xD4D8E, kCameraApply = 0xD4DC7, kViewEntry = 0xD5210;
// The camera's modes as the title numbers them: 2 is the path camera.
constexpr uint32_t kPathCamera = 2;
// The path's flags: the eye and the target blocks, each running its path
// from the point it takes once from its from-point to the point it takes
// every frame from its to-point, both points plus the attach frame's
// translation. When both paths have ended only the blocks and the to-point
// bits stay.
constexpr uint32_t kEyeBlock = 0x1, kEyeRunning = 0x2, kEyeToEveryFrame = 0x4, kEyeFromOnce = 0x800;
constexpr uint32_t kTargetBlock = 0x10, kTargetRunning = 0x20, kTargetToEveryFrame = 0x40,
                   kTargetFromOnce = 0x1000;
constexpr uint32_t kFlight = kEyeBlock | kEyeRunning | kEyeToEveryFrame | kEyeFromOnce |
                             kTargetBlock | kTargetRunning | kTargetToEveryFrame | kTargetFromOnce;
constexpr uint32_t kLanded = kEyeBlock | kEyeToEveryFrame | kTargetBlock | kTargetToEveryFrame;
// The flight: frames 0 to 120, speeding up over 30 frames and slowing down
// over the last 30.
constexpr int16_t kFirstFrame = 0, kLastFrame = 120, kRamp = 30;
// No attach nodes: the frame is the identity, lifted by the combatant's
// standing height.
constexpr int16_t kNoNode = -1;

// A polar point inline: the two angles in degrees (the family takes them
// negated: elevation, then heading) and the distance in script units of a
// tenth.
void Polar(ScriptImage& img, uint32_t block, const Operand& record, float elevation, float heading,
           float distance) {
  img.Op(kCameraFamily, block, record);
  img.Word(std::bit_cast<uint32_t>(-elevation));
  img.Word(std::bit_cast<uint32_t>(-heading));
  img.Word(std::bit_cast<uint32_t>(distance * 10.0f));
}

}  // namespace

void StageIntroduction(ScriptImage& img, const Operand& record, const Operand& view) {
  const Label stage = img.NewLabel(), done = img.NewLabel();
  constexpr uint32_t kScene = match_setup::kSceneSelection - match_setup::kBlock;
  Compare(img, At(Block(match_setup::kBlock), kScene), kSecondStageScene);
  Branch(img, stage, done);
  img.Bind(stage);
  img.Op(kCameraFamily, kCameraReset, record, Imm(kPathCamera));
  img.Op(kCameraFamily, kAttach, record, Imm(0));
  Halves(img, {kNoNode, kNoNode});
  // The eye flies from high over the floor's corner (30 degrees up, 7
  // units off) down to the fighters' side (10 degrees up, 5 units off); the
  // target comes down from 2 units over the middle to 1.
  Polar(img, kEyeFrom, record, 30.0f, 60.0f, 7.0f);
  Polar(img, kEyeTo, record, 10.0f, 90.0f, 5.0f);
  Polar(img, kTargetFrom, record, 90.0f, 0.0f, 2.0f);
  Polar(img, kTargetTo, record, 90.0f, 0.0f, 1.0f);
  for (uint32_t block : {kEyeTimes, kTargetTimes}) {
    img.Op(kCameraFamily, block, record);
    Halves(img, {kFirstFrame, kLastFrame, kRamp, kFirstFrame});
  }
  img.Op(kWordFamily, kAssign, At(record, camera::kPathFlags), Imm(kFlight));
  const Label frame = img.Here();
  img.Op(kCameraFamily, kViewEntry, Imm(0));
  img.Op(kWordFamily, kAssign, view, R(kResultRegister));
  img.Op(kCameraFamily, kCameraUpdate, record, view);
  img.Op(kCameraFamily, kCameraApply, record, view);
  img.Imm16(kCoreFamily, kWait, 1);
  Compare(img, At(record, camera::kPathFlags), kLanded);
  Branch(img, done, frame);
  img.Bind(done);
}

}  // namespace title
