// The attached drawers: particles placed relative to an EffectAttachment are
// moved into view space on the CPU, through the attachment's view-space
// matrix, and drawn with the identity slot (w = 3.0). The attachment's
// matrices are rebuilt at most once per draw frame, by whichever of its
// particles is drawn first.
#include "game/effects/effect_attachment.h"
#include "game/effects/particle_draw.h"
#include "game/render_device/locals.h"
#include "game/scene/matrix_builders.h"

namespace game::effects {

namespace {

namespace pf = particle;
namespace ds = draw_state;
namespace fl = draw_flags;

// The drawers' part of an EffectAttachment.
constexpr uint32_t kMatrixState = attachment::kMode, kFrame = attachment::kCleared49,
                   kWorld = attachment::kMatrix, kViewSpace = 100, kScaleX = 148, kScaleY = 152,
                   kCameraFacing = attachment::kFromEmitter;
// State 1 builds the world matrix once and then becomes 2, which keeps it. Other values rebuild it
// in each draw frame that reaches the attachment.
constexpr uint8_t kFrozen = 2, kBuildOnce = 1;

// The matrix has rows of four floats, so column 1 lies at offsets 4, 20 and 36. Its length is the
// scale along that axis.
Real ColumnLength(const X86Context& ctx, uint32_t m, uint32_t c) {
  const Real x = Fld(ctx, m + 4 * c), y = Fld(ctx, m + 16 + 4 * c), z = Fld(ctx, m + 32 + 4 * c);
  return Sqrt(x * x + y * y + z * z);
}

void UpdateAttachment(X86Context& ctx, uint32_t a) {
  const uint8_t frame = guest::Read8(kParticleFrameByte);
  // The frame number is not 0 once the draw walk has run, so a tag of 0 forces a rebuild.
  if (guest::Read8(a + kFrame) == frame) return;
  const uint8_t state = guest::Read8(a + kMatrixState);
  if (state != kFrozen)
    guest::Call(
        ctx, sub_0001BB90,
        {a + kWorld, a + attachment::kScale, a + attachment::kAngles, a + attachment::kOrigin, 0});
  if (state == kBuildOnce) guest::Write8(a + kMatrixState, kFrozen);
  const uint32_t n = a + kViewSpace;
  // Done for frozen attachments as well: their world matrix stands still, but the view can change
  // between frames.
  guest::Call(ctx, sub_00032870, {ds::kView, a + kWorld, n});
  Fstp(a + kScaleX, ColumnLength(ctx, n, 0));
  Fstp(a + kScaleY, ColumnLength(ctx, n, 1));
  if (guest::Read8(a + kCameraFacing) != 0) {
    // Only the origin moves into view space: the particles keep the
    // camera's axes, sized by the columns measured above.
    render_device::Locals room(ctx, 112);
    // The scratch holds two 48-byte matrices, then three scale floats at 96 to 107.
    const uint32_t origin = room.at(), product = room.at(48), scale = room.at(96);
    guest::Call(ctx, sub_000327E0, {origin});
    for (uint32_t r = 0; r < 3; ++r)
      guest::Write32(origin + 16 * r + 12, guest::Read32(a + attachment::kOrigin + 4 * r));
    guest::Call(ctx, sub_00032870, {ds::kView, origin, product});
    guest::Call(ctx, sub_0001C030, {product, scale});
    guest::Call(ctx, sub_00032DC0,
                {n, guest::Read32(scale), guest::Read32(scale + 4), guest::Read32(scale + 8)});
    // The translation goes in after the scale call has filled the matrix, so that call cannot
    // overwrite it.
    for (uint32_t r = 0; r < 3; ++r)
      guest::Write32(n + 16 * r + 12, guest::Read32(product + 16 * r + 12));
  }
  guest::Write8(a + kFrame, frame);
}

// Adds the fourth column, so it suits points and not directions such as a velocity.
Vec3 Transform(const X86Context& ctx, uint32_t m, const Vec3& v) {
  const maths::Matrix34 n(ctx, m);
  return {n[0] * v.x + n[1] * v.y + n[2] * v.z + n[3], n[4] * v.x + n[5] * v.y + n[6] * v.z + n[7],
          n[8] * v.x + n[9] * v.y + n[10] * v.z + n[11]};
}

// The angle of the particle's motion on screen, with screen rows made from
// the attachment's view-space matrix.
Real MotionAngle(const X86Context& ctx, uint32_t p, uint32_t n, const Vec3& at, const Vec3& tail) {
  const Real zero = Zero(ctx);
  const maths::Matrix34 m(ctx, n);
  const Real s1 = Fld(ctx, ds::kProjection + 4), s2 = Fld(ctx, ds::kProjection + 8),
             s3 = Fld(ctx, ds::kProjection + 12), s4 = Fld(ctx, ds::kProjection + 16);
  const bool perspective = Fld(ctx, ds::kProjection) == zero;
  Real x[4] = {zero, zero, zero, zero}, y[4] = {zero, zero, zero, zero};
  for (int i = 0; i < 4; ++i) {
    // In perspective the offset multiplies the depth row, so the later division by depth turns it
    // back into a constant screen offset.
    x[i] = perspective ? s1 * m[i] + s2 * m[8 + i] : s1 * m[i] + s2;
    y[i] = perspective ? s3 * m[4 + i] + s4 * m[8 + i] : s3 * m[4 + i] + s4;
  }
  const auto dot = [](const Real(&row)[4], const Vec3& v) {
    return row[0] * v.x + row[1] * v.y + row[2] * v.z;
  };
  Real dx = zero, dy = zero;
  if (perspective) {
    const Real q = Fld(ctx, kProjectionNumerator);
    const Real n2[4] = {m[8], m[9], m[10], m[11]};
    // Head and tail are divided by their own depths, so motion towards or away from the camera
    // also shifts the screen direction.
    const Real zh = q / (dot(n2, at) + n2[3]), zt = q / (dot(n2, tail) + n2[3]);
    dx = (dot(x, at) + x[3]) * zh - (dot(x, tail) + x[3]) * zt;
    dy = (dot(y, at) + y[3]) * zh - (dot(y, tail) + y[3]) * zt;
  } else {
    // Position minus tail is the velocity for an ordinary particle, so the field is used directly.
    // An orbiting particle keeps orbit values there and needs the real difference.
    const Vec3 delta = (guest::Read32(p + pf::kFlags) & fl::kOrbit)
                           ? Vec3{at.x - tail.x, at.y - tail.y, at.z - tail.z}
                           : maths::LoadVec3(ctx, p + pf::kVelocity);
    dx = dot(x, delta);
    dy = dot(y, delta);
  }
  // For nearly level motion the angle is a fixed quarter turn picked by sign: dx = 2 takes the
  // lower one, dx = 0 the upper one. This also covers a particle that does not move.
  if (maths::Abs(dy) < Epsilon(ctx)) return Fld(ctx, -dx < zero ? kQuarterBelow : kQuarterAbove);
  // The angle is measured from the screen's vertical axis: dx = 0, dy = 1 gives 0, and dx = 1, dy
  // = 1 gives minus 45 degrees.
  return Atan2(ctx, -dx, dy);
}

}  // namespace

}  // namespace game::effects

