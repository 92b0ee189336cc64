// The effect-object move's billboard: the character program makes one
// through the view and effect commands of the object scripts (a square of
// the trails' texture that faces the camera, at a point of its own image
// above the fighters), then gives it its size and opacity.
#include <bit>

#include "tests/title/choices.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The resource-data family's find-or-load by a name inline: the texture
// group, the holder the billboard draws entry 0 of.
constexpr uint32_t kResourceDataFamily = 0xCACE0, kFindByName = 0;
// The view and effect commands: a billboard (holder, matrix; its flags
// inline), whose record lands in the thread's r23.
constexpr uint32_t kViewEffectFamily = 0x9CDB0, kNewBillboard = 0x9D118;
constexpr uint32_t kBillboardSlot = 23;
// Depth test on, no depth writes; half an edge of 0.4 (the size times the
// image's half at 0x13FD00), and three quarters opaque.
constexpr uint32_t kDepthTest = 1;
constexpr float kSize = 0.8f, kOpacity = 192.0f;
constexpr uint32_t kSizeField = 20, kOpacityField = 24;
// A 3 x 4 matrix, four floats a row: no turn, the centre above the middle
// of the floor, below the lens flare's light.
constexpr float kPlace[12] = {1, 0, 0, 0.0f, 0, 1, 0, 1.2f, 0, 0, 1, 0.0f};

uint32_t F(float value) {
  return std::bit_cast<uint32_t>(value);
}

}  // namespace

void BillboardMoveEffect(ScriptImage& img) {
  const Operand holder = R(16), matrix = R(17), saved = R(18);
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t place = img.Cursor() - kAssembly;
  for (float f : kPlace) img.Word(F(f));
  img.Bind(past);

  img.Op(kResourceDataFamily, kFindByName, Imm(0));
  img.String(kTrailTexture);
  img.Op(kWordFamily, kAssign, holder, R(kResultRegister));
  ImageAddress(img, matrix, place);
  img.Op(kWordFamily, kAssign, saved, R(kBillboardSlot));
  img.Op(kViewEffectFamily, kNewBillboard, holder, matrix);
  img.Word(kDepthTest);
  img.Op(kWordFamily, kAssign, holder, R(kBillboardSlot));
  img.Op(kWordFamily, kAssign, R(kBillboardSlot), saved);
  img.Op(kWordFamily, kAssign, At(holder, kSizeField), Imm(F(kSize)));
  img.Op(kWordFamily, kAssign, At(holder, kOpacityField), Imm(F(kOpacity)));
}

}  // namespace title
