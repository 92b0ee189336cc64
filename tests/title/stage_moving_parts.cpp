#include "tests/title/stage_moving_parts.h"

#include <bit>
#include <iterator>
#include <stdexcept>

#include "game/camera/camera_record.h"
#include "game/model/model_instance.h"
#include "game/scene/animated_points.h"
#include "game/scene/curves.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/node_controllers.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using fixtures::Box;
using fixtures::ModelPart;
using fixtures::ModelTrack;
using fixtures::PartAnimation;
using fixtures::PartController;
using namespace scriptbuild;
namespace model = game::model;

// The scene nodes' property ids as the title's dispatch table numbers them
// (stage_tables.cpp: ids 1 to 21 take the setter's cases in the order of its
// code, 54 the decomposition of every field).
enum Property : uint8_t {
  kPathPosition = 1,
  kRotationX = 2,
  kRotationZ = 4,
  kTranslationX = 5,
  kTranslationY = 6,
  kTranslationZ = 7,
  kScaleX = 8,
  kScaleY = 9,
  kScaleZ = 10,
  kDecomposeAll = 54,
};
// An animated point's channels, as the title's table below numbers them:
// the path position, then x, y and z.
enum PointChannel : uint8_t { kPointPath = 4, kPointX = 5, kPointY = 6, kPointZ = 7 };

// The moving parts follow the stage's first seven (root .. beacon).
constexpr size_t kFirstMovingPart = 7;
constexpr uint8_t kFrames = 120;
constexpr float kTurn = 6.2831853f;

// One linear segment (key command 1 for both ends, raw floats) over
// `frames`.
ModelTrack Linear(uint8_t channel, float from, float to, uint8_t frames = kFrames) {
  std::vector<uint8_t> stream = {0x11};
  for (float v : {from, to}) {
    const uint32_t w = std::bit_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
  }
  stream.push_back(frames);
  return {.channel = channel, .stream = std::move(stream)};
}

// One Hermite segment: key command 4 (a key and its tangent) for both ends.
ModelTrack Hermite(uint8_t channel, float from, float from_slope, float to, float to_slope) {
  std::vector<uint8_t> stream = {0x14};
  for (float v : {from, from_slope, to, to_slope}) {
    const uint32_t w = std::bit_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
  }
  stream.push_back(kFrames);
  return {.channel = channel, .stream = std::move(stream)};
}

PartAnimation Looping(size_t part, std::vector<ModelTrack> tracks, int held = -1) {
  return {.part = part, .end = kFrames, .loop = true, .tracks = std::move(tracks), .held = held};
}

// The four paths, one of each kind, in the frame of their anchor before
// the far wall. The arc-length kinds measure |dP/du|^2 as a constant per
// segment.
std::vector<ModelPart::Curve> Paths() {
  return {
      {.kind = 0, .points = {{-3, 1, 0}, {0, 3, 0}, {3, 1, 0}}, .times = {0, 0.5f, 1}},
      {.kind = 1,
       .speed = 6,
       .points = {{-3, 0.5f, 1}, {-1, 3, 1}, {1, 3, 1}, {3, 0.5f, 1}},
       .times = {0, 1},
       .coefficients = {{0, 0, 0, 0, 36}}},
      {.kind = 2,
       .speed = 6,
       .points = {{-3, 2, -0.5f}, {-1, 0.5f, -0.5f}, {1, 3.5f, -0.5f}, {3, 2, -0.5f}},
       .times = {0, 1},
       .coefficients = {{0, 0, 0, 0, 36}}},
      {.kind = 3,
       .tension = 0.5f,
       .speed = 6,
       .points = {{-4, 1.5f, 0.5f}, {-2, 1.5f, 0.5f}, {2, 2.5f, 0.5f}, {4, 1.5f, 0.5f}},
       .times = {0, 1},
       .coefficients = {{0, 0, 0, 0, 36}}},
  };
}

