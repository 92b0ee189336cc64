// The per-particle render state: texture-stage mode, lighting toggle and the
// colour constants the particle shaders read (registers 30 and 31), each
// guarded by its cache word so that unchanged values are not sent again.
#include "game/effects/particle_draw.h"
#include "game/lights/lights.h"
#include "game/render_device/locals.h"
#include "runtime/hle/d3d8/guest_data.h"

namespace game::effects {

namespace pf = particle;
namespace ds = draw_state;
namespace fl = draw_flags;

namespace {

constexpr uint32_t kSceneLight = 256, kLightColour = 16;
constexpr uint32_t kTexturedMode = 0x80100480;
// Stage 0 texture-stage states: colour operation, arguments 1 and 2, alpha
// operation, arguments 1 and 2; modulate is 4, select argument 1 is 2, the
// diffuse colour 0 and the texture 2.
constexpr uint32_t kColourOp = 12, kColourArg1 = 14, kColourArg2 = 15, kAlphaOp = 16,
                   kAlphaArg1 = 18, kAlphaArg2 = 19;
constexpr uint32_t kStageDirty = 0x800;

void StageState(uint32_t state, uint32_t value) {
  guest::Write32(d3d::guest_data::StageShadow(0, state), value);
}

bool SameRgb(uint32_t a, uint32_t b) {
  return ((a ^ b) & 0xFFFFFF) == 0;
}

}  // namespace

void SetColourRegister(X86Context& ctx, uint32_t reg, const Colour& c, bool opaque) {
  render_device::Locals data(ctx, 16);
  const Real unit = Fld(ctx, kColourUnit);
  for (int i = 0; i < 3; ++i) Fstp(data.at(4 * i), Real(ctx, c[i]) * unit);
  if (opaque)
    guest::WriteF32(data.at(12), 1.0f);
  else
    Fstp(data.at(12), Real(ctx, c[3]) * unit);
  guest::Call(ctx, sub_000EC190, {}, {.ecx = reg, .edx = data.at()});
}

void FadePairs(uint32_t p, Colour& p2, Colour& p3) {
  const Colour a = FadeColour(p, pf::kPair2, pf::kPair2Target, pf::kPair2Left, pf::kPair2Length, 2);
  const Colour b = FadeColour(p, pf::kPair3, pf::kPair3Target, pf::kPair3Left, pf::kPair3Length, 2);
  p2 = {a[0], a[0], a[0], a[1]};
  p3 = {b[0], b[0], b[0], b[1]};
}

namespace {

// Colours A and B faded, from the fade routine's entry, which writes them
// through pointers: eight bytes of this frame on the guest stack.
void FadedFromEntry(X86Context& ctx, uint32_t p, Colour& a, Colour& b) {
  const game::render_device::Locals room(ctx, 8);
  const uint32_t out = room.at();
  guest::Call(ctx, sub_0002BFA0, {out + 4}, {.ecx = p, .edi = out});
  a = Bytes(guest::Read32(out));
  b = Bytes(guest::Read32(out + 4));
}

// The vertex colour routine's work, run by its entry.
Colour VertexColourOf(X86Context& ctx, uint32_t p) {
  if (guest::Read32(p + pf::kFlags) & fl::kWhite) return {0xFF, 0xFF, 0xFF, 0xFF};
  Colour a, b;
  FadedFromEntry(ctx, p, a, b);
  return a;
}

// Pair 2 and pair 3 from the pair routine's entry, which writes them through
// pointers: eight bytes of this frame on the guest stack.
void PairsFromEntry(X86Context& ctx, uint32_t p, Colour& p2, Colour& p3) {
  const game::render_device::Locals room(ctx, 8);
  const uint32_t out = room.at();
  guest::Call(ctx, sub_0002C0B0, {out + 4}, {.eax = out, .ecx = p});
  p2 = Bytes(guest::Read32(out));
  p3 = Bytes(guest::Read32(out + 4));
}

}  // namespace

Colour VertexColour(X86Context& ctx, uint32_t p) {
  // The routine writes the four bytes through a pointer into this frame.
  const game::render_device::Locals room(ctx, 4);
  const uint32_t out = room.at();
  guest::Call(ctx, sub_0002C290, {p, out});
  const Colour c = Bytes(guest::Read32(out));
  return c;
}

}  // namespace game::effects

using namespace game::effects;

