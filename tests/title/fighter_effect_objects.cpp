// The effect-object move (the second attack button with back held): the
// character program calls the object scripts' effect-object routines, with
// their parameter records inline in its own image: a swept ribbon between
// the fist and the elbow, a lens flare at a point above the stage, a bolt
// cloud from the right arm and a strand cloud up the figure. The image tables the objects
// read: their states, the particle set and the constants they draw with.
#include <bit>
#include <string>

#include "game/object_scripts/object_scripts.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kObjectScriptCall = 0xCF1D1;
constexpr uint32_t kRightArm = 4;

constexpr uint32_t F(float value) {
  return std::bit_cast<uint32_t>(value);
}

// The call of routine `number` of the object scripts' call table with the
// actor as its object, its words following.
void Call(ScriptImage& img, const Operand& actor, uint32_t number,
          std::initializer_list<uint32_t> words) {
  img.Op(kObjectScriptFamily, kObjectScriptCall, Imm(0), actor);
  img.Word(number << 16);
  for (uint32_t w : words) img.Word(w);
}

// The swept ribbon's record: its creation (look flags, points, the
// reference point, rows and samples a frame), its taper, warm-up frames,
// life, fade frames and event code, then per point the part, the offset in
// the part's space and the colour. Two points down the right arm: the fist
// and the elbow; the plain additive look, no narrowing (taper 1).
constexpr uint32_t kRibbonPoints = 2;
constexpr uint32_t kRibbonWords[] = {
    0,       kRibbonPoints, 0,       8,         2,       F(1.0f),     2,         10,      6,
    0,       kRightArm,     F(0.0f), F(-0.55f), F(0.0f), 0xFFFFC060u, kRightArm, F(0.0f), F(-0.25f),
    F(0.0f), 0xFF60A0FFu};

// The lens flare: its source is the position it stores (flag 0x20000), a
// point above the stage between the fighters; three elements of the
// trails' texture along the line through the screen's centre, their sizes
// in pixels, their places on that line (1 at the light, -1 at its mirror)
// and their colours. The last is the square turned towards the light.
constexpr uint32_t kFlareFlags = 0x20000, kFlareElements = 3;
constexpr float kFlareSource[3] = {0.0f, 1.6f, 0.0f};
// With --buried-flare: just under the floor between the fighters, where the
// floor covers every depth sample round the light.
constexpr float kBuriedFlareSource[3] = {0.0f, -0.2f, 0.0f};
constexpr float kFlareRadius = 0.1f;
constexpr int16_t kFlareSizes[kFlareElements] = {48, 24, 96};
constexpr float kFlarePlaces[kFlareElements] = {0.3f, -0.5f, 1.0f};
constexpr uint32_t kFlareColours[kFlareElements] = {0xC0FFD080u, 0xA080C0FFu, 0xFFFFFFE0u};

// The strands' constants: the jitter of a sample's turn and the steady
// spiral's two factors. The bolts' constants: a branch's width and segment shrink to between half
// and all of its parent's, and its fork chance to half its parent's. The
// flare's constants: the slope between the screen's axes (3:4), the
// fall past the view's edges, the depth buffer's scale from a depth of 0..1
// (24 bits) and a ring sample's share of the visibility. The margin inside
// the edges is the image's constant at 0x1446F0, which the ring layout, the
// debris and others read too: the title gives it 0 there (ring_tables.cpp).
struct Constant {
  uint32_t address;
  float value;
};
// The bolt cloud from the right arm: its position and direction follow the
// arm's matrix (the entry's kind 0), aimed along the arm's own pitch 0 and
// yaw 0, each bolt inside a cone of 10 to 40 degrees; three bursts of two
// bolts three frames apart, a bolt of up to eight points growing up to
// three a frame, 0.02 wide, 0.1 a segment, zigzagging by up to 30 degrees
// and forking three times in ten; a bolt fades over six frames.
constexpr uint32_t kBoltCloudWords[] = {0,        kRightArm, kRightArm, 0,       0,        F(10.0f),
                                        F(40.0f), 0,         3,         2,       8,        3,
                                        3,        6,         F(0.02f),  F(0.1f), F(30.0f), F(0.3f)};

// The strand cloud up the figure: particle set 0 is one chain of three
// parts (the list's count, a value the cloud passes over, then the parts:
// the head, the torso and the right arm), ended by -1. Four strands of up
// to 24 samples, which fade over 8 frames; a strand travels 0.05 a frame,
// 0.02 wide, a sample every 0.02, its radius jittering by 0.02, at full
// alpha.
constexpr uint32_t kParticleSets = 0x95F648;
constexpr int16_t kStrandChain[] = {3, 1, 2, 1, 4, -1};
constexpr uint32_t kStrandCloudWords[] = {0,        0,        0,        4,       24, 8, F(0.05f),
                                          F(0.02f), F(0.02f), F(0.02f), F(1.0f), 0,  0, 0};
