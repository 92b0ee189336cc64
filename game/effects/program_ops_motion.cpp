// Particle program operations on the particle itself: motion, scalars, life
// and frame, colour and byte-pair fades, draw flags and program flow.
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/effects/particle_program.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::effects;
namespace pf = game::effects::particle;

namespace {

constexpr uint32_t kFlag40000Bodies[] = {0x31CBB, 0x31CC7, 0x31CD3, 0x31CDF};
constexpr guest::JumpTable kFlag40000{"particle flag 0x40000 forms", 0x322C4, kFlag40000Bodies};
constexpr uint32_t kFlag80000Bodies[] = {0x31D15, 0x31D21, 0x31D2D, 0x31D39};
constexpr guest::JumpTable kFlag80000{"particle flag 0x80000 forms", 0x322D4, kFlag80000Bodies};
// The bits of the float 1.0, the drag factor that changes nothing.
constexpr uint32_t kOneBits = 0x3F800000;

// A byte fade: length, frames left, current and target bytes.
struct Fade {
  // Offsets into the particle record. Length 0 means idle; while the fade runs, current holds the
  // starting bytes and left counts down from length.
  uint32_t length, left, current, target, bytes;
};
constexpr Fade kColourA{pf::kColourALength, pf::kColourALeft, pf::kColourA, pf::kColourATarget, 4};
constexpr Fade kColourB{pf::kColourBLength, pf::kColourBLeft, pf::kColourB, pf::kColourBTarget, 4};
constexpr Fade kPair1{pf::kPair1Length, pf::kPair1Left, pf::kPair1, pf::kPair1Target, 2};
constexpr Fade kPair2{pf::kPair2Length, pf::kPair2Left, pf::kPair2, pf::kPair2Target, 2};
constexpr Fade kPair3{pf::kPair3Length, pf::kPair3Left, pf::kPair3, pf::kPair3Target, 2};

// Brings the current bytes to where the running fade has taken them, in
// 16.16 fixed point.
void Settle(uint32_t p, const Fade& f) {
  const uint32_t length = guest::Read16(p + f.length);
  if (length == 0) return;
  // The share of the way still to go. The frames left don't exceed the length, so the share is at
  // most 65536, and the unsigned product fits 32 bits even for 65535 frames.
  const int32_t frac = static_cast<int32_t>(guest::Read16(p + f.left) * 65536u / length);
  for (uint32_t i = 0; i < f.bytes; ++i) {
    const int32_t c = guest::Read8(p + f.current + i), t = guest::Read8(p + f.target + i);
    // With length 4, 1 frame left, current 200 and target 100, frac is 16384 and the byte becomes
    // 100 + 25 = 125. The frames left aren't touched, so a caller has to restart the fade
    // afterwards or the same progress would be applied twice.
    guest::Write8(p + f.current + i, static_cast<uint8_t>(t + ((frac * (c - t)) >> 16)));
  }
}

void CopyBytes(uint32_t to, uint32_t from, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) guest::Write8(to + i, guest::Read8(from + i));
}

// After new targets: the fade runs again over its length, or lands at once.
void Restart(uint32_t p, const Fade& f) {
  const uint16_t length = guest::Read16(p + f.length);
  if (length != 0) {
    guest::Write16(p + f.left, length);
  } else {
    CopyBytes(p + f.current, p + f.target, f.bytes);
  }
}

// The fade starts of colours and pairs: new length, targets from the
// current bytes with the given ones replaced.
void StartFade(uint32_t p, const Fade& f, uint32_t n, const int (&given)[4], uint32_t count) {
  // Must run before the length is replaced, as it measures progress against the old one.
  Settle(p, f);
  guest::Write16(p + f.length, static_cast<uint16_t>(n));
  // Bytes the program doesn't give, marked -1, get their present shade as target and so hold still
  // during the new fade.
  CopyBytes(p + f.target, p + f.current, f.bytes);
  for (uint32_t i = 0; i < count; ++i) {
    if (given[i] >= 0) guest::Write8(p + f.target + i, static_cast<uint8_t>(given[i]));
  }
  if (n != 0) {
    guest::Write16(p + f.left, static_cast<uint16_t>(n));
  } else {
    CopyBytes(p + f.current, p + f.target, f.bytes);
    guest::Write16(p + f.left, 0);
  }
}

