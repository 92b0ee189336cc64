// The round's content, written with the fixtures' writers under the names
// the round's loader builds (spelled from the image's own tables, so they
// follow whatever the title's tables make of them). Each fighter is a
// seven-part figure; its motions move its parts against the bind pose the
// templates give.
#include "tests/title/fighters.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <vector>

#include "game/effects/particle_draw.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/fixtures/bank_writer.h"
#include "tests/fixtures/effect_bank_writer.h"
#include "tests/fixtures/model_writer.h"
#include "tests/fixtures/motion_bank_writer.h"
#include "tests/fixtures/shape_writer.h"
#include "tests/title/choices.h"
#include "tests/title/debug_reports.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/lit_surfaces.h"
#include "tests/title/node_directions.h"
#include "tests/title/round_names.h"
#include "tests/title/state_tables.h"
#include "tests/title/textures.h"
#include "tests/title/wave_banks.h"

namespace title {

namespace {

using fixtures::ModelPart;
using fixtures::MotionCurveSpec;
using fixtures::MotionSpec;

// Entries of every character's sound bank.
constexpr uint32_t kHitSounds = 8;

// The fighters' colours: red and blue.
constexpr uint32_t kFighterColours[] = {0xFFC03030, 0xFF3050C0};

// The figure's parts, as ModelNodes in this order.
enum Part : int16_t { kHips, kTorso, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg, kPartCount };
// The marker nodes at the feet, and the figure's node count.
constexpr int16_t kLeftFoot = 17, kRightFoot = 20;
constexpr size_t kFigureNodes = 21;

// The actor code takes a figure to face its root's -x: its headings, and
// so its guards, its turns and which way a hit throws it, are measured that
// way. The figure is written as one stands facing the viewer (x across the
// shoulders, y up, z ahead) and turned a quarter turn onto the root's axes.
constexpr std::array<float, 3> Turned(std::array<float, 3> v) {
  return {-v[2], v[1], v[0]};
}

// Each part a box hanging from its joint, in the fighter's colour.
std::vector<ModelPart> Figure(float size, uint32_t colour) {
  auto box = [&](std::array<float, 3> half, std::array<float, 3> centre) {
    for (float& h : half) h *= size;
    for (float& c : centre) c *= size;
    return fixtures::Box({half[2], half[1], half[0]}, Turned(centre), colour);
  };
  std::vector<ModelPart> parts = {
      {.parent = -1,
       .translation = {0, 0.95f * size, 0},
       .mesh = box({0.18f, 0.1f, 0.1f}, {0, 0, 0}),
       .colour = colour},
      {.parent = kHips,
       .translation = {0, 0.1f * size, 0},
       .mesh = box({0.2f, 0.25f, 0.12f}, {0, 0.25f, 0}),
       .colour = colour},
      {.parent = kTorso,
       .translation = {0, 0.55f * size, 0},
       .mesh = box({0.1f, 0.12f, 0.1f}, {0, 0.1f, 0}),
       .colour = colour},
      {.parent = kTorso,
       .translation = {-0.26f * size, 0.45f * size, 0},
       .mesh = box({0.05f, 0.25f, 0.05f}, {0, -0.25f, 0}),
       .colour = colour},
      {.parent = kTorso,
       .translation = {0.26f * size, 0.45f * size, 0},
       .mesh = box({0.05f, 0.25f, 0.05f}, {0, -0.25f, 0}),
       .colour = colour},
      {.parent = kHips,
       .translation = {-0.1f * size, -0.08f * size, 0},
       .mesh = box({0.07f, 0.4f, 0.07f}, {0, -0.4f, 0}),
       .colour = colour},
      {.parent = kHips,
       .translation = {0.1f * size, -0.08f * size, 0},
       .mesh = box({0.07f, 0.4f, 0.07f}, {0, -0.4f, 0}),
       .colour = colour},
  };
  for (ModelPart& part : parts) part.translation = Turned(part.translation);
  // The actor code measures the figure's levels at nodes 3, 17 and 20 (a
  // full figure's hips and feet): marker nodes without a mesh fill the
  // figure up to the feet. A node is placed in the world only when it is
  // drawn (or when the slot data rebuilds the figure), so the feet have a
  // mesh: a foot left unplaced would read as standing in live play and as
  // lifted once a replay had rebuilt it. Each foot's joint lies below the
  // floor, its box standing on the floor at the leg's end, so that a
  // standing or walking fighter has its feet on the ground.
  while (parts.size() < kFigureNodes) parts.push_back({.parent = kHips});
  for (int16_t foot : {kLeftFoot, kRightFoot}) {
    parts[foot].parent = foot == kLeftFoot ? kLeftLeg : kRightLeg;
    parts[foot].translation = Turned({0, -1.0f * size, 0});
    parts[foot].mesh = box({0.07f, 0.04f, 0.1f}, {0, 0.17f, 0.03f});
    parts[foot].colour = colour;
  }
  ReportedPass(parts);
  // Lit by the stage's lights: each box's faces take their own shades. The
  // vertices keep their size (the normals ride in the vertex colours): a
  // larger figure moves what the heap holds after it, and the fights'
  // routes move with it.
  LightOneColour(parts);
  return parts;
}

// The stage: a root and the floor, sixteen units square with its top at
// height 0, cut into one-unit cells so that the lights' fall-off shows
// across it. The floor's material lays the marked checks over it eight
// times each way, wrapping.
std::vector<ModelPart> Stage() {
  constexpr uint32_t kFloor = 0xFFB0B8C0;
  constexpr uint32_t kPlainModulated = 0x10 | 0x40000;  // the first pass, modulating
  std::vector<ModelPart> parts = {{.parent = -1},
                                  {.parent = 0,
                                   .mesh = Floor(8.0f, 16, 0, kFloor),
                                   .colour = kFloor,
                                   .materials = {{.id = 1,
                                                  .flags = kPlainModulated,
                                                  .u_repeat = 8,
                                                  .v_repeat = 8,
                                                  .texture = MarkedChecks()}}}};
  Light(parts);
  return parts;
}

// The stage's lights: a dim ambient light, a white light from above, to
// the left and ahead, and a warm light low over the floor in front of the
// right-hand fighter, whose light falls off across the floor around it.
// They are specular lights too, which puts their colours in the registers
// the lit shader reads.
fixtures::ModelExtras StageLights() {
  constexpr uint16_t kAmbient = 0, kDirectional = 1, kPoint = 2, kDiffuse = 0x4, kSpecular = 0x8;
  return {.lights = {
              {.flags = kAmbient | kDiffuse, .colour = GameColour(0xFF404048)},
              {.flags = kDirectional | kDiffuse | kSpecular,
               .colour = GameColour(0xFFB8B8B0),
               .position = {-3.0f, 6.0f, 5.0f}},
              {.flags = kPoint | kDiffuse | kSpecular,
               .colour = GameColour(0xFFFFA050),
               .position = {2.5f, 0.6f, 2.0f},
               .parameters = {std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(20.0f), 1}},
          }};
}

// Curves: positions (offsets from the bind pose) and directions with roll.
constexpr uint32_t kPositionCurve = 0x2000001, kDirectionCurve = 0x2000004;

// Motion times are in seconds: the players step 1/60 a frame.
constexpr float F(int frames) {
  return static_cast<float>(frames) / 60.0f;
}

// A curve whose keys lie at the given frames.
MotionCurveSpec Curve(uint32_t flags, Part part, std::vector<int> frames,
                      std::vector<std::array<float, 4>> values) {
  std::vector<float> times;
  for (int f : frames) times.push_back(F(f));
  return {.flags = flags, .channel = part, .times = std::move(times), .values = std::move(values)};
}

// A direction is where the part's x axis points (the pose turns the x axis
// onto it the shortest way), with no roll about it. A swing turns a part
// about the figure's side-to-side axis (the root's z) by `degrees`: a
// hanging limb swings ahead, the way the figure faces, for a positive angle
// and behind it for a negative one; the hips lean back.
std::array<float, 4> Swing(float degrees) {
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  return {std::cos(r), -std::sin(r), 0, 0};
}
const std::array<float, 4> kRest = Swing(0);
// An offset written as the figure stands (x across, z ahead).
constexpr std::array<float, 4> Offset(float x, float y, float z) {
  const std::array<float, 3> t = Turned({x, y, z});
  return {t[0], t[1], t[2], 0};
}

std::vector<std::optional<MotionSpec>> Motions() {
  std::vector<std::optional<MotionSpec>> m(kMotionCount);
  m[kMotionStand] =
      MotionSpec{.blend_end = F(4),
                 .length = F(60),
                 .curves = {Curve(kPositionCurve, kHips, {0, 30, 60},
                                  {Offset(0, 0, 0), Offset(0, -0.03f, 0), Offset(0, 0, 0)}),
                            Curve(kDirectionCurve, kLeftArm, {0}, {kRest}),
                            Curve(kDirectionCurve, kRightArm, {0}, {kRest})}};
  m[kMotionWalk] = MotionSpec{
      .blend_end = F(4),
      .length = F(30),
      .curves = {
          Curve(kPositionCurve, kHips, {0, 15, 30},
                {Offset(0, 0, 0), Offset(0, 0.04f, 0), Offset(0, 0, 0)}),
          Curve(kDirectionCurve, kLeftLeg, {0, 15, 30}, {Swing(-25), Swing(25), Swing(-25)}),
          Curve(kDirectionCurve, kRightLeg, {0, 15, 30}, {Swing(25), Swing(-25), Swing(25)}),
          Curve(kDirectionCurve, kLeftArm, {0, 15, 30}, {Swing(15), Swing(-15), Swing(15)}),
          Curve(kDirectionCurve, kRightArm, {0, 15, 30}, {Swing(-15), Swing(15), Swing(-15)})}};
  m[kMotionAttack] = MotionSpec{
      .blend_end = F(2),
      .length = F(20),
      .curves = {
          Curve(kDirectionCurve, kRightArm, {0, 6, 12, 20}, {kRest, Swing(90), Swing(90), kRest}),
          Curve(kPositionCurve, kTorso, {0, 6, 20},
                {Offset(0, 0, 0), Offset(0, 0, 0.1f), Offset(0, 0, 0)})}};
  m[kMotionGuard] =
      MotionSpec{.blend_end = F(2),
                 .length = F(10),
                 .curves = {Curve(kDirectionCurve, kLeftArm, {0, 10}, {kRest, Swing(130)}),
                            Curve(kDirectionCurve, kRightArm, {0, 10}, {kRest, Swing(130)})}};
  m[kMotionHit] =
      MotionSpec{.blend_end = F(1),
                 .length = F(20),
                 .curves = {Curve(kPositionCurve, kTorso, {0, 5, 20},
                                  {Offset(0, 0, 0), Offset(0, 0, -0.15f), Offset(0, 0, 0)}),
                            Curve(kDirectionCurve, kHead, {0, 5, 20}, {kRest, Swing(20), kRest})}};
  m[kMotionDown] = MotionSpec{
      .blend_end = F(2),
      .length = F(40),
      .curves = {Curve(kPositionCurve, kHips, {0, 20, 40},
                       {Offset(0, 0, 0), Offset(0, -0.6f, -0.3f), Offset(0, -0.8f, -0.4f)}),
                 Curve(kDirectionCurve, kHips, {0, 20, 40}, {kRest, Swing(60), Swing(85)}),
                 Curve(kDirectionCurve, kLeftArm, {0, 40}, {kRest, Swing(-150)}),
                 Curve(kDirectionCurve, kRightArm, {0, 40}, {kRest, Swing(-150)})}};
  return m;
}

// Particle flags: gravity and drag act, the particle is drawn with its
// texture set's picture and added to what is behind it (blend mode 1).
using game::effects::particle::kDragOn;
using game::effects::particle::kGravityOn;
constexpr uint32_t kTextured = game::effects::draw_flags::kTextured;
constexpr uint32_t kAdditive = 1u << game::effects::draw_flags::kBlendShift;

// The hit spark: a short burst of particles thrown from the contact point,
// which slow down at once and sink. A landed hit starts it aimed along the
// contact direction (a unit vector: the particles leave at one unit a
// frame, so the drag keeps them near the fist) and at a rate of one
// particle a frame for the usual hit. The trail: a steady stream of slow
// particles for as long as its emitter runs. The node trail's sparks: a
// spark a frame for two frames, each gone four frames later. Their programs
// only wait: each particle lives its life out.
std::vector<fixtures::EmitterTemplateSpec> HitEffects() {
  const std::vector<uint8_t> wait = {0x3F, 0xFF};
  std::vector<fixtures::EmitterTemplateSpec> t(3);
  t[kHitSparkTemplate] = {.emitter_life = 4,
                          .particle_life = 10,
                          .flags = kGravityOn | kDragOn | kTextured | kAdditive,
                          .gravity = 0.004f,
                          .drag = 0.12f,
                          .velocity = {0, 0.08f, 0},
                          .spawn_radius = 0.05f,
                          .spawn_angle = 1.2f,
                          .rate = 6.0f,
                          .size = 0.18f,
                          .program = wait};
  t[kTrailTemplate] = {.particle_life = 16,
                       .flags = kDragOn,
                       .drag = 0.9f,
                       .spawn_radius = 0.02f,
                       .rate = 1.0f,
                       .size = 0.05f,
                       .program = wait};
  t[kNodeTrailTemplate] = {.emitter_life = 2,
                           .particle_life = 4,
                           .flags = ReportedBlend(kDragOn | kTextured | kAdditive),
                           .drag = 0.5f,
                           .spawn_radius = 0.02f,
                           .rate = 1.0f,
                           .size = 0.08f,
                           .program = wait};
  AddMoveEffectTemplates(t);
  return t;
}

// Shape lists are read in the image's units: points and lengths times the
// float at 0x1419DC, sizes times the one at 0x141AA0. The lists are written
// in the model's units divided by them (1 where the image leaves one 0).
float ImageUnit(uint32_t address) {
  const float unit = guest::ReadF32(address);
  return unit != 0.0f ? unit : 1.0f;
}
float PointUnit() {
  return ImageUnit(0x1419DC);
}

fixtures::ShapeItem Sphere(Part node, float radius, std::array<float, 3> centre) {
  const float p = 1.0f / PointUnit();
  return {.word = fixtures::kShapeCentred,
          .node = node,
          .size = radius / ImageUnit(0x141AA0),
          .first = {centre[0] * p, centre[1] * p, centre[2] * p, 0}};
}

// The scene's draw walk draws a node in the passes its flags name and goes
// down into a subtree for the passes the flags sum up for its descendants
// (the pass bits ten places up). A node made from a template takes the
// template's flags as they stand, so the model carries both: every part
// with a mesh is drawn in the first pass, the solid one, and every part
// above one names that pass for its subtree.
constexpr uint32_t kSolidPass = 0x40000, kPassBits = 0x1C0000, kSubtreeBits = 0x70000000;

}  // namespace

void AddModel(Banks& banks, const std::string& file, const std::string& resource,
              std::vector<ModelPart> parts, const fixtures::ModelExtras& extras) {
  for (ModelPart& part : parts)
    if (!part.mesh.empty()) part.flags |= kSolidPass;
  // Parents come before their children: sum the subtrees from the end.
  for (size_t i = parts.size(); i-- > 0;) {
    const ModelPart& part = parts[i];
    if (part.parent >= 0)
      parts[part.parent].flags |= ((part.flags & kPassBits) << 10 | part.flags) & kSubtreeBits;
  }
  fixtures::ModelFiles model = fixtures::WriteModel(parts, extras);
  banks[file].push_back({resource + ".dat", std::move(model.package), {}});
  banks[file].push_back({resource + ".lnk", std::move(model.companion), {}});
}

namespace {

void Note(Banks& banks, const std::string& file) {
  if (banks[file].empty()) banks[file].push_back({"readme", fixtures::Pattern(32, 9), {}});
}

}  // namespace

std::string FighterResource(int32_t identity) {
  char name[16];
  std::snprintf(name, sizeof name, "fighter%02d", identity);
  return name;
}

Bytes FighterBodyShapes() {
  return fixtures::WriteShapeList(
      {Sphere(kTorso, 0.25f, {0, 0.25f, 0}), Sphere(kHead, 0.15f, {0, 0.1f, 0}),
       Sphere(kHips, 0.2f, {0, 0, 0}), Sphere(kLeftLeg, 0.12f, {0, -0.4f, 0}),
       Sphere(kRightLeg, 0.12f, {0, -0.4f, 0})});
}

Bytes FighterAttackShapes() {
  return fixtures::WriteShapeList({Sphere(kRightArm, 0.1f, {0, -0.5f, 0})});
}

Bytes StageFloorShapes() {
  const float u = 1.0f / PointUnit();
  return fixtures::WriteShapeList({{.word = fixtures::kShapeCornered,
                                    .node = 1,
                                    .first = {-8 * u, -0.1f * u, -8 * u, 0},
                                    .second = {8 * u, 0, 8 * u, 0}}});
}

void AddFighters(DiscFiles& files) {
  Banks banks;
  // The common files: the hit effects ride in the fighters' common file.
  Note(banks, RoundFileName(kCommonKind, 0, 0));
  const std::string fighters_common = RoundFileName(kFighterKind, 0, 0);
  const std::string effects = kHitEffects;
  banks[fighters_common].push_back(
      {effects + ".pt0", fixtures::WriteEffectTemplates(kHitEffectBank, HitEffects()), {}});
  banks[fighters_common].push_back({effects + ".txg", TextureGroup({SparkTexture()}), {}});
  // No template remaps a particle program's numbers: an empty table.
  banks[fighters_common].push_back({effects + ".pt2", Bytes(16, 0), {}});
  // The textures of the trails the punch spawns at the fighter's nodes.
  for (const char* name : {kTrailTexture, kBoltTexture})
    banks[fighters_common].push_back({name, TextureGroup({SparkTexture()}), {}});
  AddNodeDirections(banks, fighters_common);
  // The stage.
  AddModel(banks, RoundFileName(kSceneKind, kStageScene, 0), kStageResource, Stage(),
           StageLights());
  AddSecondStage(banks, RoundFileName(kSceneKind, kSecondStageScene, 0));
  // The fighters: the base file holds the figure and its motions; the extra
  // and the variant files hold nothing the round reads yet.
  for (size_t i = 0; i < std::size(kFighterIdentities); ++i) {
    const int32_t identity = kFighterIdentities[i];
    const std::string base = RoundFileName(kFighterKind, identity, kBaseNumber);
    const std::string resource = FighterResource(identity);
    AddModel(banks, base, resource,
             Figure(1.0f - 0.05f * static_cast<float>(i), kFighterColours[i]));
    banks[base].push_back(
        {resource + ".mot", fixtures::WriteMotionBank(kFirstMotion, Motions()), {}});
    Note(banks, RoundFileName(kFighterKind, identity, kExtraNumber));
    for (int32_t variant : kFighterVariants)
      Note(banks, RoundFileName(kFighterKind, identity, variant));
  }
  for (auto& [name, members] : banks) files[name] = fixtures::WriteBank(members);

  // The hit sound, in every character sound bank the sound layer may name
  // for a fighter: each entry the fighters play is the same short knock.
  std::vector<Wave> hits;
  for (uint32_t i = 0; i < kHitSounds; ++i) hits.push_back(Tone(180 + 20 * i, 90));
  for (int32_t value = 1; value < 18; ++value) {
    const std::string path = SoundBankPath(CharacterSoundName(value));
    if (files.find(path) == files.end()) files[path] = WaveBank(hits);
  }
}

}  // namespace title

