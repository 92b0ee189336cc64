// The emitter's spawn step: a spawn frame (node rotation, camera facing,
// turned onto the velocity), then one particle per threshold the accumulator
// holds, placed by the emitter's shape body.
#include <atomic>

#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/effects/particle_create.h"
#include "game/maths/normalise.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::effects;
namespace em = game::effects::emitter;
namespace sc = game::scene;

namespace {

// Kinds 0 to 7 first go through this byte table, which gives the entry of kSpreads to take; kinds
// above 7 skip both tables and use the full circle.
constexpr uint32_t kSpreadBytes = 0x2A5E0;
constexpr uint32_t kSpreadBodies[] = {0x29C2C, 0x29C60, 0x29C94};
constexpr guest::JumpTable kSpreads{"emitter even spreads", 0x2A5D4, kSpreadBodies};
// Nine table entries, for kinds 0 to 8, share these five bodies. The case numbers in SpawnOne are
// therefore positions in this list and not kinds, which is why Ring still tests s.kind itself.
constexpr uint32_t kShapeBodies[] = {0x29CFB, 0x29F89, 0x2A050, 0x2A0EB, 0x2A3FA};
constexpr guest::JumpTable kShapes{"emitter shapes", 0x2A5E8, kShapeBodies};
constexpr uint32_t kSnapBodies[] = {0x2A11E, 0x2A12A, 0x2A164, 0x2A139, 0x2A16F, 0x2A1B2, 0x2A1D8};
constexpr guest::JumpTable kSnaps{"emitter box faces", 0x2A60C, kSnapBodies};
constexpr uint32_t kLastTableKind = 8, kLastSpreadKind = 7;
constexpr uint32_t kCone = 6, kCylinder = 7;

// The spawn frame: three columns (local x, y, z axes in the world).
struct Frame {
  Vec3 c[3];
  // Rotates only: local (0, 0, 1) comes out as c[2], the main direction of emission. Callers add
  // the emitter's world position afterwards.
  Vec3 Apply(const Vec3& v) const {
    return {c[0].x * v.x + c[1].x * v.y + c[2].x * v.z, c[0].y * v.x + c[1].y * v.y + c[2].y * v.z,
            c[0].z * v.x + c[1].z * v.y + c[2].z * v.z};
  }
};

// Working state of one spawn step, kept across its particles. When spread is set, theta carries
// the last angle used, so the next particle goes one step further.
struct Spawn {
  uint32_t e;
  uint32_t kind;
  Frame frame;
  Real speed, theta, step, tilt_x, tilt_y;
  bool spread;
};

Frame Identity(const X86Context& ctx) {
  const Real o(ctx, 0.0), i(ctx, 1.0);
  return {{{i, o, o}, {o, i, o}, {o, o, i}}};
}

void NodeFrame(const X86Context& ctx, uint32_t node, Frame& f) {
  for (uint32_t c = 0; c < 3; ++c) f.c[c] = UnitColumn(ctx, node, c);
}

// Without a camera or its eye the frame stays as it was.
void CameraFrame(X86Context& ctx, uint32_t e, Frame& f) {
  const uint32_t camera = guest::Read32(kEffectCamera);
  if (camera == 0) return;
  const uint32_t eye = guest::Read32(camera + kViewEye);
  if (eye == 0) return;
  // d points from the emitter to the eye and becomes the local z axis. The whole frame is
  // replaced, so nothing of an earlier rotation survives.
  const Vec3 pos = maths::LoadVec3(ctx, e + em::kPosition);
  Vec3 d =
      maths::Stored({Fld(ctx, eye + kEyePosition) - pos.x, Fld(ctx, eye + kEyePosition + 4) - pos.y,
                     Fld(ctx, eye + kEyePosition + 8) - pos.z});
  maths::Normalise(ctx, d);
  d = maths::Stored(d);
  Vec3 u = [&] {
    game::render_device::Locals up(ctx, 12);
    // Zeroed first, so the load below reads a defined vector even if the call writes nothing.
    guest::Fill(up.at(), 0, 12);
    guest::Call(ctx, sub_00013EB0, {camera, up.at()});
    return maths::LoadVec3(ctx, up.at());
  }();
  maths::Normalise(ctx, u);
  u = maths::Stored(u);
  // With d = (0, 0, 1) and up = (0, 1, 0) this gives (1, 0, 0), and the next product gives (0, 1,
  // 0) back. The second product is what makes the up axis perpendicular to d.
  const Vec3 c1 = maths::Stored(maths::Cross(u, d));
  const Vec3 u2 = maths::Stored(maths::Cross(d, c1));
  f = {{c1, u2, d}};
}

// F = F × R, R turning +z onto the unit velocity n.
void TurnOntoVelocity(const X86Context& ctx, const Vec3& velocity, Frame& f) {
  Vec3 n = velocity;
  maths::Normalise(ctx, n);
  n = maths::Stored(n);
  // R is built from two turns. For n = (0.6, 0, 0.8) the first angle is 0, rho is 0.8, and the
  // second angle has sine 0.6 and cosine 0.8, so r2 = (0.6, 0, 0.8), which is n itself.
  const Real a1 = QuarterAngle(ctx, n.y, n.z);
  const Real s1 = Sin(a1), c1 = Cos(a1);
  const Real rho = n.z * c1 + n.y * s1;
  const Real a2 = QuarterAngle(ctx, n.x, rho);
  const Real s2 = Sin(a2), c2 = Cos(a2);
  const Real o(ctx, 0.0);
  // Columns of R.
  const Vec3 r0{c2, -(s1 * s2), -(c1 * s2)}, r1{o, c1, -s1}, r2{s2, s1 * c2, c1 * c2};
  // Each new column mixes all three old ones, so the products must read a copy; writing straight
  // into f would feed finished columns into the later ones.
  const Frame old = f;
  f.c[0] = maths::Stored(old.Apply(r0));
  f.c[1] = maths::Stored(old.Apply(r1));
  f.c[2] = maths::Stored(old.Apply(r2));
}

// Reads only e, kind and speed from s, so those must be set before the call. The velocity turn
// comes last and is multiplied on the right, so the velocity counts as local to the node or camera
// frame.
Frame BuildFrame(X86Context& ctx, const Spawn& s) {
  const uint32_t e = s.e;
  const uint32_t flags = guest::Read32(e + em::kFlags);
  const uint32_t node = guest::Read32(e + em::kNode);
  Frame f = Identity(ctx);
  // An emitter placed once at a node keeps kFollowsNode but has its node cleared after Place has
  // turned its velocity. The node test here stops that rotation from being applied a second time.
  if ((guest::Read16(e + em::kControl) & em::kFollowsNode) && node != 0 &&
      !(flags & (em::kCameraFacing | em::kOwnAttachment)))
    NodeFrame(ctx, node, f);
  if (flags & em::kCameraFacing) CameraFrame(ctx, e, f);
  // Kind 1 passes the velocity vector itself through the frame in Segment, so a frame already
  // turned onto it would turn it twice. At or below the limit there is no usable direction to
  // normalise.
  if (s.kind != 1 && s.speed > Fld(ctx, kVelocityLimit))
    TurnOntoVelocity(ctx, maths::LoadVec3(ctx, e + em::kVelocity), f);
  return f;
}

// Flags, gravity and drag are parameters because Orbit passes its own values in them; the shorter
// overload takes all three from the emitter.
void MakeParticle(X86Context& ctx, uint32_t e, uint32_t flags, const Vec3& position,
                  const Vec3& velocity, uint32_t gravity, uint32_t drag) {
  NewParticle n;
  n.list = guest::Read8(e + em::kGroup);
  n.bank = guest::Read8(e + em::kBank);
  n.flags = flags;
  n.texture_set = guest::Read8(e + em::kTextureSet);
  n.program = guest::Read32(e + em::kProgram);
  n.life = guest::Read16(e + em::kParticleLife);
  const float p[3] = {position.x.f32(), position.y.f32(), position.z.f32()};
  const float v[3] = {velocity.x.f32(), velocity.y.f32(), velocity.z.f32()};
  for (int i = 0; i < 3; ++i) {
    n.position[i] = guest::F(p[i]);
    n.velocity[i] = guest::F(v[i]);
  }
  n.size = guest::Read32(e + em::kParticleSize);
  n.gravity = gravity;
  n.drag = drag;
  n.owner = e;
  SpawnParticle(ctx, n);
}

void MakeParticle(X86Context& ctx, uint32_t e, const Vec3& position, const Vec3& velocity) {
  MakeParticle(ctx, e, guest::Read32(e + em::kFlags), position, velocity,
               guest::Read32(e + em::kGravity), guest::Read32(e + em::kDrag));
}

Vec3 Position(const X86Context& ctx, uint32_t e) {
  return maths::LoadVec3(ctx, e + em::kPosition);
}

void Ring(X86Context& ctx, Spawn& s) {
  const uint32_t e = s.e;
  const Real zero = Zero(ctx), radius = Fld(ctx, e + em::kSpawnRadius);
  const Real spread = Fld(ctx, e + em::kSpread), sigma = maths::Abs(spread);
  const Real a = Fld(ctx, e + em::kKind), b = Fld(ctx, e + em::kKind + 4),
             c = Fld(ctx, e + em::kKind + 8);
  // A negative radius puts every particle on the rim, at distance -radius with u = 1 and no random
  // draw. Otherwise u is the fraction of the radius: a draw of 0.25 with radius 2 gives 0.5 for
  // kind 3 and kind 4, hence a distance of 1. The square root evens the density over the disc's
  // area.
  Real u(ctx, 1.0), r_len = -radius;
  if (!(radius < zero)) {
    u = Random(ctx);
    if (s.kind == 3 || s.kind == 4) u = Sqrt(u);
    r_len = u * radius;
  }
  // The step is added before the angle is used, so the first particle sits one step past the start
  // angle from EvenSpread.
  if (s.spread) {
    s.theta = s.theta + s.step;
  } else {
    s.theta = a + (b - a) * Random(ctx);
  }
  // phi is the angle between the velocity and local z. It grows from 0 at the centre to sigma at
  // the rim, so the particles fan out.
  Real phi = u * sigma;
  if (s.kind == kCone) {
    // Makes the velocity perpendicular to the cone's side, tilted by sigma: with c equal to r_len,
    // phi is an eighth of a turn. With almost no radius the side collapses onto the axis, and the
    // sign of c decides whether particles leave along +z or -z.
    if (maths::Abs(r_len) >= Epsilon(ctx)) {
      phi = Fld(ctx, kQuarterAbove) - Atan2(ctx, c, r_len) + sigma;
    } else {
      phi = c < zero ? sigma + Fld(ctx, kHalfTurn) : sigma;
    }
  } else if (s.kind == kCylinder) {
    phi = Fld(ctx, kQuarterAbove) + sigma;
  }
  const Real cos_t = Cos(s.theta), sin_t = Sin(s.theta);
  Vec3 p{cos_t * r_len, sin_t * r_len, Real(ctx, 0.0)};
  if (s.kind == kCone || s.kind == kCylinder) {
    const Real w = Random(ctx);
    p.z = c * w;
    if (s.kind == kCone) {
      // The threshold serves here as a plain 1. With c = 4, r_len = 2 and w = 0.25 the particle is
      // at height 1 and 1.5 from the axis, which is a point on the cone's side.
      const Real k = Threshold(ctx) - w;
      p.x = p.x * k;
      p.y = p.y * k;
    }
  }
  const Real sin_p = Sin(phi);
  Vec3 v{cos_t * s.speed * sin_p, sin_t * s.speed * sin_p, s.speed * Cos(phi)};
  // Kind 3 also slows particles by their fraction of the radius, so those near the centre move
  // least; kind 4 shares the square root but not this.
  if (s.kind == 3) v = maths::Scaled(v, u);
  MakeParticle(ctx, e, maths::Add(s.frame.Apply(p), Position(ctx, e)), s.frame.Apply(v));
}

void Segment(X86Context& ctx, const Spawn& s) {
  const uint32_t e = s.e;
  const Real u = Random(ctx);
  // A uniform point between the emitter and the end of the vector held in its three kind values.
  const Vec3 p = maths::Scaled(maths::LoadVec3(ctx, e + em::kKind), u);
  MakeParticle(ctx, e, maths::Add(s.frame.Apply(p), Position(ctx, e)),
               s.frame.Apply(maths::LoadVec3(ctx, e + em::kVelocity)));
}

void Orbit(X86Context& ctx, Spawn& s) {
  const uint32_t e = s.e;
  const Real q = Fld(ctx, e + em::kSpawnRadius) < Zero(ctx) ? Real(ctx, 1.0) : Random(ctx);
  if (s.spread) {
    s.theta = s.theta + s.step;
  } else {
    s.theta = Fld(ctx, kFullTurn) * Random(ctx);
  }
  Fstp(e + em::kKind, s.speed);
  const Real o(ctx, 0.0);
  // With kOrbit the particle's fields carry other values: the velocity holds the angle and the
  // radius fraction, and gravity and drag hold the two tilt angles as float bits. The position
  // stays zero.
  MakeParticle(ctx, e, guest::Read32(e + em::kFlags) | particle::kOrbit, {o, o, o}, {s.theta, q, o},
               guest::F(s.tilt_x.f32()), guest::F(s.tilt_y.f32()));
}

void Box(X86Context& ctx, const Spawn& s) {
  const uint32_t e = s.e;
  Real x = Random(ctx), y = Random(ctx), z = Random(ctx);
  const Real mid = Fld(ctx, kMidpoint);
  const Real one(ctx, 1.0), none(ctx, 0.0);
  // Moves a coordinate to 0 or 1, which becomes one of two opposite faces once mid is subtracted.
  auto snap = [&](Real& v) { v = v > mid ? one : none; };
  const Real a = Fld(ctx, e + em::kKind), b = Fld(ctx, e + em::kKind + 4),
             c = Fld(ctx, e + em::kKind + 8);
  // Bits 0 to 2 mark the sides that were negative in the template. Zero fills the whole volume;
  // masks 1 to 7 pick the entry one lower and put the particle on a face.
  const uint32_t faces = guest::Read16(e + em::kBoxSigns);
  if (faces != 0) {
    const uint32_t entry = faces - 1;
    switch (kSnaps.Case(entry)) {
      case 0:
        snap(x);
        break;
      case 1:
        snap(y);
        break;
      case 2:
        snap(z);
        break;
      case 3:
        if (a / (a + b) >= Random(ctx)) {
          snap(x);
        } else {
          snap(y);
        }
        break;
      case 4:
        if (a / (a + c) >= Random(ctx)) {
          snap(x);
        } else {
          snap(z);
        }
        break;
      case 5:
        if (b / (b + c) < Random(ctx)) {
          snap(z);
        } else {
          snap(y);
        }
        break;
      case 6: {
        const Real w = Random(ctx);
        // Weights the three pairs of faces by area. For sides -1, -2 and -3 sigma is 11: z is
        // snapped for w below 2/11, x up to 8/11 and y above that. The products of two negative
        // sides are positive, so the shares are too.
        const Real sigma = a * (b + c) + b * c;
        if (w < a * b / sigma) {
          snap(z);
        } else if (Threshold(ctx) - a * c / sigma >= w) {
          snap(x);
        } else {
          snap(y);
        }
        break;
      }
      default:
        kSnaps.Call(ctx, entry, {e});
        break;
    }
  }
  const Vec3 e0 = maths::LoadVec3(ctx, e + em::kBox), e1 = maths::LoadVec3(ctx, e + em::kBox + 12),
             e2 = maths::LoadVec3(ctx, e + em::kBox + 24);
  const Vec3 p = maths::Add(maths::Add(maths::Scaled(e0, x - mid), maths::Scaled(e1, y - mid)),
                            maths::Scaled(e2, z - mid));
  // Dividing by the edge's length makes the speed independent of the box's depth: an edge (0, 0,
  // 4) with speed 2 gives (0, 0, 2).
  const Real length = Sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z);
  MakeParticle(ctx, e, maths::Add(s.frame.Apply(p), Position(ctx, e)),
               s.frame.Apply(maths::Scaled(e2, s.speed / length)));
}

