// The second stage: a tiled floor at the same height as the first stage's
// slab (the fighters stand on the floor shapes their program gives), two
// pillars and a crate behind the fighters, a wall on the far side and a
// beacon on the left pillar that turns; its resource carries a light set, a
// render setting (fog) and a value set that animates the beacon. The
// round's program takes the stage's model by one name, so the second
// stage's scene file serves its model under that name.
#include <algorithm>
#include <bit>
#include <vector>

#include "tests/title/choices.h"
#include "tests/title/effect_extras.h"
#include "tests/title/fighters.h"
#include "tests/title/lit_surfaces.h"
#include "tests/title/model_checks.h"
#include "tests/title/scene_nodes.h"
#include "tests/title/stage_materials.h"
#include "tests/title/stage_moving_parts.h"
#include "tests/title/stage_shading.h"
#include "tests/title/stage_tracks.h"

namespace title {

namespace {

using fixtures::Box;
using fixtures::MeshVertex;
using fixtures::ModelPart;

constexpr uint32_t kTileLight = 0xFF8A7A58, kTileDark = 0xFF4A4232;
constexpr uint32_t kPillarColour = 0xFF9090A0, kWallColour = 0xFF304050, kCrateColour = 0xFFA06028,
                   kBeaconColour = 0xFFE0E040;
// The parts: the root, the floor, the two pillars, the crate, the wall and
// the beacon.
constexpr int kLeftPillar = 2;
constexpr size_t kBeacon = 6;

// Eight by eight tiles of two units, alternating, their tops at height 0.
std::vector<MeshVertex> TiledFloor() {
  std::vector<MeshVertex> out;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 8; ++k) {
      const float x = -7.0f + 2.0f * static_cast<float>(i);
      const float z = -7.0f + 2.0f * static_cast<float>(k);
      const uint32_t colour = (i + k) % 2 == 0 ? kTileLight : kTileDark;
      const std::vector<MeshVertex> tile = Box({1.0f, 0.05f, 1.0f}, {x, -0.05f, z}, colour);
      out.insert(out.end(), tile.begin(), tile.end());
    }
  }
  return out;
}

std::vector<ModelPart> SecondStage() {
  std::vector<ModelPart> parts = {{.parent = -1}};
  auto add = [&](std::vector<MeshVertex> mesh, std::array<float, 3> at, uint32_t colour) {
    parts.push_back({.parent = 0, .translation = at, .mesh = std::move(mesh), .colour = colour});
  };
  add(TiledFloor(), {0, 0, 0}, kTileLight);
  // The pillars and the crate stand on the floor behind the fighters.
  for (float x : {-3.5f, 3.5f})
    add(Box({0.3f, 1.5f, 0.3f}, {0, 1.5f, 0}, kPillarColour), {x, 0, -3.0f}, kPillarColour);
  add(Box({0.4f, 0.4f, 0.4f}, {0, 0.4f, 0}, kCrateColour), {1.5f, 0, -2.5f}, kCrateColour);
  // The wall closes the floor's far side.
  add(Box({8.0f, 2.0f, 0.1f}, {0, 2.0f, 0}, kWallColour), {0, 0, -8.0f}, kWallColour);
  // The beacon on the left pillar's top, which its value track turns.
  parts.push_back({.parent = kLeftPillar,
                   .translation = {0, 3.0f, 0},
                   .mesh = Box({0.5f, 0.15f, 0.15f}, {0, 0.15f, 0}, kBeaconColour),
                   .colour = kBeaconColour});
  return parts;
}

// The stage's own boxes drawn lit (the first parts, up to the beacon): the
// floor's tiles, the pillars, the crate, the wall and the beacon. The
// pillars lay the marked checks over their height three times, wrapping
// up the pillar and clamped across it.
void LightStage(std::vector<ModelPart>& parts) {
  std::vector<ModelPart> own(parts.begin(), parts.begin() + kBeacon + 1);
  Light(own);
  constexpr uint32_t kPlainModulated = 0x10 | 0x40000, kClamp = 3;
  for (int pillar : {kLeftPillar, kLeftPillar + 1})
    own[pillar].materials = {{.id = 7,
                              .flags = kPlainModulated,
                              .u_address = kClamp,
                              .u_repeat = 2,
                              .v_repeat = 3,
                              .texture = MarkedChecks()}};
  std::copy(own.begin(), own.end(), parts.begin());
}