// Every character's strand scale, and every part's radius round which the
// strands spiral.
constexpr uint32_t kStrandScales = 0x95F6E8, kScalesOfForm1 = 0x95F6A0, kPartRadii = 0x95F898;
constexpr float kStrandScale = 1.0f, kPartRadius = 0.08f;
constexpr uint32_t kCharacters = 18, kParts = 21;

constexpr Constant kConstants[] = {{0x142B2C, 0.75f}, {0x141AAC, 0.025f}, {0x1488A8, 16777215.0f},
                                   {0x148E90, 0.08f}, {0x140AAC, 0.5f},   {0x1447B4, 0.5f},
                                   {0x148E94, 0.01f}, {0x148E98, 0.05f}};

}  // namespace

void EffectObjectMoveEffects(ScriptImage& img, const Operand& actor) {
  // The records ride in the program's image, past a jump over them.
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t ribbon = img.Cursor() - kAssembly;
  for (uint32_t w : kRibbonWords) img.Word(w);
  const uint32_t flare = img.Cursor() - kAssembly;
  img.String(kTrailTexture);
  img.Word(kFlareFlags);
  img.Word(kFlareElements);
  img.Word(F(kFlareRadius));
  // Texture 0 of the group for each element, then the sizes, two to a word.
  Halves(img, {0, 0, 0, kFlareSizes[0], kFlareSizes[1], kFlareSizes[2]});
  for (float place : kFlarePlaces) img.Word(F(place));
  for (uint32_t colour : kFlareColours) img.Word(colour);
  img.Bind(past);

  Call(img, actor, kEffectObjectCall, {0, ribbon});
  const float* source = Chosen().buried_flare ? kBuriedFlareSource : kFlareSource;
  Call(img, actor, kNamedEffectCall, {flare, F(source[0]), F(source[1]), F(source[2])});
  Call(img, actor, kPartsEffectCall, {});
  for (uint32_t w : kBoltCloudWords) img.Word(w);
  Call(img, actor, kParticleSetCall, {});
  for (uint32_t w : kStrandCloudWords) img.Word(w);
  BillboardMoveEffect(img);
}

void WriteEffectObjectTables() {
  Put32(game::object_scripts::kCallTable + 4 * kEffectObjectCall, kEffectObjectRoutine);
  Put32(game::object_scripts::kCallTable + 4 * kNamedEffectCall, kNamedEffectRoutine);
  Put32(game::object_scripts::kCallTable + 4 * kPartsEffectCall, kPartsEffectRoutine);
  Put32(game::object_scripts::kCallTable + 4 * kParticleSetCall, kParticleSetRoutine);
  // The particle-set routine's kinds 0 to 3 all read 14 words.
  for (uint32_t table : {0x903F4u, 0x903E4u})
    for (uint32_t kind = 0; kind < 4; ++kind) Put32(table + 4 * kind, 0x90299);
  const uint32_t chain = Room(sizeof kStrandChain);
  for (uint32_t i = 0; i < std::size(kStrandChain); ++i)
    Put16(chain + 2 * i, static_cast<uint16_t>(kStrandChain[i]));
  Put32(kParticleSets, chain);
  for (uint32_t c = 0; c < kCharacters; ++c) {
    PutFloat(kStrandScales + 4 * c, kStrandScale);
    PutFloat(kScalesOfForm1 + 4 * c, kStrandScale);
  }
  for (uint32_t part = 0; part < kParts; ++part) PutFloat(kPartRadii + 4 * part, kPartRadius);
  WriteStateTable({"strand cloud",
                   0xAACC0,
                   0xAACD8,
                   {0xAAAA2, 0xAAB09, 0xAAC53, 0xAACA3, 0xAACAA, 0xAACB6},
                   {{0, 0xAAAA2}, {1, 0xAAB09}, {2, 0xAAC53}, {240, 0xAACA3}, {241, 0xAACAA}},
                   0xAACB6});
  WriteStateTable({"cloud strand",
                   0xA92B4,
                   0xA92CC,
                   {0xA8F13, 0xA8F19, 0xA9273, 0xA928B, 0xA92A7, 0xA92AC},
                   {{0, 0xA8F13}, {1, 0xA8F19}, {2, 0xA9273}, {240, 0xA928B}, {241, 0xA92A7}},
                   0xA92AC});
  WriteStateTable({"swept ribbon",
                   0xA5F5C,
                   0xA5F74,
                   {0xA5D7A, 0xA5E3A, 0xA5EB3, 0xA5EC5, 0xA5F46, 0xA5F52},
                   {{0, 0xA5D7A}, {1, 0xA5E3A}, {239, 0xA5EB3}, {240, 0xA5EC5}, {241, 0xA5F46}},
                   0xA5F52});
  for (const Constant& c : kConstants) PutFloat(c.address, c.value);
}

}  // namespace title
