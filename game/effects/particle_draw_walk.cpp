// The particle draw walk: pass 0 advances the draw frame number, passes 1
// and 2 draw the particles of draw class one and the others. Each particle
// gets its blend, alpha test, stage mode, colours, depth, texture and palette
// through caches that skip repeated values, then one of the five drawers.
// The camera data are built once per call, at the first particle drawn.
#include "game/effects/emitter_template.h"
#include "game/effects/particle_draw.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/resources/resource_cache.h"
#include "game/scene/fog_objects.h"
#include "runtime/hle/d3d8/guest_data.h"

namespace game::effects {

namespace {

namespace pf = particle;
namespace ds = draw_state;
namespace fl = draw_flags;
namespace ts = resources::texture_set;
using render_device::Locals;

constexpr uint32_t kPalettised = 11, kFormatByte = 13;
// No byte or masked flag value equals this, so the next comparison against it fails and the state
// is sent. In the colour cache words it is also a real value, opaque white.
constexpr uint32_t kAlways = 0xFFFFFFFF;

// What one call of the walk remembers between its particles.
struct CallCaches {
  // Stays true for a call that draws nothing, which then skips both the set-up and the closing
  // call.
  bool first_draw = true;
  uint32_t depth_write = 0, alpha_function = 0, alpha_reference = 0, alpha_second = 0xFF,
           uv_scale = 0, palette = 0, texture = 0, texture_flag = 0, previous_flags = 0;
};

// When palettised is true and palette is 0, the texture needs a palette but none was found for it;
// Texture then sets the null palette instead of keeping the last one.
struct TextureChoice {
  uint32_t texture = 0, palette = 0;
  bool palettised = false;
};

// The texture (and palette) of the particle's frame. A bank without sets, a
// set or frame past its count give no texture; a palette past the set's
// palette count gives none.
TextureChoice TextureOf(uint32_t p, uint32_t flags) {
  const uint8_t bank = guest::Read8(p + pf::kBank), set = guest::Read8(p + pf::kTextureSet),
                frame = guest::Read8(p + pf::kFrame), draw = guest::Read8(p + pf::kDrawByte);
  TextureChoice out;
  if (bank >= kBankCount || guest::Read32(kBankTextureSets + 4 * bank) == 0) return out;
  const uint32_t t = TextureSetAt(bank, set);
  if (t == 0) return out;
  const uint32_t frames = guest::Read32(t + ts::kHeaderCount);
  if (frame >= frames) return out;
  // A set stores its texture headers in a row, followed by its palette headers. Frame 2 of 4
  // therefore skips two texture headers, while palette 1 skips all four and then one palette
  // header.
  out.texture = t + ts::kHeaders + ts::kTextureHeaderSize * frame;
  if (guest::Read8(out.texture + kFormatByte) == kPalettised) {
    out.palettised = true;
    // A draw byte other than 0xFF wins over everything else, then the flag forces palette 0, and
    // otherwise the palette follows the frame. Frame 3 with draw byte 1 uses palette 1 whether or
    // not the flag is set.
    const uint32_t k = draw != 0xFF ? draw : (flags & fl::kPaletteZero) ? 0 : frame;
    if (k < guest::Read16(t + ts::kPaletteCount))
      out.palette = t + ts::kHeaders + ts::kTextureHeaderSize * frames + ts::kPaletteHeaderSize * k;
  }
  return out;
}

// The ParticleShape of the particle's frame, or 0.
uint32_t ShapeOf(uint32_t p) {
  const uint8_t bank = guest::Read8(p + pf::kBank), set = guest::Read8(p + pf::kTextureSet),
                frame = guest::Read8(p + pf::kFrame);
  if (bank >= kBankCount) return 0;
  const uint32_t table = guest::Read32(kBankFrameTables + 4 * bank);
  // The set number has to be checked before the table is indexed with it; a bank without a table,
  // or a set past the count, has no shape.
  if (table == 0 || set >= guest::Read32(kBankTextureSetCount + 4 * bank)) return 0;
  const uint32_t s = guest::Read32(table + 4 * set);
  if (s == 0 || frame >= guest::Read32(s)) return 0;
  // The first word of s is its frame count, so the entry for frame 0 is at s + 4 and the one for
  // frame 2 at s + 12.
  return guest::Read32(s + 4 + 4 * frame);
}

// Brings device state and cache words into step, since the words in guest memory outlast a call.
// The camera matrices must be fetched before the screen rows and diagonals are computed from them.
void FrameSetUp(X86Context& ctx, CallCaches& c) {
  guest::Write32(ds::kPointSize, kAlways);
  guest::Write32(ds::kLineWidth, kAlways);
  guest::Write32(ds::kLighting, kAlways);
  c.palette = c.texture = 0;
  guest::Call(ctx, sub_0002FC80);
  c.uv_scale = c.depth_write = kAlways;
  // Matches the call below that selects record 0: the first particle now sends a record only if
  // its own flag asks for one.
  c.previous_flags &= ~fl::kStateRecord;
  guest::Call(ctx, sub_000161F0, {0});
  guest::Write32(ds::kRegister31Lit, kAlways);
  guest::Write32(ds::kRegister30, kAlways);
  guest::Call(ctx, sub_00035750, {4, kAlways});
  guest::Call(ctx, sub_0002FC80);
  guest::Call(ctx, sub_0002FC90);
  guest::Write32(ds::kRegister31ColourA, kAlways);
  guest::Write32(ds::kRegister31ColourB, 0);
  guest::Write32(ds::kRegister31Pair2, kAlways);
  {
    // Fills register 31 with ones so that it agrees with the all-ones words cached for it above; a
    // first particle in opaque white can then rightly skip its upload.
    Locals ones(ctx, 16);
    for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(ones.at(4 * i), 1.0f);
    guest::Call(ctx, sub_000EC190, {}, {.ecx = 31, .edx = ones.at()});
  }
  guest::Write32(ds::kBlendMode, kAlways);

  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00014600, {view, ds::kView});
  guest::Call(ctx, sub_000329C0, {ds::kView, ds::kCamera});
  guest::Call(ctx, sub_00034D60, {ds::kProjection});

