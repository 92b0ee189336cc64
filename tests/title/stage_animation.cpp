#include "tests/title/stage_animation.h"

#include <iterator>

#include "game/model/model_instance.h"
#include "game/scene/value_track_steps.h"
#include "tests/title/script_tables.h"
#include "tests/title/stage_moving_parts.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace model = game::model;
namespace values = game::scene::values;

// The model family's refresh of an instance's tree (instance; the mode in
// the instruction's byte 2, 0 for the full refresh), and the 32-bit integer
// family's A &= B.
constexpr uint32_t kRefresh = 0xCC4F8, kAnd = 0xC5D5B;
// The beacon is the stage model's seventh part (stage_content.cpp); a model
// node's flags 0x2 and 0x4 (set together, as the game's node operation
// sets them) keep the scene node's own angles, scale and translation.
constexpr uint32_t kBeaconNode = 6, kKeepsItsOwn = 0x6;

// Emits `emit`'s commands, run only when `stage` has flag 0x40 (its values
// play).
template <typename Emit>
void WhenValuesPlay(ScriptImage& img, const Operand& stage, Emit emit) {
  const Label still = img.NewLabel(), animated = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(stage, model::kInstanceFlags));
  img.Op(kInt32Family, kAnd, R(kTestRegister), Imm(model::kUpdateWalkRoot));
  Branch(img, still, animated);
  img.Bind(animated);
  emit();
  img.Bind(still);
}

void PutTable(uint32_t table, std::initializer_list<uint32_t> bodies) {
  uint32_t at = table;
  for (uint32_t body : bodies) {
    Put32(at, body);
    at += 4;
  }
}

}  // namespace

void StageAnimationSetUp(ScriptImage& img, const Operand& stage, const Operand& scratch) {
  WhenValuesPlay(img, stage, [&] {
    img.Op(kWordFamily, kAssign, scratch, At(stage, model::kInstanceNodes));
    img.Op(kWordFamily, kAdd, scratch, Imm(model::kModelNodeSize * kBeaconNode));
    img.Op(kInt32Family, kOr, At(scratch, model::kModelNodeFlags), Imm(kKeepsItsOwn));
    MovingPartsSetUp(img, stage, scratch);
  });
}

void StageAnimationFrame(ScriptImage& img, const Operand& stage) {
  WhenValuesPlay(img, stage, [&] { img.Op(kModelFamily, kRefresh, stage); });
}

void WriteValueTrackTables() {
  using namespace values;
  const auto step = [](StepCase c) { return kStepBodies[c]; };
  // By step state: a bad command (0) ends the advance; a restarted track
  // (1) and one whose first key or whose segment's time is done (3) read
  // the next key; after the second key (4) the segment's length is read;
  // a read length (2) and a running segment (5) check the time; the end of
  // the stream (6) emits the last value.
  PutTable(kStepCases, {step(kStop), step(kNextKey), step(kTimeCheck), step(kNextKey),
                        step(kNextSegment), step(kTimeCheck), step(kFinalEmit)});
  // The key commands 1 to 6 take their bodies in order.
  PutTable(kCommandCases, {kCommandBodies[kKey], kCommandBodies[kKeyAgain],
                           kCommandBodies[kKeyShiftingTangent], kCommandBodies[kKeyAndTangent],
                           kCommandBodies[kTangentOnly], kCommandBodies[kDeferredMode]});
  // A segment's shape by the command before its last key: 1 and 5 linear,
  // 2 a step, 3 and 4 Hermite (their keys carry tangents), 6 a hold.
  PutTable(kShapeCases, {kShapeBodies[kLinear], kShapeBodies[kStepShape], kShapeBodies[kHermite],
                         kShapeBodies[kHermite], kShapeBodies[kLinear], kShapeBodies[kHold]});
  // The readers in the order of their bodies; by format type (the byte
  // table starts at type 0x20): 0x20 signed 8-bit, 0x40 unsigned 8-bit,
  // 0x60 signed 16-bit, 0x80 unsigned 16-bit.
  for (uint32_t i = 0; i < std::size(kReaderBodies); ++i)
    Put32(kReaderCases + 4 * i, kReaderBodies[i]);
  const Reader by_type[] = {kSigned8, kUnsigned8, kSigned16, kUnsigned16};
  for (uint32_t i = 0; i < std::size(by_type); ++i)
    PutBytes(kReaderOfType + 0x20 * i, {static_cast<uint8_t>(by_type[i])});
}

}  // namespace title
