// The per-particle helpers of the drawing: the blend switch with its one-word
// cache, the orbit position, the colour fades, and the small conversions
// every drawer shares.
#include "game/debug/debug_print.h"
#include "game/effects/particle_draw.h"
#include "game/render_device/locals.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::effects {

namespace pf = particle;

Colour FadeColour(uint32_t p, uint32_t current, uint32_t target, uint32_t left_field,
                  uint32_t length_field, int n) {
  Colour out{};
  const uint16_t left = guest::Read16(p + left_field), length = guest::Read16(p + length_field);
  for (int i = 0; i < n; ++i)
    out[i] = FadeByte(guest::Read8(p + current + i), guest::Read8(p + target + i), left, length);
  return out;
}

void FadeColours(uint32_t p, Colour& a, Colour& b) {
  a = FadeColour(p, pf::kColourA, pf::kColourATarget, pf::kColourALeft, pf::kColourALength);
  b = FadeColour(p, pf::kColourB, pf::kColourBTarget, pf::kColourBLeft, pf::kColourBLength);
}

Vec3 OrbitPosition(const X86Context& ctx, uint32_t p) {
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  if (e == 0) return maths::LoadVec3(ctx, p + pf::kPosition);
  const Real a = Fld(ctx, p + pf::kGravity), b = Fld(ctx, p + pf::kDrag);
  const Real azimuth = Fld(ctx, p + pf::kVelocity) - Fld(ctx, e + orbit::kPhase);
  const Real h = Fld(ctx, p + pf::kVelocity + 8) - Fld(ctx, e + orbit::kHeightOrigin);
  const Real q = Fld(ctx, p + pf::kVelocity + 4);
  const Real k = maths::Abs(Fld(ctx, e + orbit::kBaseRadius));
  const Real tau = Tan(maths::Abs(Fld(ctx, e + orbit::kCone)));
  const Real r = (h * tau + k) * q;
  const Real x = r * Cos(azimuth), y = r * Sin(azimuth);
  const Vec3 at = maths::LoadVec3(ctx, e + emitter::kPosition);
  const Real w = Cos(b) * h - Sin(b) * x;
  return {at.x + Cos(b) * x + Sin(b) * h, at.y + Cos(a) * y + Sin(a) * w,
          at.z + Cos(a) * w - Sin(a) * y};
}

Vec3 Tail(X86Context& ctx, uint32_t p) {
  if (guest::Read32(p + pf::kFlags) & draw_flags::kOrbit) {
    // The orbit routine writes its three floats through pointers: twelve
    // bytes of this frame on the guest stack.
    const game::render_device::Locals room(ctx, 12);
    const uint32_t out = room.at();
    guest::Call(ctx, sub_0002BEA0, {out}, {.edx = p, .esi = out + 8, .edi = out + 4});
    return maths::LoadVec3(ctx, out);
  }
  const Vec3 at = maths::LoadVec3(ctx, p + pf::kPosition);
  const Vec3 v = maths::LoadVec3(ctx, p + pf::kVelocity);
  return {at.x - v.x, at.y - v.y, at.z - v.z};
}

uint8_t SizeByte(X86Context& ctx, Real size) {
  // A size that does not compare takes the scaled branch, as the game's
  // "not greater" test does.
  const Real value =
      size > Fld(ctx, kSizeLimit) ? Fld(ctx, kByteCeiling) : size * Fld(ctx, kSizeScale);
  return static_cast<uint8_t>(crt::TruncateToInt(ctx, value.value()));
}

uint8_t ScaledAlpha(X86Context& ctx, uint8_t alpha, Real factor) {
  return static_cast<uint8_t>(crt::TruncateToInt(ctx, (Real(ctx, alpha) * factor).value()));
}

void UseMatrixSlot(uint32_t slot) {
  if (guest::Read32(draw_state::kMatrixSlot) != slot) guest::Write32(draw_state::kMatrixSlot, slot);
}

void UseFormat(X86Context& ctx, const VertexFormat& f) {
  guest::Call(ctx, sub_000DCE30, {f.shader});
}

}  // namespace game::effects

using namespace game::effects;

GUEST_FUNCTION(0002BE40) {
  const uint32_t mode = guest::Arg(ctx, 0);
  if (mode != guest::Read32(draw_state::kBlendMode)) {
    guest::Write32(draw_state::kBlendMode, mode);
    if (mode == 0) {
      guest::Call(ctx, sub_00035410, {0x8006, 0x302, 0x303, 0x1500});
    } else if (mode == 1) {
      guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
    } else {
      // The report's argument list is the mode itself, as the game passes it.
      guest::Call(ctx, sub_000339C0, {kBlendMessage, ctx.esp + 4});
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BEA0) {
  const uint32_t x = guest::Arg(ctx, 0), y = ctx.edi, z = ctx.esi;
  const Vec3 at = OrbitPosition(ctx, ctx.edx);
  Fstp(x, at.x);
  Fstp(y, at.y);
  Fstp(z, at.z);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BFA0) {
  Colour a, b;
  FadeColours(ctx.ecx, a, b);
  guest::Write32(ctx.edi, Word(a));
  guest::Write32(guest::Arg(ctx, 0), Word(b));
  guest::Return(ctx);
}

// Alternate entry a few bytes before the fade routine, passing straight on.
GUEST_FUNCTION(0002BF9B) {
  sub_0002BFA0(ctx, base);
}
