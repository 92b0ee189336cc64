// The second stage's banner and morphing meshes. The banner hangs on the
// far wall: a panel whose model lays two materials over its colour, a
// checked texture turned and scrolled by its texture matrix (the matrix's
// rotation and u offset animate) and a glow that the material's own
// combiner stage adds, its colour animated. In front of the wall stand two
// morphing meshes: an orange block whose value node moves its key-frame
// position, so it is drawn flat, then tall, then wide, blending between
// key frames; and a blue block whose value node writes two morph-target
// weights into its channel table. Their models carry materials whose
// texture coordinates come from the camera, the normals and the light; the
// key-frame block's first material is a multi-stage one, which takes the
// stage after the camera-based material and lays its extra stages over it.
#include "tests/title/stage_materials.h"

#include <bit>

#include "tests/title/choices.h"
#include "tests/title/lit_surfaces.h"

namespace title {

namespace {

using fixtures::MeshVertex;
using fixtures::ModelPart;
using fixtures::PartMaterial;

// Material flags: the coordinate kinds, the first pass of the model's graph
// build, the colour modes (modulate the layers below by the texture, add
// the texture's stage to them), the combiner halves, and the run of
// camera-based materials whose stages the stage counter steps.
constexpr uint32_t kPlain = 0, kNormalBased = 1, kLightBased = 2, kCameraBased = 3;
constexpr uint32_t kFirstPass = 0x10, kCounterRun = 0x100, kMultiStage = 0x1000000;
constexpr uint32_t kModulate = 0x40000, kAdd = 0x70000;
constexpr uint32_t kMirror = 2;

// The checks with their marks (a red top row, a blue left column and an F
// in the top-left cell): the turning, the scrolling and which way round the
// texture lies show against them.
fixtures::MaterialTexture Checks() {
  return MarkedChecks();
}

// The glow layer's texture: the marked ramp at a quarter of its strength,
// so that the layers it is added to still show through.
fixtures::MaterialTexture Glow() {
  fixtures::MaterialTexture t = MarkedRamp();
  for (uint32_t& texel : t.argb) texel = (texel & 0xFF000000u) | ((texel >> 2) & 0x3F3F3Fu);
  return t;
}

// A panel facing +z from (x0, y0) to (x1, y1), texture coordinates 0..1
// across it (v downwards).
std::vector<MeshVertex> Panel(float x0, float y0, float x1, float y1, uint32_t colour) {
  const MeshVertex q[4] = {{x0, y0, 0, colour, 0, 1},
                           {x1, y0, 0, colour, 1, 1},
                           {x1, y1, 0, colour, 1, 0},
                           {x0, y1, 0, colour, 0, 0}};
  std::vector<MeshVertex> out;
  for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(q[k]);
  return out;
}

// The banner's combiner block: its colour half adds colour 0 to colour 1
// (through a pass stage), A + (B - A) C + D with B and C zero; its alpha
// half takes colour 0's alpha byte. Selectors: 0x80 colour 0, 0x85 colour 1
// through a pass stage, 8 zero; alpha 0x40 colour 0's alpha byte, 4 zero.
std::vector<uint8_t> GlowBlock() {
  std::vector<uint8_t> b(32, 0);
  b[6] = b[7] = 1;  // clamped
  const uint8_t colour[4] = {0x80, 8, 8, 0x85}, alpha[4] = {4, 4, 4, 0x40};
  for (int i = 0; i < 4; ++i) {
    b[8 + i] = colour[i];
    b[12 + i] = alpha[i];
  }
  const uint8_t colours[12] = {0x30, 0x10, 0x08, 0xFF, 0x10, 0x18, 0x40, 0xFF, 0, 0, 0, 0xFF};
  for (int i = 0; i < 12; ++i) b[16 + i] = colours[i];
  b[31] = 0xC0;  // both halves
  return b;
}

constexpr uint16_t kChecksId = 1, kGlowId = 2;

std::vector<PartMaterial> BannerMaterials() {
  return {{.id = kChecksId,
           .flags = kPlain | kFirstPass | kModulate,
           .u_divisor = 1,
           .v_divisor = 1,
           .v_address = kMirror,
           .u_repeat = 2,
           .v_repeat = 2,
           .texture = Checks()},
          {.id = kGlowId,
           .flags = kPlain | kFirstPass | kAdd,
           .texture = Glow(),
           .combiner = GlowBlock()}};
}

// A block's corners moved by per-axis scales about its base: a key frame.
std::vector<std::array<float, 3>> Scaled(const std::vector<MeshVertex>& mesh,
                                         std::array<float, 3> s) {
  std::vector<std::array<float, 3>> out;
  for (const MeshVertex& v : mesh) out.push_back({v.x * s[0], v.y * s[1], v.z * s[2]});
  return out;
}

// A linear key stream from `from` to `to` over `frames` (key command 1 at
// both ends).
std::vector<uint8_t> Linear(float from, float to, uint8_t frames) {
  std::vector<uint8_t> stream = {0x11};
  for (float v : {from, to}) {
    const uint32_t w = std::bit_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
  }
  stream.push_back(frames);
  return stream;
}

constexpr float kTurn = 6.2831853f;

}  // namespace

void AddStageMaterials(std::vector<ModelPart>& parts, fixtures::ModelExtras& extras) {
  // The banner on the far wall, between the fighters.
  const size_t banner = parts.size();
  parts.push_back({.parent = 0,
                   .translation = {0, 1.2f, -7.85f},
                   .mesh = Panel(-1.5f, 0, 1.5f, 2.0f, 0xFFFFFFFF),
                   .format = kTextureMatrixFormat,
                   .materials = BannerMaterials()});
  // The key-frame block: flat, tall, then wide.
  const std::vector<MeshVertex> block = fixtures::Box({0.4f, 0.4f, 0.4f}, {0, 0.4f, 0}, 0xFFE08020);
  const size_t keyed = parts.size();
  parts.push_back({.parent = 0,
                   .translation = {-1.0f, 0, -5.0f},
                   .mesh = block,
                   .colour = 0xFFE08020,
                   .format = kKeyFrameFormat,
                   .materials = {{.id = 6,
                                  .flags = kPlain | kMultiStage | kFirstPass | kModulate,
                                  .texture = Glow()},
                                 {.id = 3,
                                  .flags = kCameraBased | kCounterRun | kFirstPass | kModulate,
                                  .texture = Checks()}},
                   .morph = {.flags = fixtures::kMorphBlends,
                             .keyframes = {Scaled(block, {1.0f, 0.25f, 1.0f}),
                                           Scaled(block, {0.8f, 1.8f, 0.8f}),
                                           Scaled(block, {1.6f, 0.6f, 1.0f})}}});
  // The morph-target block: two weights in its channel table.
  const std::vector<MeshVertex> target =
      fixtures::Box({0.35f, 0.35f, 0.35f}, {0, 0.35f, 0}, 0xFF3070E0);
  const size_t targets = parts.size();
  parts.push_back(
      {.parent = 0,
       .translation = {1.0f, 0, -5.0f},
       .mesh = target,
       .colour = 0xFF3070E0,
       .format = kMorphTargetFormat,
       .materials = {{.id = 4, .flags = kLightBased | kFirstPass | kModulate, .texture = Checks()},
                     {.id = 5, .flags = kNormalBased | kFirstPass, .texture = Glow()}},
       .morph = {.flags = fixtures::kMorphChannelTable, .channels = 2}});

  // The checks turn once every four seconds and scroll across once a
  // second; the glow's first colour byte pulses up over a second.
  extras.material_animations.push_back(
      {.material = kChecksId,
       .values = {.part = banner,
                  .end = 240,
                  .loop = true,
                  .tracks = {{.channel = kMaterialRotationZ, .stream = Linear(0, kTurn, 240)},
                             {.channel = kMaterialUOffset, .stream = Linear(0, 1.0f, 60)}}}});
  extras.material_animations.push_back(
      {.material = kGlowId,
       .values = {.part = banner,
                  .end = 60,
                  .loop = true,
                  .tracks = {{.channel = kMaterialBlockRed, .stream = Linear(0, 0.6f, 60)}}}});
  // The key-frame position runs 0..2 over a second and a half; the two
  // morph-target weights cross over a second.
  extras.mesh_animations.push_back({.part = keyed,
                                    .end = 90,
                                    .loop = true,
                                    .tracks = {{.channel = 1, .stream = Linear(0, 2.0f, 90)}}});
  extras.mesh_animations.push_back({.part = targets,
                                    .end = 60,
                                    .loop = true,
                                    .tracks = {{.channel = 2, .stream = Linear(0, 1.0f, 60)},
                                               {.channel = 3, .stream = Linear(1.0f, 0, 60)}}});
}

}  // namespace title