namespace title {

// The image data the fighters' models, shapes, meshes and sounds read: the
// default pose, which operation number selects which body of the node and
// shape switches (the title gives them the order the game lists them in:
// attach, detach, Euler angles on, off; off, on, unbound, bound), the
// console's vertex counts per primitive type, the motion constants and
// each character's sound map.
void WriteFighterTables() {
  constexpr uint32_t kDefaultPose = 0x14DE20;
  const float pose[16] = {0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 16; ++i) PutFloat(kDefaultPose + 4 * i, pose[i]);
  const uint32_t nodes[4] = {0x6E790, 0x6E7BB, 0x6E7D7, 0x6E7DE};
  const uint32_t shapes[4] = {0x6F4C8, 0x6F4CD, 0x6F4D2, 0x6F4D7};
  for (uint32_t i = 0; i < 4; ++i) {
    Put32(0x6E808 + 4 * i, nodes[i]);
    Put32(0x6F4EC + 4 * i, shapes[i]);
  }
  // Vertices a draw takes per primitive type 1..10 (points, lines, line
  // loop, line strip, triangles, strip, fan, quads, quad strip, polygon):
  // primitive count x m + a.
  constexpr uint32_t kPerPrimitive = 0x13FBA0;
  const uint32_t rule[11][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}, {3, 0},
                                {1, 2}, {1, 2}, {4, 0}, {2, 2}, {1, 0}};
  for (uint32_t type = 0; type < 11; ++type) {
    Put32(kPerPrimitive + 8 * type, rule[type][0]);
    Put32(kPerPrimitive + 8 * type + 4, rule[type][1]);
  }
  // The models' colour constants read their components as byte, 16-bit,
  // 32-bit or float by format 0..3, the readers in that order.
  WriteRankedTable(0x2191C, 0x21630, {0, 1, 2, 3});
  // The motion players' constants: one frame of motion time (they step
  // 1/60 a frame), the shortest key interval they interpolate over, and the
  // neutral direction directions blend from.
  PutFloat(0x1416D4, 1.0f / 60.0f);
  // The actors' motion speed from their time step (256 a frame): 1/60 of
  // motion time a frame. Half a frame is both the tolerance of a
  // motion-time window and the margin under which a falling actor lands;
  // an actor within five hundredths of a unit of its ground rests on it
  // (the figure's root is its hips, which the stand and walk bob by less).
  PutDouble(0x1416E0, 1.0 / (60.0 * 256.0));
  PutFloat(0x1416D8, 1.0f / 120.0f);
  PutFloat(0x1430A0, -0.05f);
  PutFloat(0x1430A4, 0.05f);
  PutFloat(0x144868, 1.0e-4f);
  const float neutral[4] = {1, 0, 0, 0};
  for (uint32_t i = 0; i < 4; ++i) PutFloat(0x14DE10 + 4 * i, neutral[i]);
  // Every character's logical sound n plays entry n modulo the hit bank's
  // size, from base 0: one table for all eighteen.
  constexpr uint32_t kSoundTables = 0x99FB28, kSoundBases = 0x99FB70, kLogicalSounds = 256;
  const uint32_t table = Room(4 * kLogicalSounds);
  for (uint32_t n = 0; n < kLogicalSounds; ++n) Put32(table + 4 * n, n % kHitSounds);
  for (uint32_t c = 0; c < 18; ++c) {
    Put32(kSoundTables + 4 * c, table);
    Put32(kSoundBases + 4 * c, 0);
  }
}

}  // namespace title