uint32_t Word(float f) {
  return std::bit_cast<uint32_t>(f);
}

// The stage's light set, one light of each type: a dim ambient light, a
// warm light from above and ahead, a point light over the crate (reaching
// 20 units, half its strength at its fraction) and a spot light over the
// middle of the floor (a 30-degree cone). The coloured ones are specular
// lights as well as diffuse ones, which puts their colours in the registers
// the lit shader reads.
constexpr uint16_t kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3, kDiffuse = 0x4,
                   kSpecular = 0x8;
std::vector<fixtures::ModelLight> Lights() {
  return {
      {.flags = kAmbient | kDiffuse, .colour = GameColour(0xFF303038)},
      {.flags = kDirectional | kDiffuse | kSpecular,
       .colour = GameColour(0xFFA09078),
       .position = {2.0f, 6.0f, 4.0f}},
      {.flags = kPoint | kDiffuse | kSpecular,
       .colour = GameColour(0xFFC06030),
       .position = {1.5f, 2.0f, -2.5f},
       .parameters = {Word(0.5f), Word(20.0f), 1}},
      {.flags = kSpot | kDiffuse | kSpecular,
       .colour = GameColour(0xFF4060A0),
       .position = {0, 8.0f, 0},
       .parameters = {Word(30.0f), 2, Word(0.5f), Word(50.0f), 1}},
  };
}

// The beacon turns once about y every two seconds, looping: one linear
// segment (key command 1 for both ends) from 0 to a full turn over 120
// frames.
fixtures::PartAnimation Beacon() {
  constexpr uint8_t kFrames = 120;
  std::vector<uint8_t> stream = {0x11};
  for (float v : {0.0f, 6.2831853f}) {
    const uint32_t w = std::bit_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
  }
  stream.push_back(kFrames);
  return {.part = kBeacon,
          .end = kFrames,
          .loop = true,
          .tracks = {{.channel = kNodeRotationY, .stream = std::move(stream)}}};
}

// The stage's render setting: a grey distance fog from 6 to 30 units, with
// a screen placement at the viewport's upper middle and an identity block.
fixtures::ModelExtras Extras() {
  fixtures::ModelExtras extras{.lights = Lights(), .fog = true, .animations = {Beacon()}};
  if (Chosen().effect_extras) AddExtraBeaconTracks(extras.animations[0].tracks);
  if (Chosen().stage_tracks) AddStageTrackKeys(extras.animations[0].tracks);
  extras.fog_setting = {.mode = 2,
                        .first = 6.0f,
                        .second = 30.0f,
                        .colour = GameColour(0xFF808890),
                        .placement_flags = 0x7,
                        .x = 40,
                        .y = 120,
                        .block = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return extras;
}

// The crate's debris: eight small blocks of the crate's colour, the
// corners of a cube the crate's size about the model's origin, which the
// debris task places at the crate's middle.
std::vector<ModelPart> Debris() {
  std::vector<ModelPart> parts = {{.parent = -1}};
  for (float x : {-0.2f, 0.2f})
    for (float y : {0.2f, 0.6f})
      for (float z : {-0.2f, 0.2f})
        parts.push_back({.parent = 0,
                         .translation = {x, y, z},
                         .mesh = Box({0.15f, 0.15f, 0.15f}, {0, 0, 0}, kCrateColour),
                         .colour = kCrateColour});
  return parts;
}

}  // namespace

void AddSecondStage(Banks& banks, const std::string& file) {
  std::vector<ModelPart> stage = SecondStage();
  fixtures::ModelExtras extras = Extras();
  AddMovingParts(stage, extras);
  AddStageMaterials(stage, extras);
  AddStageShading(stage);
  LightStage(stage);
  AddModel(banks, file, kSecondStageResource, std::move(stage), extras);
  AddModel(banks, file, kDebrisResource, Debris(), {});
  AddModelChecks(banks, file);
  AddSceneNodes(banks, file);
}

}  // namespace title