void Sphere(X86Context& ctx, const Spawn& s) {
  const uint32_t e = s.e;
  const Real zero = Zero(ctx), radius = Fld(ctx, e + em::kSpawnRadius);
  const Real cone = Fld(ctx, e + em::kKind + 8);
  // alpha is the angle off local z; a cone value of zero stands for the whole sphere.
  const Real alpha = Sqrt(Random(ctx)) * (cone == zero ? Fld(ctx, kHalfTurn) : cone);
  const Real beta = Fld(ctx, kFullTurn) * Random(ctx);
  const Real r_len = radius < zero ? -radius : Sqrt(Random(ctx)) * radius;
  const Real sin_a = Sin(alpha);
  const Vec3 d = s.frame.Apply({Cos(beta) * sin_a, Sin(beta) * sin_a, Cos(alpha)});
  // Spherical in emitters.cpp stored this signed speed; a negative one sends particles towards the
  // centre.
  const Real speed = Fld(ctx, e + em::kKind);
  Vec3 v = maths::Scaled(d, speed);
  // Scaling by distance lets inward particles arrive together, before gravity or drag: with radius
  // 4 and speed -2, one at distance 4 moves at 2 and one at distance 1 at 0.5, so both need 2 time
  // units.
  if (!(radius < zero) && speed < zero) v = maths::Scaled(v, r_len / radius);
  MakeParticle(ctx, e, maths::Add(maths::Scaled(d, r_len), Position(ctx, e)), v);
}

