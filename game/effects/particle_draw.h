// Drawing the particles: the camera data and state caches the draw walk
// keeps in guest memory (ParticleDrawState), the game-image constants the
// drawers read, and the small pieces of arithmetic they all share.
#pragma once

#include <array>
#include <cstdint>

#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/rotation.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/d3d8/render_state_hooks.h"

namespace game::effects {

// Particle flags (+4) as the drawing reads them.
namespace draw_flags {
constexpr uint32_t kOrbit = 0x4, kClassOne = 0x8, kPaletteZero = 0x10, kUvScaleU = 0x20,
                   kUvScaleV = 0x40, kWhite = 0x80, kRetexture = 0x200, kTextured = 0x400,
                   kMirrorU = 0x40000, kMirrorV = 0x80000, kStretched = 0x100000,
                   kMotionAngle = 0x200000, kStateRecord = 0x1000000, kPointOrLine = 0x40000000,
                   kLit = 0x80000000;
constexpr uint32_t kUvSetShift = 18, kBlendShift = 22;
}  // namespace draw_flags

// The draw frame number: advanced by pass 0, never 0 once the walk has run.
constexpr uint32_t kParticleFrameByte = 0x14CB38;

// ParticleDrawState.
namespace draw_state {
constexpr uint32_t kProjection = 0x9A3F50;  // 7 floats: kind, x scale, x offset, y scale, y offset
constexpr uint32_t kDiagonal1[3] = {0x9A3F6C, 0x9A3FB0, 0x9A3FC4};
constexpr uint32_t kDiagonal2[3] = {0x9A3FBC, 0x9A4030, 0x9A3F7C};
constexpr uint32_t kRegister30 = 0x9A3F70;
constexpr uint32_t kLineWidth = 0x9A3F74;
constexpr uint32_t kPointSize = 0x9A3F78;
constexpr uint32_t kView = 0x9A3F80;  // V, 3x4
constexpr uint32_t kMatrixSlot = 0x9A3FB4;
constexpr uint32_t kBlendMode = 0x9A3FB8;
constexpr uint32_t kRegister31Pair2 = 0x9A3FC0;
constexpr uint32_t kRegister31ColourA = 0x9A3FC8;
constexpr uint32_t kCamera = 0x9A3FCC;  // W = V inverse, 3x4
constexpr uint32_t kLighting = 0x9A3FFC;
constexpr uint32_t kScreenRowX = 0x9A4000;
constexpr uint32_t kScreenRowY = 0x9A4010;
constexpr uint32_t kRegister31ColourB = 0x9A4034;
constexpr uint32_t kRegister31Lit = 0x9A4038;
constexpr uint32_t kStateRecord = 0x9A403C;
constexpr uint32_t kStageMode = 0x9A4040;
}  // namespace draw_state

// Matrix slots: the view matrix for world-space vertices, the identity for
// vertices already in view space.
constexpr uint32_t kWorldSlot = 0, kViewSlot = 3;

// Game-image data of the drawing.
constexpr uint32_t kDrawnSizeFloor = kVelocityLimit;  // f32: smaller particles are skipped
constexpr uint32_t kSizeLimit = 0x140E78;             // f32
constexpr uint32_t kSizeScale = 0x140BE8;             // f32
constexpr uint32_t kColourUnit = render_device::kByteToUnit;
constexpr uint32_t kProjectionNumerator = render_device::kMinusOne;
constexpr uint32_t kTurnThreshold = 0x140E80;   // f64
constexpr uint32_t kStageConstants = 0x140E88;  // 12 dwords for registers 160..162
constexpr uint32_t kBlendMessage = 0x140E50;    // format of the unknown-mode report
constexpr uint32_t kUvSets = 0x14CB40;          // 4 sets of four (u, v) pairs
constexpr uint32_t kShapeCounts = 0x13FBA0;     // 8 bytes per primitive code

// Vertex formats: shader index and stride.
struct VertexFormat {
  uint32_t shader, stride;
};
constexpr VertexFormat kPlain{20, 16}, kColoured{22, 20}, kTexturedPlain{23, 24},
    kTexturedColoured{29, 28};

// Primitive codes of the guest draw.
constexpr uint32_t kPointList = 1, kLineList = 2, kQuadList = 8;

// The orbit reading of an emitter's fields.
namespace orbit {
constexpr uint32_t kPhase = emitter::kGravity, kBaseRadius = emitter::kSpawnRadius,
                   kCone = emitter::kSpread, kHeightOrigin = emitter::kKind;
}

using Colour = std::array<uint8_t, 4>;

// One faded byte: the current value when the fade has no length, else the
// target plus the remaining share of the difference, in 16.16 fixed point
// with the game's signed 32-bit wrap.
inline uint8_t FadeByte(uint8_t current, uint8_t target, uint16_t left, uint16_t length) {
  if (length == 0) return current;
  const int32_t frac = static_cast<int32_t>(static_cast<uint32_t>(left) << 16) / length;
  const uint32_t diff = static_cast<uint32_t>(static_cast<int32_t>(current) - target);
  const uint32_t sum = (static_cast<uint32_t>(target) << 16) + static_cast<uint32_t>(frac) * diff;
  return static_cast<uint8_t>(static_cast<int32_t>(sum) >> 16);
}
// Four (or `n`) faded bytes from fields of the particle.
Colour FadeColour(uint32_t p, uint32_t current, uint32_t target, uint32_t left_field,
                  uint32_t length_field, int n = 4);
inline uint32_t Word(const Colour& c) {
  return c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24;
}
inline Colour Bytes(uint32_t w) {
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
          static_cast<uint8_t>(w >> 24)};
}
// A vertex colour: alpha, then the first three bytes as red, green, blue.
inline uint32_t PackColour(const Colour& c) {
  return static_cast<uint32_t>(c[3]) << 24 | c[0] << 16 | c[1] << 8 | c[2];
}