constexpr uint32_t kRiderColours[] = {0xFFE04040, 0xFF40E040, 0xFF4080FF, 0xFFE040E0};
constexpr uint32_t kTumblerColour = 0xFF40E0E0, kSatelliteColour = 0xFFF0F0F0;
constexpr uint32_t kPointerColour = 0xFFFFA020, kCopyColour = 0xFF8040C0;
constexpr uint32_t kTwisterColour = 0xFFC0C040, kFrameColour = 0xFF202020;

// The parts this file adds: the tumbler, its satellite, the anchor, a path
// and a rider for each kind, the pointer, the copy, the echo, the twister
// and three frames.
constexpr size_t kMovingParts = 3 + 2 * 4 + 2 + 1 + 1 + 3;

// Scene node flags: the four billboard modes (facing the view, turning
// about y, about x, a screen sprite), the quaternion rotation, and the
// reach, hinge and offset transform kinds.
constexpr uint32_t kBillboardModes[] = {0x200, 0x400, 0x600, 0x800};
constexpr uint32_t kQuaternion = 0x20000, kReach = 0x200000, kHinge = 0x400000, kOffset = 0x600000;

// Controller descriptions: the active bit and the kinds (node reference,
// limit, expression over the node's inputs, parameters), with the ids the controller
// step gives them: a reference's 1 position source, 2 aim target, 3 up
// target, 4 orientation source; a limit's id by the title's table below.
constexpr uint32_t kActive = 0x80000000, kReference = 0x10000000, kLimit = 0x20000000,
                   kParameters = 0x40000000;
constexpr uint32_t kPositionSource = 1, kAimTarget = 2, kUpTarget = 3, kOrientationSource = 4;
constexpr uint32_t kRotationXAtLeast = 1, kRotationXAtMost = 2, kTranslationYAtLeast = 9;
// An expression's result goes to its id; the title's property id 30 takes
// it and does nothing.
constexpr uint32_t kIgnoredProperty = 30;
// An expression as an evaluator program (the title's opcodes below): the
// sine of twice its first input.
constexpr uint32_t kProgram = 0x30000000, kTranslationYInput = 0x20;
const std::vector<uint8_t> kSineOfTwice = {0x02, 0x00, 0x00,              // push input 0
                                           0x03, 0x40, 0x00, 0x00, 0x00,  // push 2.0
                                           24,   10,   57};               // times, sine, end
// Every component an expression's input can give: local rotation,
// translation and scale, world angles, translation and scale.
constexpr uint32_t kEveryComponent = 0x3FF | 0x70000 | 0x700000 | 0x3800000;

}  // namespace