  const maths::Matrix34 v(ctx, ds::kView);
  const Real s1 = Fld(ctx, ds::kProjection + 4), s2 = Fld(ctx, ds::kProjection + 8),
             s3 = Fld(ctx, ds::kProjection + 12), s4 = Fld(ctx, ds::kProjection + 16);
  const bool perspective = Fld(ctx, ds::kProjection) == Zero(ctx);
  for (int i = 0; i < 4; ++i) {
    // In perspective the offset s2 multiplies the depth row, and MotionAngle's division by depth
    // makes it constant again. With x = 2, depth 4, s1 = 3, s2 = 0.5 and a numerator of 1, (6 + 2)
    // / 4 = 2, the same as 3 * 2 / 4 + 0.5.
    const Real x = perspective ? v[i] * s1 + v[8 + i] * s2 : v[i] * s1 + s2;
    const Real y = perspective ? v[4 + i] * s3 + v[8 + i] * s4 : v[4 + i] * s3 + s4;
    Fstp(ds::kScreenRowX + 4 * i, x);
    Fstp(ds::kScreenRowY + 4 * i, y);
  }
  const maths::Matrix34 w(ctx, ds::kCamera);
  for (int r = 0; r < 3; ++r) {
    // Adds and subtracts the first two columns of the camera matrix, one component per row, giving
    // the sprite drawer its unscaled half diagonals.
    Fstp(ds::kDiagonal1[r], w[4 * r] + w[4 * r + 1]);
    Fstp(ds::kDiagonal2[r], w[4 * r] - w[4 * r + 1]);
  }