GUEST_FUNCTION(0002FD60) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  uint32_t d = flags & kTexturedMode;
  if (d != guest::Read32(ds::kStageMode)) {
    if (d & fl::kTextured) {
      StageState(kColourOp, 4);
      StageState(kColourArg1, 0);
      StageState(kColourArg2, 2);
      StageState(kAlphaOp, 4);
      StageState(kAlphaArg1, 0);
      StageState(kAlphaArg2, 2);
    } else {
      // White needs a texture to be white against: an untextured particle
      // loses the flag for good.
      if (d & fl::kWhite) {
        guest::Write32(p + pf::kFlags, flags & ~fl::kWhite);
        d &= ~fl::kWhite;
      }
      StageState(kColourOp, 2);
      StageState(kColourArg1, 0);
      StageState(kAlphaOp, 2);
      StageState(kAlphaArg1, 0);
    }
    guest::Write32(ds::kStageMode, d);
    const uint32_t dirty = d3d::guest_data::kDirtyFlags;
    guest::Write32(dirty, guest::Read32(dirty) | kStageDirty);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C190) {
  const uint32_t d = guest::Read32(guest::Arg(ctx, 0) + pf::kFlags) & 0x80100000;
  if (d != guest::Read32(ds::kLighting)) {
    guest::Write32(ds::kLighting, d);
    guest::Call(ctx, sub_00035380, {1});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C2E0) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  if (flags & fl::kLit) {
    Colour p2, light;
    PairsFromEntry(ctx, p, p2, light);
    Colour rgb{0xFF, 0xFF, 0xFF, 0xFF};
    if (!(flags & fl::kWhite)) {
      Colour b;
      FadedFromEntry(ctx, p, rgb, b);
      for (int i = 0; i < 3; ++i) light[i] = static_cast<uint8_t>((light[i] * rgb[i]) >> 8);
    }
    if (!SameRgb(Word(rgb), guest::Read32(ds::kRegister31Lit))) {
      guest::Write32(ds::kRegister31Lit, Word(rgb));
      SetColourRegister(ctx, 31, rgb, true);
    }
    const uint32_t scene = guest::Call(ctx, sub_00019820, {kSceneLight});
    if (scene != 0) {
      for (int i = 0; i < 4; ++i)
        light[i] = static_cast<uint8_t>(light[i] * guest::Read8(scene + kLightColour + i) / 255);
    } else {
      light[0] = light[1] = light[2] = 0;
    }
    if (!SameRgb(Word(light), guest::Read32(ds::kRegister30))) {
      guest::Write32(ds::kRegister30, Word(light));
      guest::Call(ctx, sub_00035750, {0, Word(light)});
      SetColourRegister(ctx, 30, light, true);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C4C0) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  const bool white = (flags & fl::kWhite) != 0;
  Colour a, b;
  FadedFromEntry(ctx, p, a, b);
  if (white || !(flags & (fl::kLit | fl::kStretched))) {
    if (Word(a) != guest::Read32(ds::kRegister31ColourA)) {
      guest::Write32(ds::kRegister31ColourA, Word(a));
      SetColourRegister(ctx, 31, a, false);
    }
    if (white) {
      if (Word(b) != guest::Read32(ds::kRegister31ColourB)) {
        guest::Write32(ds::kRegister31ColourB, Word(b));
        SetColourRegister(ctx, 31, b, false);
      }
    } else if (guest::Read32(ds::kRegister31ColourB) != 0) {
      guest::Write32(ds::kRegister31ColourB, 0);
      SetColourRegister(ctx, 31, {0, 0, 0, 0}, false);
    }
  }
  if (flags & fl::kLit) {
    Colour p2, p3;
    PairsFromEntry(ctx, p, p2, p3);
    if (!white) p2[3] = static_cast<uint8_t>((p2[3] * p3[3]) >> 8);
    if (Word(p2) != guest::Read32(ds::kRegister31Pair2)) {
      guest::Write32(ds::kRegister31Pair2, Word(p2));
      SetColourRegister(ctx, 31, p2, false);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C290) {
  guest::Write32(guest::Arg(ctx, 1), Word(VertexColourOf(ctx, guest::Arg(ctx, 0))));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C0B0) {
  Colour p2, p3;
  FadePairs(ctx.ecx, p2, p3);
  guest::Write32(ctx.eax, Word(p2));
  guest::Write32(guest::Arg(ctx, 0), Word(p3));
  guest::Return(ctx);
}
