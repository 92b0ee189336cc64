// The Material property setter (slot 8), through which value nodes animate
// materials: texture and palette frames, matrix terms (which only mark the
// matrix out of date), the level-of-detail bias, the combiner colours and
// the blend factor.
#include "game/materials/materials.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::materials;
using maths::Real;

namespace {

constexpr uint32_t kBodies[] = {
    0x23C22, 0x23C40, 0x23C5B, 0x23C6D, 0x23C83, 0x23C99, 0x23CAB, 0x23CC1,
    0x23CD7, 0x23CE9, 0x23CFF, 0x23D23, 0x23D47, 0x23D6B, 0x23D8F, 0x23DB3,
    0x23DD7, 0x23DFB, 0x23E1F, 0x23E3F, 0x23E5F, 0x23E7F, 0x23E9F,
};
enum Body {
  kTextureFrame,
  kPaletteFrame,
  kAngleXBody,
  kAngleYBody,
  kAngleZBody,
  kUOffsetBody,
  kVOffsetBody,
  kUDivisorBody,
  kVDivisorBody,
  kLodBiasBody,
  kCombinerByte0,
  kCombinerByte11 = kCombinerByte0 + 11,
  kFactorBody,
};
constexpr uint32_t kProperties = 24;

// The field each matrix body writes.
constexpr uint32_t kMatrixFields[] = {kAngleX,  kAngleY,   kAngleZ,  kUOffset,
                                      kVOffset, kUDivisor, kVDivisor};

}  // namespace

const guest::JumpTable game::materials::kPropertyTable{"material properties", 0x23EAC, kBodies};

GUEST_FUNCTION(00023C00) {
  const Material m{guest::Arg(ctx, 0)};
  const uint32_t id = guest::Arg(ctx, 1), at = guest::Arg(ctx, 2);
  if (id - 1 >= kProperties) return guest::Return(ctx);
  const int body = kPropertyTable.Case(id - 1);
  if (body == guest::JumpTable::kUnknown) {
    const uint32_t entry = kPropertyTable.Entry(id - 1);
    // Past the last body, up to the table, lies the routine's end.
    if (entry > kPropertyLastBody && entry < kPropertyTable.address()) return guest::Return(ctx);
    kPropertyTable.Trap(ctx, id - 1);
  }
  const uint32_t word = guest::Read32(at);
  const auto integer = [&] {
    return static_cast<int32_t>(crt::TruncateToInt(ctx, guest::ReadF32(at)));
  };
  switch (body) {
    case kTextureFrame: {
      // A frame with no array, or a negative index, changes nothing.
      const uint32_t frames = m.word(kTextureFrames);
      const int32_t i = integer();
      if (frames == 0 || i < 0) break;
      if (const uint32_t t = guest::Read32(frames + 4 * static_cast<uint32_t>(i)))
        m.word(kTexture) = t;
      break;
    }
    case kPaletteFrame:
      if (m.word(kPalettes) != 0) {
        guest::Write8(m.at + kPaletteIndex, static_cast<uint8_t>(integer()));
      }
      break;
    case kLodBiasBody:
      if (const uint32_t sampler = m.word(kSampler)) guest::Write32(sampler + 4, word);
      break;
    case kFactorBody:
      m.word(kFactor) = word;
      break;
    default:
      if (body >= kAngleXBody && body <= kVDivisorBody) {
        m.word(kMatrixFields[body - kAngleXBody]) = word;
        m.word(kFlags) = m.flags() | kMatrixStale;
      } else if (body >= kCombinerByte0 && body <= kCombinerByte11) {
        const uint32_t block = m.word(kCombiner);
        if (block == 0) break;
        const Real v = Real(ctx, guest::ReadF32(at)) * maths::Fld(ctx, kFactorScale);
        const uint32_t byte = crt::TruncateToInt(ctx, v.value());
        guest::Write8(block + 16 + (body - kCombinerByte0), static_cast<uint8_t>(byte));
      }
      break;
  }
  guest::Return(ctx);
}
