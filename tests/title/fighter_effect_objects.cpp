// The effect-object move (the second attack button with back held): the
// character program
// calls the object scripts' effect-object routines, with their parameter
// records inline in its own image: a swept ribbon between the fist and the
// elbow, and a lens flare at a point above the stage. The image tables the
// two objects read: the ribbon's states and the flare's constants.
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
constexpr float kFlareRadius = 0.1f;
constexpr int16_t kFlareSizes[kFlareElements] = {48, 24, 96};
constexpr float kFlarePlaces[kFlareElements] = {0.3f, -0.5f, 1.0f};
constexpr uint32_t kFlareColours[kFlareElements] = {0xC0FFD080u, 0xA080C0FFu, 0xFFFFFFE0u};

// The flare's constants: the slope between the screen's axes (3:4), the
// margin inside the view's edges (pixels) and the fall past it, the depth
// buffer's scale from a depth of 0..1 (24 bits) and a ring sample's share
// of the visibility.
struct Constant {
  uint32_t address;
  float value;
};
constexpr Constant kFlareConstants[] = {{0x142B2C, 0.75f},
                                        {0x1446F0, 40.0f},
                                        {0x141AAC, 0.025f},
                                        {0x1488A8, 16777215.0f},
                                        {0x148E90, 0.08f}};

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
  Call(img, actor, kNamedEffectCall,
       {flare, F(kFlareSource[0]), F(kFlareSource[1]), F(kFlareSource[2])});
}

void WriteEffectObjectTables() {
  Put32(game::object_scripts::kCallTable + 4 * kEffectObjectCall, kEffectObjectRoutine);
  Put32(game::object_scripts::kCallTable + 4 * kNamedEffectCall, kNamedEffectRoutine);
  WriteStateTable({"swept ribbon",
                   0xA5F5C,
                   0xA5F74,
                   {0xA5D7A, 0xA5E3A, 0xA5EB3, 0xA5EC5, 0xA5F46, 0xA5F52},
                   {{0, 0xA5D7A}, {1, 0xA5E3A}, {239, 0xA5EB3}, {240, 0xA5EC5}, {241, 0xA5F46}},
                   0xA5F52});
  for (const Constant& c : kFlareConstants) PutFloat(c.address, c.value);
}

}  // namespace title