uint8_t ClampedAdd(X86Context& ctx, uint8_t b, Real d) {
  return static_cast<uint8_t>(guest::Call(ctx, sub_0002FED0, {b, guest::F(d.f32())}));
}

// Clears before it sets, so a field of several bits can be replaced in one call, as the draw mode
// operations do.
void SetFlags(uint32_t p, uint32_t clear, uint32_t set) {
  guest::Write32(p + pf::kFlags, (guest::Read32(p + pf::kFlags) & ~clear) | set);
}

// One of the x, y, z operations: a quad for each component bit of the opcode.
void Components(X86Context& ctx, ProgramRun& run, uint32_t field, bool add) {
  for (uint32_t i = 0; i < 3; ++i) {
    // A clear bit has no operand in the program and leaves its component alone: low bits of 5 read
    // two quads, for x and then z.
    if (!(run.opcode & (1u << i))) continue;
    const Real v(ctx, ReadQuadFloat(ctx, run));
    const uint32_t at = run.p + field + 4 * i;
    Fstp(at, add ? Fld(ctx, at) + v : v);
  }
}

void ScaleVelocity(const X86Context& ctx, uint32_t p, Real kx, Real ky, Real kz) {
  const uint32_t v = p + pf::kVelocity;
  Fstp(v, Fld(ctx, v) * kx);
  Fstp(v + 4, Fld(ctx, v + 4) * ky);
  Fstp(v + 8, Fld(ctx, v + 8) * kz);
}

// Shifts the fade targets by random amounts. Each of the four bytes has its own draw, but colours
// a and b share it and so shift together. An offset of 10 and a draw of 0.25 add 2 * 10 * 0.25 =
// 5.
void RandomiseColour(X86Context& ctx, ProgramRun& run, bool a, bool b) {
  int8_t offsets[4];
  for (auto& o : offsets) o = static_cast<int8_t>(ReadByte(run));
  const uint32_t p = run.p;
  // The current bytes are settled first because Restart sets the frames left back to the full
  // length; the fade then goes on from the shade it had reached.
  if (a) Settle(p, kColourA);
  if (b) Settle(p, kColourB);
  for (uint32_t k = 0; k < 4; ++k) {
    const Real v = Real(ctx, 2.0 * offsets[k]) * Random(ctx);
    if (a)
      guest::Write8(p + kColourA.target + k,
                    ClampedAdd(ctx, guest::Read8(p + kColourA.target + k), v));
    if (b)
      guest::Write8(p + kColourB.target + k,
                    ClampedAdd(ctx, guest::Read8(p + kColourB.target + k), v));
  }
  if (a) Restart(p, kColourA);
  if (b) Restart(p, kColourB);
}

// q in {0, 1/n, ..., 1} from r, or r itself without steps.
Real Quantised(X86Context& ctx, uint32_t n, Real r) {
  // Multiplying by n + 1 gives the n + 1 results equal shares of the range. With n = 4, r = 0.5
  // gives 2.5, cut to 2, so 0.5, and r = 0.9 gives 4.5, cut to 4, so 1. r has to stay below 1,
  // since 1 itself would give (n + 1) / n.
  if (n == 0) return r;
  const int32_t k = crt::TruncateToSigned(ctx, (Real(ctx, n + 1) * r).value());
  return Real(ctx, k) / Real(ctx, n);
}

// The low four bits of m choose channels, 0x10 and 0x20 the colours they apply to. An offset byte
// follows for chosen channels alone, so the number of operands depends on m.
void RandomiseChannels(X86Context& ctx, ProgramRun& run) {
  const uint32_t m = ReadByte(run), n = ReadByte(run);
  int8_t offsets[4] = {};
  for (uint32_t k = 0; k < 4; ++k) {
    if (m & (1u << k)) offsets[k] = static_cast<int8_t>(ReadByte(run));
  }
  const uint32_t p = run.p;
  Settle(p, kColourA);
  Settle(p, kColourB);
  // One draw serves the first three channels, which keeps their shifts in proportion; the fourth
  // gets a draw of its own below.
  const Real q = Quantised(ctx, n, Random(ctx));
  auto apply = [&](uint32_t k, Real quantum) {
    const Real v = Real(ctx, 2.0 * offsets[k]) * quantum;
    if (m & 0x10)
      guest::Write8(p + kColourA.target + k,
                    ClampedAdd(ctx, guest::Read8(p + kColourA.target + k), v));
    if (m & 0x20)
      guest::Write8(p + kColourB.target + k,
                    ClampedAdd(ctx, guest::Read8(p + kColourB.target + k), v));
  };
  for (uint32_t k = 0; k < 3; ++k) {
    if (m & (1u << k)) apply(k, q);
  }
  if (m & 8) apply(3, Quantised(ctx, n, Random(ctx)));
  Restart(p, kColourA);
  Restart(p, kColourB);
}