  // The view matrix goes into the world slot and the identity into the view slot, so positions
  // given in world space pass through the view once, not twice.
  guest::Call(ctx, sub_00035360, {ds::kView, kWorldSlot});
  {
    Locals identity(ctx, 48);
    guest::Call(ctx, sub_000327E0, {identity.at()});
    guest::Call(ctx, sub_00035360, {identity.at(), kViewSlot});
  }
  guest::Write32(ds::kMatrixSlot, kWorldSlot);
  guest::Call(ctx, sub_00035530, {0x901});
  c.first_draw = false;
}

// The function sent is taken from bits 3 to 5 of the mode byte and the reference from the faded
// pair 1. Mode 0x21 gives 0x200 | 4 = 0x204.
void AlphaTest(X86Context& ctx, CallCaches& c, uint32_t p) {
  const Colour pair =
      FadeColour(p, pf::kPair1, pf::kPair1Target, pf::kPair1Left, pf::kPair1Length, 2);
  const uint32_t m = guest::Read8(p + pf::kDrawMode);
  if (m == c.alpha_function && pair[0] == c.alpha_reference && pair[1] == c.alpha_second) return;
  c.alpha_function = m;
  c.alpha_reference = pair[0];
  c.alpha_second = pair[1];
  guest::Call(ctx, sub_000354E0, {0x200 | ((m >> 3) & 7), pair[0]});
}

void UvScale(X86Context& ctx, CallCaches& c, uint32_t flags) {
  const uint32_t scale = flags & (fl::kUvScaleU | fl::kUvScaleV);
  if (scale == c.uv_scale) return;
  c.uv_scale = scale;
  Locals matrix(ctx, 48);
  guest::Call(ctx, sub_00032DC0,
              {matrix.at(), guest::F((flags & fl::kUvScaleU) ? 2.0f : 1.0f),
               guest::F((flags & fl::kUvScaleV) ? 2.0f : 1.0f), guest::F(1.0f)});
  // Byte 28 is element 7, the offset at the end of the second row, so a scaled v becomes 2v + 1: 0
  // goes to 1 and 0.5 to 2.
  if (flags & fl::kUvScaleV) guest::WriteF32(matrix.at(28), 1.0f);
  guest::Call(ctx, sub_00035670, {matrix.at(), 30, 1});
}

void Texture(X86Context& ctx, CallCaches& c, uint32_t p, uint32_t flags) {
  UvScale(ctx, c, flags);
  const TextureChoice t = TextureOf(p, flags);
  if (t.palettised) {
    if (t.palette != c.palette) {
      guest::Call(ctx, sub_000EB520, {0, t.palette}, {}, guest::Convention::kStdcall);
      c.palette = t.palette;
    }
    // Forgetting the texture makes the comparison below fail, so a palettised texture is set again
    // for each particle, even if neither it nor its palette changed.
    c.texture = 0;
  }
  const uint32_t retexture = flags & fl::kRetexture;
  if (t.texture != c.texture) {
    guest::Call(ctx, sub_000EB370, {0, t.texture}, {}, guest::Convention::kStdcall);
    c.texture = t.texture;
    c.texture_flag = retexture;
  } else if (retexture != c.texture_flag) {
    guest::Call(ctx, sub_000EB370, {0, t.texture}, {}, guest::Convention::kStdcall);
    c.texture_flag = retexture;
  }
}

// Attached particles share one entry for points and lines, while free ones are split by the
// stretched flag. The shape reaches only the two sprite drawers.
void Draw(X86Context& ctx, uint32_t p, uint32_t flags, uint32_t shape) {
  const bool attached = guest::Read32(p + pf::kAttachment) != 0;
  if (flags & fl::kPointOrLine) {
    if (attached)
      guest::Call(ctx, sub_0002EE10, {p});
    else
      guest::Call(ctx, (flags & fl::kStretched) ? sub_0002C8D0 : sub_0002C7E0, {p});
  } else {
    guest::Call(ctx, attached ? sub_0002DB90 : sub_0002CB80, {p, shape});
  }
}

// Set-up must come first because it resets the caches that the later steps compare with, and the
// drawer comes last because it relies on the state they send.
void DrawParticle(X86Context& ctx, CallCaches& c, uint32_t p) {
  if (c.first_draw) FrameSetUp(ctx, c);
  uint32_t flags = guest::Read32(p + pf::kFlags);
  guest::Call(ctx, sub_0002BE40, {(flags >> fl::kBlendShift) & 3});
  AlphaTest(ctx, c, p);
  guest::Call(ctx, sub_0002FD60, {p});
  guest::Call(ctx, sub_0002C190, {p});
  guest::Call(ctx, sub_0002C2E0, {p});
  guest::Call(ctx, sub_0002C4C0, {p});
  // Read again because the stage-mode routine clears the white flag in the record of an untextured
  // particle; the copy taken above may be stale.
  flags = guest::Read32(p + pf::kFlags);
  if ((flags & fl::kClassOne) != c.depth_write) {
    c.depth_write = flags & fl::kClassOne;
    guest::Call(ctx, sub_000354A0, {1, 0x203, (flags >> 3) & 1});
  }
  // Acts only when this particle's record bit differs from that of the previous one; a particle
  // without the bit goes back to record 0.
  if ((flags ^ c.previous_flags) & fl::kStateRecord) {
    const uint32_t record = (flags & fl::kStateRecord) ? guest::Read32(ds::kStateRecord) : 0;
    guest::Call(ctx, sub_000161F0, {record});
  }
  const uint32_t shape = ShapeOf(p);
  if (flags & fl::kTextured) Texture(ctx, c, p, flags);
  Draw(ctx, p, flags, shape);
  c.previous_flags = guest::Read32(p + pf::kFlags);
}

}  // namespace

}  // namespace game::effects