void AddMovingParts(std::vector<ModelPart>& parts, fixtures::ModelExtras& extras) {
  if (!Chosen().moving_parts) return;
  if (parts.size() != kFirstMovingPart)
    throw std::logic_error("the moving parts follow the stage's first seven");
  // The tumbler turns about x and z, grows by half and back, and drifts
  // right and up over each loop of two seconds.
  const size_t tumbler = parts.size();
  parts.push_back({.parent = 0,
                   .translation = {-2.5f, 2.2f, -5.0f},
                   .mesh = Box({0.35f, 0.35f, 0.35f}, {0, 0, 0}, kTumblerColour),
                   .colour = kTumblerColour});
  extras.animations.push_back(Looping(
      tumbler,
      {Linear(kRotationX, 0, kTurn), Linear(kRotationZ, 0, -kTurn), Linear(kScaleX, 1, 1.5f),
       Linear(kScaleY, 1, 1.5f), Linear(kScaleZ, 1, 1.5f), Linear(kTranslationX, -2.5f, -1.5f),
       Linear(kTranslationY, 2.2f, 2.8f), Linear(kTranslationZ, -5.0f, -5.0f)}));
  // The satellite rides on the tumbler; every frame it takes its angles,
  // scale and translation back from its world matrix relative to the
  // tumbler's.
  const size_t satellite = parts.size();
  parts.push_back({.parent = static_cast<int>(tumbler),
                   .translation = {0.8f, 0, 0},
                   .mesh = Box({0.12f, 0.12f, 0.12f}, {0, 0, 0}, kSatelliteColour),
                   .colour = kSatelliteColour});
  extras.animations.push_back(Looping(satellite, {Linear(kDecomposeAll, 0, 0)}));
  // The anchor before the far wall, the paths and their riders below it.
  const size_t anchor = parts.size();
  parts.push_back({.parent = 0, .translation = {0, 0, -6.0f}});
  const std::vector<ModelPart::Curve> paths = Paths();
  size_t first_path = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    const size_t path = parts.size();
    if (k == 0) first_path = path;
    parts.push_back({.parent = static_cast<int>(anchor), .curve = paths[k]});
    const size_t rider = parts.size();
    parts.push_back({.parent = static_cast<int>(anchor),
                     .flags = kBillboardModes[k],
                     .mesh = Box({0.2f, 0.2f, 0.2f}, {0, 0, 0}, kRiderColours[k]),
                     .colour = kRiderColours[k]});
    extras.animations.push_back(
        Looping(rider, {Linear(kPathPosition, 0, 1)}, static_cast<int>(path)));
  }
  // The pointer stands where the tumbler is and points its long axis at the
  // first rider, its up towards the satellite; its scale track only keeps
  // it rebuilt every frame.
  const size_t pointer = parts.size();
  const int tumbler_part = static_cast<int>(tumbler);
  parts.push_back(
      {.parent = 0,
       .translation = {0, 2.0f, -5.0f},
       .mesh = Box({0.6f, 0.06f, 0.06f}, {0.6f, 0, 0}, kPointerColour),
       .colour = kPointerColour,
       .controllers = {
           {.control = kActive | kReference | kPositionSource, .node = tumbler_part},
           {.control = kActive | kReference | kAimTarget,
            .node = static_cast<int>(kFirstMovingPart + 4)},
           {.control = kActive | kReference | kUpTarget, .node = static_cast<int>(satellite)},
           {.control = kActive | kProgram | kIgnoredProperty,
            .program = kSineOfTwice,
            .inputs = {{kTranslationYInput, static_cast<int>(satellite)}}}}});
  extras.animations.push_back(Looping(pointer, {Linear(kScaleX, 1, 1)}));
  // The copy, right of the middle, takes the tumbler's axes with its own
  // lengths, its angle about x held within 20 degrees either way and its
  // height at 1.5 at least; an expression over every component of the
  // satellite, switched on by a value node, gives a value that no property
  // takes. Its translation track drifts it down (and keeps it rebuilt).
  const size_t copy = parts.size();
  parts.push_back(
      {.parent = 0,
       .translation = {2.5f, 2.2f, -5.0f},
       .mesh = Box({0.3f, 0.3f, 0.3f}, {0, 0, 0}, kCopyColour),
       .colour = kCopyColour,
       .controllers = {{.control = kActive | kReference | kOrientationSource, .node = tumbler_part},
                       {.control = kLimit | kRotationXAtLeast, .limit = -20.0f},
                       {.control = kLimit | kRotationXAtMost, .limit = 20.0f},
                       {.control = kLimit | kTranslationYAtLeast, .limit = 1.5f},
                       {.control = kIgnoredProperty,
                        .inputs = {{kEveryComponent, static_cast<int>(satellite)}}}}});
  extras.animations.push_back(Looping(copy, {Linear(kTranslationY, 2.2f, 1.0f)}));
  // The copy's controllers' values in their order; the last switches the
  // expression on.
  for (int k = 0; k < 4; ++k) extras.controller_animations.push_back(Looping(copy, {}));
  extras.controller_animations.push_back(Looping(copy, {Linear(kPathPosition, 1, 1)}));
  // The lights' position points move too: the point light's follows the
  // first path (its point's path channel), the spot light's sweeps along x
  // and sinks (its coordinate channels); the other two stand.
  if (extras.lights.size() != 4) throw std::logic_error("the stage has four lights");
  extras.light_positions = {
      {},
      {},
      Looping(0, {Linear(kPointPath, 0, 1)}, static_cast<int>(first_path)),
      Looping(0, {Linear(kPointX, -3, 3), Linear(kPointY, 8, 6), Linear(kPointZ, 0, 0)})};
  // The echo borrows the tumbler as its child: the draw walk draws the
  // tumbler and its satellite a second time, as if the tumbler's node sat
  // at the echo, left of the far wall's middle.
  parts.push_back({.parent = 0, .translation = {-5.0f, 1.0f, -6.5f}, .borrows = tumbler_part});
  // The twister turns about x, and rocks about z on a Hermite segment that
  // starts and ends still.
  const size_t twister = parts.size();
  parts.push_back({.parent = 0,
                   .rotation = {0, 1, 0},
                   .translation = {4.5f, 1.2f, -4.5f},
                   .mesh = Box({0.4f, 0.15f, 0.25f}, {0, 0, 0}, kTwisterColour),
                   .colour = kTwisterColour});
  extras.animations.push_back(
      Looping(twister, {Linear(kRotationX, -2, 2), Hermite(kRotationZ, 0, 0, 1.5f, 0)}));
  // Three specks of frames below the floor, each placed by a node its value node
  // holds: a tree outside the stage's (the stage's own nodes lose their
  // transform kinds to the crate's node query), made when the value node
  // is, whose root is rebuilt when the frame first is. Each root turns by a
  // quaternion (half a turn about y: its w is 0) and has a transform kind:
  // the offset kind, the hinge kind aiming at a child of the offset kind,
  // and the reach kind over a hinge and its hand, whose goal the hand's
  // translation holds.
  const auto word = [](float f) { return std::bit_cast<uint32_t>(f); };
  const PartController bone{.control = kActive | kParameters, .parameters = {word(1.0f), 0}};
  const PartController goal{.control = kActive | kReference | kPositionSource,
                            .node = tumbler_part};
  const std::vector<std::vector<ModelPart>> trees = {
      {{.parent = -1, .rotation = {0, 1, 0}, .flags = kQuaternion | kOffset}},
      {{.parent = -1, .rotation = {0, 1, 0}, .flags = kQuaternion | kHinge},
       {.parent = 0, .flags = kOffset, .controllers = {goal}}},
      {{.parent = -1, .rotation = {0, 1, 0}, .flags = kQuaternion | kReach, .controllers = {bone}},
       {.parent = 0, .flags = kHinge, .controllers = {bone}},
       {.parent = 1, .translation = {1, 1, 0}, .flags = kOffset, .controllers = {goal}}},
  };
  for (size_t k = 0; k < trees.size(); ++k) {
    const size_t frame = parts.size();
    parts.push_back({.parent = 0,
                     .translation = {0, -1.0f, 0},
                     .mesh = Box({0.01f, 0.01f, 0.01f}, {0, 0, 0}, kFrameColour),
                     .colour = kFrameColour});
    PartAnimation a = Looping(frame, {Linear(kScaleX, 1, 1)});
    a.held_tree = trees[k];
    extras.animations.push_back(std::move(a));
  }
  if (parts.size() != kFirstMovingPart + kMovingParts)
    throw std::logic_error("the moving parts are counted wrong");
}