void ColourFade(X86Context& ctx, ProgramRun& run, const Fade& f) {
  const uint32_t n = ReadCount(ctx, run);
  int given[4] = {-1, -1, -1, -1};
  for (uint32_t k = 0; k < 4; ++k) {
    // Low opcode bits say which target bytes follow the count; the others stay -1, which StartFade
    // takes as no change.
    if (run.opcode & (1u << k)) given[k] = ReadByte(run);
  }
  StartFade(run.p, f, n, given, 4);
}

void PairFade(X86Context& ctx, ProgramRun& run, const Fade& f) {
  const uint32_t n = ReadCount(ctx, run), m = ReadByte(run);
  int given[4] = {-1, -1, -1, -1};
  // Bit 1 announces the first byte and bit 8 the second, so the operand is one to three bytes long
  // after the count.
  if (m & 1) given[0] = ReadByte(run);
  if (m & 8) given[1] = ReadByte(run);
  StartFade(run.p, f, n, given, 2);
}

// The operand's low two bits pick the form: 0 clears the bit, 1 sets it, 2 flips it and 3 leaves
// it to a random draw.
void FlagForm(X86Context& ctx, ProgramRun& run, const guest::JumpTable& table, uint32_t bit) {
  const uint32_t form = ReadByte(run) & 3;
  const uint32_t p = run.p;
  switch (table.Case(form)) {
    case 0:
      SetFlags(p, bit, 0);
      break;
    case 1:
      SetFlags(p, 0, bit);
      break;
    case 2:
      guest::Write32(p + pf::kFlags, guest::Read32(p + pf::kFlags) ^ bit);
      break;
    case 3:
      if (Random(ctx) < Fld(ctx, kMidpoint)) {
        SetFlags(p, bit, 0);
      } else {
        SetFlags(p, 0, bit);
      }
      break;
    default:
      table.Call(ctx, form, {p});
  }
}

// Positions are kept relative to the program's start in 16 bits, so a loop start or mark has to
// lie within its first 65536 bytes.
uint16_t Offset(const ProgramRun& run) {
  return static_cast<uint16_t>(run.pc - run.base);
}

}  // namespace

