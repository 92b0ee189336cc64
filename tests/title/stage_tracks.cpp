#include "tests/title/stage_tracks.h"

#include <bit>
#include <stdexcept>

#include "game/model/model_instance.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace model = game::model;

// The scene nodes' property id of the translation's y (stage_tables.cpp:
// ids 1 to 21 take the setter's cases in order).
constexpr uint8_t kTranslationY = 6;
// Key commands (low nibble) with their counts less one (bits 4..6): two keys
// that shift the tangents (command 3, whose segment takes the Hermite
// shape), then one key that defers its mode (command 6, the hold) to the
// end of the stream.
constexpr uint8_t kTwoShiftingKeys = 0x13, kOneDeferredKey = 0x06;
// The beacon's height on its pillar (3 at its top): 2.2 through a first
// segment of 60 frames (its two keys the same, so the Hermite shape holds
// it whatever the image's cubic factor), then at once (a segment of no
// frames) 1.4, which the hold emits at the stream's end and the scene node
// keeps until the loop starts the track over.
constexpr uint8_t kFirstFrames = 60, kNoFrames = 0;
constexpr float kLevel = 2.2f, kLowered = 1.4f;

// The value-set family's apply of set n of the instance's first list (it
// pops a word of the script stack, r23), and the 32-bit integer family's
// A &= B.
constexpr uint32_t kValueSetFamily = 0xCBB20, kApplySet = 0;
constexpr uint32_t kAnd = 0xC5D5B;
constexpr uint32_t kStackRegister = 23;

void PutFloat(std::vector<uint8_t>& stream, float v) {
  const uint32_t w = std::bit_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
}

}  // namespace

void AddStageTrackKeys(std::vector<fixtures::ModelTrack>& tracks) {
  std::vector<uint8_t> stream = {kTwoShiftingKeys};
  PutFloat(stream, kLevel);
  PutFloat(stream, kLevel);
  stream.push_back(kFirstFrames);
  stream.push_back(kOneDeferredKey);
  PutFloat(stream, kLowered);
  stream.push_back(kNoFrames);
  tracks.push_back({.channel = kTranslationY, .stream = std::move(stream)});
}

void StageTracksSetUp(ScriptImage& img, const Operand& stage, const Operand& scratch) {
  // The code lies past the program's other parts: there and back.
  const Label there = img.NewLabel(), back = img.NewLabel();
  Jump(img, there);
  img.Bind(back);
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kStageTracksOffset);
  img.Bind(there);
  const Label still = img.NewLabel(), animated = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(stage, model::kInstanceFlags));
  img.Op(kInt32Family, kAnd, R(kTestRegister), Imm(model::kUpdateWalkRoot));
  Branch(img, still, animated);
  img.Bind(animated);
  // The apply pops the set's index, as the stage's settings' apply does.
  img.Op(kWordFamily, kAssign, scratch, R(kStackRegister));
  img.Op(kValueSetFamily, kApplySet, stage, Imm(0));
  img.Op(kWordFamily, kAssign, R(kStackRegister), scratch);
  img.Bind(still);
  Jump(img, back);
  if (img.Cursor() > img.image() + kStageTracksEnd)
    throw std::runtime_error("the stage tracks' code runs past its room");
  img.MoveTo(resume);
}

}  // namespace title