// Colours A and B faded (fa, fb).
void FadeColours(uint32_t p, Colour& a, Colour& b);
// Pair 2 and pair 3 faded and spread: (g, g, g, a).
void FadePairs(uint32_t p, Colour& p2, Colour& p3);
// Loads a colour into a vertex-shader constant register, each byte times
// the colour unit; an opaque colour gets 1.0 as its fourth value.
void SetColourRegister(X86Context& ctx, uint32_t reg, const Colour& c, bool opaque);
// The particle's vertex colour: opaque white with flag 0x80, else fa; from
// the vertex colour routine's entry.
Colour VertexColour(X86Context& ctx, uint32_t p);
// The position an orbiting particle has around its emitter (its own
// position without one).
Vec3 OrbitPosition(const X86Context& ctx, uint32_t p);
// The tail: the orbit position in orbit mode (from the orbit routine's
// entry), else position − velocity.
Vec3 Tail(X86Context& ctx, uint32_t p);
// The point-size or line-width byte of a size.
uint8_t SizeByte(X86Context& ctx, Real size);
// The low byte of trunc(alpha × factor).
uint8_t ScaledAlpha(X86Context& ctx, uint8_t alpha, Real factor);
// Sets the matrix slot the next vertices' w names.
void UseMatrixSlot(uint32_t slot);
// Selects the vertex shader of a format.
void UseFormat(X86Context& ctx, const VertexFormat& f);
// The (u, v) pair k of the particle's set.
inline uint32_t UvPair(uint32_t flags, uint32_t k) {
  return kUvSets + 32 * ((flags >> draw_flags::kUvSetShift) & 3) + 8 * k;
}

// Sends the point-size or line-width byte of the particle's size when it
// changed.
void PointSize(X86Context& ctx, uint32_t p);
void LineWidth(X86Context& ctx, uint32_t p);
// Draws the particle as a point at `at`, or as a line from `tail` to `head`
// (with the particle's (u, v) set, or (0, 0) at both ends), w as given.
void DrawPoint(X86Context& ctx, uint32_t p, const Vec3& at, float w);
void DrawLine(X86Context& ctx, uint32_t p, const Vec3& tail, const Vec3& head, float w,
              bool uv_sets);
// Draws the sprite of the particle at P with axes A and B: a quad, or the
// pieces of `shape`; stretched particles reach back to the tail T. `guard`
// is the least |B| that a stretched shape is stretched from.
void DrawSprite(X86Context& ctx, uint32_t p, const Vec3& at, const Vec3& tail, const Vec3& a,
                Vec3 b, float w, uint32_t shape, Real guard);

// Writes vertices into the scratch one float or word at a time.
class VertexWriter {
 public:
  explicit VertexWriter(uint32_t at) : at_(at) {}
  VertexWriter& F(Real v) {
    Fstp(at_, v);
    at_ += 4;
    return *this;
  }
  VertexWriter& F(float v) {
    guest::WriteF32(at_, v);
    at_ += 4;
    return *this;
  }
  VertexWriter& W(uint32_t v) {
    guest::Write32(at_, v);
    at_ += 4;
    return *this;
  }
  VertexWriter& P(const Vec3& v, float w) { return F(v.x).F(v.y).F(v.z).F(w); }
  VertexWriter& Uv(uint32_t pair) { return W(guest::Read32(pair)).W(guest::Read32(pair + 4)); }
  bool ok() const { return at_ != 0; }

 private:
  uint32_t at_;
};

}  // namespace game::effects

GUEST_DECLARE(0002F3D0);  // (list mask, pass): the particle draw walk
GUEST_DECLARE(0002FC80);  // (): forget the texture-stage mode
GUEST_DECLARE(0002FC90);  // (): texture stages for particles
GUEST_DECLARE(0002BE40);  // (mode): blend mode
GUEST_DECLARE(0002BEA0);  // edx particle, [x], edi y, esi z: orbit position
GUEST_DECLARE(0002BFA0);  // ecx particle, edi fa, [fb]: faded colours
GUEST_DECLARE(0002BF9B);  // the same
GUEST_DECLARE(0002C0B0);  // ecx particle, eax P2, [P3]: faded pairs
GUEST_DECLARE(0002FD60);  // (p): texture-stage mode
GUEST_DECLARE(0002C190);  // (p): lighting toggle
GUEST_DECLARE(0002C2E0);  // (p): registers 30 and 31 of lit particles
GUEST_DECLARE(0002C4C0);  // (p): register 31 from the colours
GUEST_DECLARE(0002C290);  // (p, out): vertex colour
GUEST_DECLARE(0002C7E0);  // (p): point
GUEST_DECLARE(0002C8D0);  // (p): line
GUEST_DECLARE(0002CB80);  // (p, shape): sprite
GUEST_DECLARE(0002DB90);  // (p, shape): attached sprite
GUEST_DECLARE(0002EE10);  // (p): attached point or line
// Neighbours without a declaring header.