namespace game::effects {

// Carries out one operation and moves run.pc past its operands. An operation must read its
// operands in full even when it ends up changing nothing, since the next byte read is taken as a
// new instruction.
void RunMotionOperation(X86Context& ctx, ProgramRun& run, int operation) {
  const uint32_t p = run.p;
  switch (operation) {
    case 0:  // 0x30551
      return Components(ctx, run, pf::kPosition, false);
    case 1:  // 0x30599
      return Components(ctx, run, pf::kPosition, true);
    case 2:  // 0x30602
      return Components(ctx, run, pf::kVelocity, false);
    case 3:  // 0x3064A
      return Components(ctx, run, pf::kVelocity, true);
    case 4: {  // 0x306ED
      const Real g(ctx, ReadQuadFloat(ctx, run));
      Fstp(p + pf::kGravity, g);
      // The flag lets FreeFlight skip the subtraction when there is no gravity; the drag operation
      // below does the same for a factor of 1.
      return g == Zero(ctx) ? SetFlags(p, pf::kGravityOn, 0) : SetFlags(p, 0, pf::kGravityOn);
    }
    case 5: {  // 0x30725
      const uint32_t k = ReadQuad(ctx, run);
      guest::Write32(p + pf::kDrag, k);
      return k == kOneBits ? SetFlags(p, pf::kDragOn, 0) : SetFlags(p, 0, pf::kDragOn);
    }
    case 6:  // 0x30BD3
      for (uint32_t i = 0; i < 3; ++i) {
        const Real a(ctx, ReadQuadFloat(ctx, run));
        const uint32_t at = p + pf::kPosition + 4 * i;
        // Shifts by between -a and +a: with a = 3, a draw of 0.25 gives 3 * (0.5 - 1) = -1.5. Each
        // axis has its own draw.
        Fstp(at, Fld(ctx, at) + a * (Real(ctx, 2.0) * Random(ctx) - Real(ctx, 1.0)));
      }
      return;
    case 7:  // 0x30C44
      guest::Call(ctx, sub_0002FF90, {ReadQuad(ctx, run)}, {.esi = p});
      return;
    case 8: {  // 0x30D1A
      const Real k(ctx, ReadQuadFloat(ctx, run));
      return ScaleVelocity(ctx, p, k, k, k);
    }
    case 9: {  // 0x31577
      const Real kx(ctx, ReadQuadFloat(ctx, run)), ky(ctx, ReadQuadFloat(ctx, run)),
          kz(ctx, ReadQuadFloat(ctx, run));
      return ScaleVelocity(ctx, p, kx, ky, kz);
    }
    case 10: {  // 0x314E6
      const Real a(ctx, ReadQuadFloat(ctx, run)), b(ctx, ReadQuadFloat(ctx, run));
      const Real s = a + b * Random(ctx);
      const Vec3 v = maths::LoadVec3(ctx, p + pf::kVelocity);
      const Real speed = Sqrt(v.z * v.z + v.y * v.y + v.x * v.x);
      // A particle at or below the resting speed has no usable direction to scale, and dividing by
      // its speed could mean dividing by 0; it keeps its velocity.
      if (speed > Fld(ctx, kRestingSpeed)) {
        const Real k = s / speed;
        ScaleVelocity(ctx, p, k, k, k);
      }
      return;
    }
    case 11: {  // 0x306B3
      const uint32_t n = ReadCount(ctx, run);
      const uint32_t t = ReadQuad(ctx, run);
      guest::Write16(p + pf::kLerpALeft, static_cast<uint16_t>(n));
      guest::Write32(p + pf::kScalarATarget, t);
      // Lerp does nothing with 0 frames left, so an immediate change has to be written here.
      if (n == 0) guest::Write32(p + pf::kScalarA, t);
      return;
    }
    case 12: {  // 0x30D4E
      const uint32_t n = ReadCount(ctx, run);
      const Real t(ctx, ReadQuadFloat(ctx, run)), s(ctx, ReadQuadFloat(ctx, run));
      guest::Write16(p + pf::kLerpALeft, static_cast<uint16_t>(n));
      Fstp(p + pf::kScalarATarget, t + s * Random(ctx));
      // Copies the stored word, not the sum, so value and target hold the same rounded float.
      if (n == 0) guest::Write32(p + pf::kScalarA, guest::Read32(p + pf::kScalarATarget));
      return;
    }
    case 13: {  // 0x30F28
      const uint32_t n = ReadCount(ctx, run);
      const Real d(ctx, ReadQuadFloat(ctx, run));
      guest::Write16(p + pf::kLerpBLeft, static_cast<uint16_t>(n));
      // Adds to the old target, not to the present value, so a change made during a lerp doesn't
      // lose the rest of the earlier one: target 10, value 6 and d = 5 aim for 15.
      Fstp(p + pf::kScalarBTarget, Fld(ctx, p + pf::kScalarBTarget) + d);
      if (n == 0) guest::Write32(p + pf::kScalarB, guest::Read32(p + pf::kScalarBTarget));
      return;
    }
    case 14: {  // 0x31F06
      const Real a(ctx, ReadQuadFloat(ctx, run)), b(ctx, ReadQuadFloat(ctx, run));
      const uint32_t m = ReadByte(run);
      Real e = a;
      if (m != 0) {
        // Picks one of m + 1 even steps from a to a + b: with m = 2, a draw of 0.5 gives 1.5, cut
        // to 1, and so a + b / 2.
        const int32_t k = crt::TruncateToSigned(ctx, (Real(ctx, m + 1) * Random(ctx)).value());
        e = a + Real(ctx, k) * b / Real(ctx, m);
      } else {
        e = a + b * Random(ctx);
      }
      // Target and value shift by the same amount, so a lerp under way keeps the distance it has
      // left.
      Fstp(p + pf::kScalarBTarget, Fld(ctx, p + pf::kScalarBTarget) + e);
      Fstp(p + pf::kScalarB, Fld(ctx, p + pf::kScalarB) + e);
      return;
    }
    case 15: {  // 0x30B76
      const uint32_t base = ReadWord(run), range = ReadWord(run);
      // Base 30, range 20 and a draw of 0.5 give a life of 40; the step that runs this program
      // takes the first frame off it straight away.
      const uint32_t k = crt::TruncateToInt(ctx, (Random(ctx) * Real(ctx, range)).value());
      guest::Write16(p + pf::kLife, static_cast<uint16_t>(base + k));
      return;
    }
    case 16: {  // 0x30BB1
      const int32_t t = ReadByte(run);
      // The larger the operand, the likelier the end.
      if (t >= crt::TruncateToSigned(ctx, (Random(ctx) * Fld(ctx, kEndChanceScale)).value()))
        EndParticle(run);
      return;
    }
    case 17:  // 0x30FC3
      return EndParticle(run);
    case 18: {  // 0x31473
      const uint32_t base = ReadByte(run), range = ReadByte(run);
      guest::Write8(p + pf::kFrame, static_cast<uint8_t>(base));
      const uint32_t frame =
          crt::TruncateToInt(ctx, (Real(ctx, base) + Random(ctx) * Real(ctx, range)).value());
      guest::Write8(p + pf::kFrame, static_cast<uint8_t>(frame));
      CheckFrame(p, frame & 0xFF);
      return;
    }
    case 19:  // 0x306E1
      return SetFlags(p, pf::kFrameValid, 0);
    case 20:  // 0x315E6
      return ColourFade(ctx, run, kColourA);
    case 21:  // 0x316B9
      return ColourFade(ctx, run, kColourB);
    case 22:  // 0x311F4
      return RandomiseColour(ctx, run, true, false);
    case 23:  // 0x31336
      return RandomiseColour(ctx, run, false, true);
    case 24:  // 0x3178C
      return RandomiseColour(ctx, run, true, true);
    case 25:  // 0x3198E
      return RandomiseChannels(ctx, run);
    case 26: {  // 0x30E7C
      const uint32_t n = ReadCount(ctx, run), mode = ReadByte(run);
      // Elements of a braced list are evaluated left to right, so the two bytes are read in
      // program order.
      const int given[4] = {ReadByte(run), ReadByte(run), -1, -1};
      guest::Write8(p + pf::kDrawMode, static_cast<uint8_t>(mode));
      StartFade(p, kPair1, n, given, 2);
      if (n == 0) guest::Write16(p + pf::kPair1Length, 0);
      return;
    }
    case 27:  // 0x31DB8
      return PairFade(ctx, run, kPair2);
    case 28:  // 0x31E5F
      return PairFade(ctx, run, kPair3);
    case 29:  // 0x30D91
      return SetFlags(p, 0, 0x80);
    case 30:  // 0x30D9D
      return SetFlags(p, pf::kDrawModeBits, 0);
    case 31:  // 0x30DA6
      return SetFlags(p, pf::kDrawModeBits, 0x20);
    case 32:  // 0x30DB7
      return SetFlags(p, pf::kDrawModeBits, 0x40);
    case 33:  // 0x30DC8
      return SetFlags(p, 0, pf::kDrawModeBits);
    case 34:  // 0x30F10
      return SetFlags(p, 0, 0x200);
    case 35:  // 0x30F1C
      return SetFlags(p, 0x200, 0);
    case 36:  // 0x31C8E: the list's order is not marked for rebuilding
      return SetFlags(p, 0, pf::kDrawClassOne);
    case 37:  // 0x31C97
      guest::Write8(p + pf::kDrawByte, ReadByte(run));
      return;
    case 38:  // 0x31CA3
      return FlagForm(ctx, run, kFlag40000, 0x40000);
    case 39:  // 0x31CFD
      return FlagForm(ctx, run, kFlag80000, 0x80000);
    case 40:  // 0x31D57
      return SetFlags(p, 0, 0x200000);
    case 41:  // 0x31D63
      return SetFlags(p, 0x200000, 0);
    case 42: {  // 0x31D6F
      const Real v(ctx, ReadQuadFloat(ctx, run));
      // A negative operand turns the parameter off and leaves the stored value as it was.
      if (v < Zero(ctx)) return SetFlags(p, pf::kDrawParameterValid, 0);
      Fstp(p + pf::kDrawParameter, v);
      return SetFlags(p, 0, pf::kDrawParameterValid);
    }
    case 43:  // 0x304B4
      return;
    case 44:  // 0x31F78
      guest::Write8(p + pf::kLoopCount, ReadByte(run));
      // Taken after the count byte, so a jump back lands on the loop's first instruction and
      // doesn't load the count again. A particle has one counter and one start, so a loop inside
      // another would overwrite the outer one's.
      guest::Write16(p + pf::kLoopStart, Offset(run));
      return;
    case 45: {  // 0x31F8F: a count of 0 repeats 256 times
      const uint8_t count = guest::Read8(p + pf::kLoopCount);
      guest::Write8(p + pf::kLoopCount, static_cast<uint8_t>(count - 1));
      // The test uses the count from before the decrement: a count of 3 jumps back at 3 and at 2
      // and falls through at 1, so the body runs three times.
      if (count != 1) run.pc = run.base + guest::Read16(p + pf::kLoopStart);
      return;
    }
    case 46:  // 0x31FA4
      guest::Write16(p + pf::kMark, Offset(run));
      return;
    case 47:  // 0x31FB4
      // Jumps back without a condition, so the stretch from the mark needs a wait or an end in it,
      // or RunProgram reaches its instruction limit and ends the particle.
      run.pc = run.base + guest::Read16(p + pf::kMark);
      return;
  }
}

}  // namespace game::effects