using namespace game::effects;

// The particle must have an attachment. Its matrices are brought up to date before the head or
// tail is transformed.
GUEST_FUNCTION(0002EE10) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t a = guest::Read32(p + particle::kAttachment);
  UseMatrixSlot(kViewSlot);
  UpdateAttachment(ctx, a);
  const uint32_t n = a + kViewSpace;
  const Vec3 head = Transform(ctx, n, maths::LoadVec3(ctx, p + particle::kPosition));
  if (guest::Read32(p + particle::kFlags) & draw_flags::kStretched) {
    // The tail is worked out in the attachment's own space and then moved as a point, so the line
    // follows its rotation and scale.
    const Vec3 tail = Transform(ctx, n, Tail(ctx, p));
    LineWidth(ctx, p);
    DrawLine(ctx, p, tail, head, 3.0f, false);
  } else {
    PointSize(ctx, p);
    DrawPoint(ctx, p, head, 3.0f);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002DB90) {
  namespace pf = particle;
  const uint32_t p = guest::Arg(ctx, 0), shape = guest::Arg(ctx, 1);
  const uint32_t a = guest::Read32(p + pf::kAttachment);
  UpdateAttachment(ctx, a);
  const uint32_t n = a + kViewSpace;
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  const Vec3 at = maths::LoadVec3(ctx, p + pf::kPosition);
  const bool moving = flags & (draw_flags::kStretched | draw_flags::kMotionAngle);
  // Without either flag the tail is not used for an angle, so the position stands in and the orbit
  // calculation is skipped.
  const Vec3 tail = moving ? Tail(ctx, p) : at;
  const Real s = Fld(ctx, p + pf::kScalarA), zero = Zero(ctx);
  const Real x = s * Fld(ctx, a + kScaleX), y = s * Fld(ctx, a + kScaleY);
  // A quad takes its two diagonals, a shape its two separate axes. With x = 2 and y = 6 the quad
  // gets (2, 6) and (2, -6), the shape (2, 0) and (0, -6).
  Real ax = x, ay = shape != 0 ? zero : y, bx = shape != 0 ? zero : x, by = -y;
  Real theta = Fld(ctx, p + pf::kScalarB);
  if (moving) {
    theta = MotionAngle(ctx, p, n, at, tail);
    // With the motion-angle flag the particle's own angle is added to the motion's; a particle
    // that is just stretched ignores its own.
    if (flags & draw_flags::kMotionAngle) theta = theta + Fld(ctx, p + pf::kScalarB);
  }
  if (maths::Abs(theta) > Real(ctx, guest::ReadF64(kTurnThreshold))) {
    const Real c = Cos(theta), sn = Sin(theta);
    // Both new components need the old pair, hence the temporaries. A quarter turn takes (2, 0) to
    // (0, 2).
    const Real ax2 = ax * c - ay * sn, ay2 = ax * sn + ay * c;
    const Real bx2 = bx * c - by * sn, by2 = bx * sn + by * c;
    ax = ax2, ay = ay2, bx = bx2, by = by2;
  }
  // The w of 3.0 passed below names this slot, whose identity matrix leaves the view-space
  // vertices as they are.
  guest::Write32(draw_state::kMatrixSlot, kViewSlot);
  DrawSprite(ctx, p, Transform(ctx, n, at), Transform(ctx, n, tail), {ax, ay, zero}, {bx, by, zero},
             3.0f, shape, Epsilon(ctx));
  guest::Return(ctx);
}