// The even spread's start angle and step; n = 0 (an accumulator below one)
// spreads as for one.
void EvenSpread(X86Context& ctx, Spawn& s) {
  const uint32_t e = s.e;
  // Must run before the spawn loop lowers the accumulator: 3.4 means three particles in this step,
  // and a later reading would give too wide a step.
  auto count = [&] {
    const int32_t n = crt::TruncateToSigned(ctx, Fld(ctx, e + em::kAccumulator).value());
    return Real(ctx, n != 0 ? n : 1);
  };
  auto full_circle = [&] {
    s.theta = Fld(ctx, kFullTurn) * Random(ctx);
    s.step = Fld(ctx, kFullTurn) / count();
  };
  if (s.kind > kLastSpreadKind) return full_circle();
  const uint32_t entry = guest::ByteTableEntry(kSpreadBytes, s.kind);
  switch (kSpreads.Case(entry)) {
    case 0:
    case 1: {
      const Real a = Fld(ctx, e + em::kKind), b = Fld(ctx, e + em::kKind + 4);
      s.step = (b - a) / count();
      s.theta = a + s.step * Random(ctx);
      break;
    }
    case 2:
      full_circle();
      break;
    default:
      kSpreads.Call(ctx, entry, {e});
      break;
  }
}

void SpawnOne(X86Context& ctx, Spawn& s) {
  if (s.kind > kLastTableKind) {
    const uint32_t hook = guest::Read32(kEmitterSpawnHook);
    // Without a hook nothing is spawned, but the caller still takes one threshold off the
    // accumulator, so its loop ends.
    if (hook == 0) return;
    game::render_device::Locals frame(ctx, 48);
    guest::Fill(frame.at(), 0, 48);
    // Written as three rows of four floats, one column of the frame per position. The fourth float
    // of each row stays zero, so the hook gets no position here and has the emitter address for
    // it.
    for (uint32_t c = 0; c < 3; ++c) {
      Fstp(frame.at(4 * c), s.frame.c[c].x);
      Fstp(frame.at(16 + 4 * c), s.frame.c[c].y);
      Fstp(frame.at(32 + 4 * c), s.frame.c[c].z);
    }
    guest::CallAddress(ctx, hook, {s.e, frame.at()});
    return;
  }
  switch (kShapes.Case(s.kind)) {
    case 0:
      return Ring(ctx, s);
    case 1:
      return Segment(ctx, s);
    case 2:
      return Orbit(ctx, s);
    case 3:
      return Box(ctx, s);
    case 4:
      return Sphere(ctx, s);
    default:
      kShapes.Call(ctx, s.kind, {s.e});
  }
}

}  // namespace