// Adds a float to the low byte of the first argument and clamps the sum before cutting it to an
// integer, so 10 with -25 added gives 0 and doesn't wrap round.
GUEST_FUNCTION(0002FED0) {
  const Real b(ctx, guest::Arg(ctx, 0) & 0xFF);
  Real s = b + maths::FloatArg(ctx, 1);
  if (s < Zero(ctx)) {
    s = Zero(ctx);
  } else if (s > Fld(ctx, kByteCeiling)) {
    s = Fld(ctx, kByteCeiling);
  }
  ctx.eax = crt::TruncateToInt(ctx, s.value());
  guest::Return(ctx);
}

// Turns the velocity of the particle in esi away from its direction by the angle in the first
// argument, to a random side, and keeps its speed.
GUEST_FUNCTION(0002FF90) {
  const uint32_t p = ctx.esi;
  const Real spread = maths::FloatArg(ctx, 0);
  const uint32_t v = p + pf::kVelocity;
  const Real vx = Fld(ctx, v), vy = Fld(ctx, v + 4), vz = Fld(ctx, v + 8);
  const Real speed = Sqrt(vz * vz + vy * vy + vx * vx);
  const Real t1 = QuarterAngle(ctx, vy, vz);
  const Real s1 = Sin(t1), c1 = Cos(t1);
  const Real t = c1 * vz + s1 * vy;
  const Real t2 = QuarterAngle(ctx, vx, t);
  const Real s2 = Sin(t2), c2 = Cos(t2);
  const Real phi = Random(ctx) * Fld(ctx, kFullTurn);
  // The new velocity is first built round an axis of its own: c along it, a and b across it. Their
  // squares add up to speed squared; speed 2 and a spread of pi/6 give cone 1 and c about 1.73.
  const Real cone = speed * Sin(spread);
  const Real a = cone * Cos(phi), b = cone * Sin(phi), c = speed * Cos(spread);
  // Two turns, by t2 and then by t1, bring that axis into the particle's space. Turns don't change
  // length, so the speed is kept.
  const Real lean = c * c2 - a * s2;
  Fstp(v, a * c2 + c * s2);
  Fstp(v + 4, lean * s1 + b * c1);
  Fstp(v + 8, lean * c1 - b * s1);
  guest::Return(ctx);
}