void MovingPartsSetUp(ScriptImage& img, const Operand& stage, const Operand& scratch) {
  if (!Chosen().moving_parts) return;
  // Flags 0x2 and 0x4 of a model node, as the beacon's (stage_animation.cpp).
  constexpr uint32_t kKeepsItsOwn = 0x6;
  img.Op(kWordFamily, kAssign, scratch, At(stage, model::kInstanceNodes));
  img.Op(kWordFamily, kAdd, scratch, Imm(model::kModelNodeSize * kFirstMovingPart));
  for (size_t i = 0; i < kMovingParts; ++i) {
    img.Op(kInt32Family, kOr, At(scratch, model::kModelNodeFlags), Imm(kKeepsItsOwn));
    img.Op(kWordFamily, kAdd, scratch, Imm(model::kModelNodeSize));
  }
}

void MovingPartsCamera(ScriptImage& img, const Operand& record) {
  if (!Chosen().moving_parts) return;
  img.Op(kInt32Family, kOr, At(record, camera::kFlags), Imm(camera::kFovFollowsDistance));
}

void WriteMovingPartsTables() {
  namespace curve = game::scene::curve;
  namespace controllers = game::scene::controllers;
  constexpr uint32_t kLimitCases = 0x1DDD0, kComponentCases = 0x1E490;
  constexpr uint32_t kShapes[] = {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F};
  constexpr uint32_t kEnds[] = {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    Put32(curve::kShapeCases + 4 * kind, kShapes[kind]);
    Put32(curve::kEndCases + 4 * kind, kEnds[kind]);
  }
  // Limit ids 1 to 10 take the ten cases in order (lower and upper limit of
  // rotation x, y, z and translation x, y); 11 and 12 the translation y's
  // again.
  for (uint32_t id = 1; id <= controllers::kLimitIds; ++id) {
    const uint32_t c = id <= 10 ? id - 1 : id - 3;
    Put32(kLimitCases + 4 * (id - 1), controllers::kLimitBodies[c]);
  }
  // Mask bits 0x1, 0x2, 0x4 and 0x8 gather rotation x, y, z and
  // translation x; 0x10 (and every other entry of the byte table) nothing.
  for (uint32_t i = 0; i < std::size(controllers::kComponentBodies); ++i)
    Put32(kComponentCases + 4 * i, controllers::kComponentBodies[i]);
  Bytes components(16, 4);
  components[0x1 - 1] = 0;
  components[0x2 - 1] = 1;
  components[0x4 - 1] = 2;
  components[0x8 - 1] = 3;
  PutBytes(controllers::kComponentBytes, components);
  // The rotation about an axis by its letter (the screen sprite turns about
  // 'z') reads the tables every title has (rotation_tables.cpp).
  // The float evaluator's opcodes 0 to 57 take its steps in their order
  // (1 to 3 start an operand of one, two and four bytes), 58 to 60 do
  // nothing; a two-byte operand pushes that input, a four-byte one itself,
  // the one-byte operand of opcode 255 pushes that input too.
  namespace evaluator = game::scene::evaluator;
  for (uint32_t op = 0; op <= evaluator::kLastOpcode; ++op) {
    const uint32_t step = op < std::size(evaluator::kStepBodies) ? op : 0;
    Put32(evaluator::kStepTable + 4 * op, evaluator::kStepBodies[step]);
  }
  for (uint32_t i = 0; i < std::size(evaluator::kActionBodies); ++i)
    Put32(evaluator::kOperandTable + 4 * i, evaluator::kActionBodies[i]);
  Bytes actions(254, evaluator::kNoOperand);
  actions[2 - 2] = evaluator::kVariable;
  actions[3 - 2] = evaluator::kPushOperand;
  actions[evaluator::kOperandOpcode - 2] = evaluator::kVariable;
  PutBytes(evaluator::kOperandBytes, actions);
  // An animated point's channels 4 to 7: the path, x, y and z.
  constexpr uint32_t kPointChannelCases = 0x271A8;
  for (uint32_t i = 0; i < std::size(game::scene::points::kChannelBodies); ++i)
    Put32(kPointChannelCases + 4 * i, game::scene::points::kChannelBodies[i]);
  // The orientation copy writes the world matrix's columns 0 to 2 with the
  // setter's ids 50 to 52 (stage_tables.cpp).
  constexpr uint32_t kOrientationIds = 0x14C1F8;
  for (uint32_t c = 0; c < 3; ++c) Put32(kOrientationIds + 4 * c, 50 + c);
}

}  // namespace title