// The emitter arrives in esi and the remaining accumulator is returned on the x87 stack, also when
// nothing is spawned.
GUEST_FUNCTION(00029690) {
  const uint32_t e = ctx.esi;
  const uint32_t acc_at = e + em::kAccumulator;
  const Real threshold = Threshold(ctx);
  if (Fld(ctx, acc_at) < threshold) {
    x87::Push(ctx, guest::ReadF32(acc_at));
    return guest::Return(ctx);
  }
  const Vec3 v = maths::LoadVec3(ctx, e + em::kVelocity);
  const Real o(ctx, 0.0);
  Spawn s{e,
          static_cast<uint32_t>(guest::Read16(e + em::kControl) & em::kKindBits),
          Identity(ctx),
          Sqrt(v.x * v.x + v.y * v.y + v.z * v.z),
          o,
          o,
          o,
          o,
          false};
  s.frame = BuildFrame(ctx, s);
  // Expresses the frame's z axis as the same two angles TurnOntoVelocity uses, for Orbit to hand
  // to its particles.
  if (s.kind == 2) {
    const Vec3& z = s.frame.c[2];
    s.tilt_x = QuarterAngle(ctx, z.y, z.z);
    const Real rho = z.z * Cos(s.tilt_x) + z.y * Sin(s.tilt_x);
    s.tilt_y = QuarterAngle(ctx, z.x, rho);
  }
  // The sign of the spread selects even spacing; Ring uses its absolute value as the angle.
  s.spread = Fld(ctx, e + em::kSpread) < Zero(ctx);
  if (s.spread) EvenSpread(ctx, s);
  // 2.5 spawns two particles and leaves 0.5 for later frames. The accumulator is read from the
  // emitter on each pass, so a hook that changes it changes the number of passes.
  while (!(Fld(ctx, acc_at) < threshold)) {
    SpawnOne(ctx, s);
    Fstp(acc_at, Fld(ctx, acc_at) - threshold);
  }
  x87::Push(ctx, guest::ReadF32(acc_at));
  guest::Return(ctx);
}