using namespace game::effects;

GUEST_FUNCTION(0002F3D0) {
  const uint32_t mask = guest::Arg(ctx, 0), pass = guest::Arg(ctx, 1);
  if (pass == 0) {
    const uint8_t frame = guest::Read8(kParticleFrameByte);
    // The frame byte wraps from 255 to 1, so this step never produces 0.
    guest::Write8(kParticleFrameByte, frame == 255 ? 1 : static_cast<uint8_t>(frame + 1));
    return guest::Return(ctx);
  }
  // One set of caches serves all the lists of the call, so state carries over from the last
  // particle of one list to the first of the next.
  CallCaches caches;
  const Real floor = Fld(ctx, kDrawnSizeFloor);
  for (uint32_t list = 0; list < kParticleListCount; ++list) {
    // Bit n of the mask selects list n: a mask of 5 walks lists 0 and 2.
    if (!(mask & (1u << list))) continue;
    uint32_t first = 0;
    {
      game::render_device::Locals heads(ctx, 8);
      guest::Call(ctx, sub_00032540, {list, heads.at(), heads.at(4)});
      // Pass 1 starts at the first head and pass 2 at the second; any other pass gets 0 and draws
      // nothing.
      first = pass == 1 ? guest::Read32(heads.at()) : pass == 2 ? guest::Read32(heads.at(4)) : 0;
    }
    for (uint32_t p = first; p != 0; p = guest::Read32(p + particle::kNext)) {
      // Stops the list instead of skipping the particle, which relies on class one particles
      // standing together at the front. Linking one behind another class would hide it from pass
      // 1.
      if (pass == 1 && !(guest::Read32(p + particle::kFlags) & draw_flags::kClassOne)) break;
      // Tested before DrawParticle, so a call whose particles are all below the floor never runs
      // the set-up.
      if (Fld(ctx, p + particle::kScalarA) < floor) continue;
      DrawParticle(ctx, caches, p);
    }
  }
  if (!caches.first_draw) guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::Return(ctx);
}

// The stage-mode routine compares masked flags with this word, and no masked value has all bits
// set, so its next run writes the stage states afresh.
GUEST_FUNCTION(0002FC80) {
  guest::Write32(draw_state::kStageMode, 0xFFFFFFFF);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002FC90) {
  namespace gd = d3d::guest_data;
  guest::Call(ctx, sub_000EC380, {12}, {.ecx = 160, .edx = kStageConstants},
              guest::Convention::kStdcall);
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  guest::Write32(gd::StageShadow(0, 1), 1);
  // Value 1 disables the colour operation in Direct3D 8, which leaves stage 0 as the only one
  // working.
  for (uint32_t stage = 1; stage < 4; ++stage) guest::Write32(gd::StageShadow(stage, 12), 1);
  // The writes above change only the shadow copy, so the dirty bits must be set for the states to
  // be taken up. Other bits already pending are kept.
  guest::Write32(gd::kDirtyFlags, guest::Read32(gd::kDirtyFlags) | 0x801);
  guest::Return(ctx);
}
