#include "tests/title/stage_moving_parts.h"

#include <bit>
#include <stdexcept>

#include "game/model/model_instance.h"
#include "game/scene/curves.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using fixtures::Box;
using fixtures::ModelPart;
using fixtures::ModelTrack;
using fixtures::PartAnimation;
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

// The parts this file adds: the tumbler, its satellite, the anchor, and a
// path and a rider for each kind.
constexpr size_t kMovingParts = 3 + 2 * 4;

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
  for (size_t k = 0; k < paths.size(); ++k) {
    const size_t path = parts.size();
    parts.push_back({.parent = static_cast<int>(anchor), .curve = paths[k]});
    const size_t rider = parts.size();
    parts.push_back({.parent = static_cast<int>(anchor),
                     .mesh = Box({0.2f, 0.2f, 0.2f}, {0, 0, 0}, kRiderColours[k]),
                     .colour = kRiderColours[k]});
    extras.animations.push_back(
        Looping(rider, {Linear(kPathPosition, 0, 1)}, static_cast<int>(path)));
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

void WriteKeyCurveTables() {
  namespace curve = game::scene::curve;
  constexpr uint32_t kShapes[] = {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F};
  constexpr uint32_t kEnds[] = {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    Put32(curve::kShapeCases + 4 * kind, kShapes[kind]);
    Put32(curve::kEndCases + 4 * kind, kEnds[kind]);
  }
}

}  // namespace title
