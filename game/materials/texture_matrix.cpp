// Material texture matrices, their vertex-shader constants by coordinate
// kind, and the hand-out of stages, constant registers and coordinate sets
// when a model's shading graph is built.
#include "game/classes/class_registry.h"
#include "game/debug/debug_print.h"
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/matrix_builders.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::materials;
using game::render_device::Locals;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Slot 5 turns a divisor whose magnitude is below the float stored here into a scale of 0. This
// and the next three lines hold image addresses to be read through Fld or uploaded from, not the
// values themselves.
constexpr uint32_t kSmallestDivisor = 0x13FDA8;
constexpr uint32_t kOne = 0x13FD18, kZero = 0x13FC68, kHalf = 0x13FD00;
constexpr uint32_t kNormalScale = 0x140C98;
constexpr uint32_t kLightScale = 0x140CA0;
constexpr uint32_t kNoLightOwnBase = 0x14C6BC, kNoLightGivenBase = 0x14C6EC;
constexpr uint32_t kViewMatrix = 84;

// Upload shapes of the constant wrapper.
constexpr uint32_t kThreeRegisters = 0, kTwoRegisters = 1;

// Bodies 0 to 6 answer 1 to 7 and the last one answers 0, so a position in this list is not the
// counter it belongs to.
constexpr uint32_t kCounterBodies[] = {0x24DC0, 0x24DC6, 0x24DCC, 0x24DD2,
                                       0x24DD8, 0x24DDE, 0x24DE4, 0x24DEA};

constexpr uint32_t kBaseBodies[] = {0x23F8C, 0x23F92, 0x23F98, 0x23F9E,
                                    0x23FA4, 0x23FAA, 0x23FB0, 0x23FB6};

constexpr uint32_t kBaseAssertSource = 0x140C54, kBaseAssertText = 0x140C80, kBaseAssertLine = 599;

constexpr uint32_t kStages = 8;

// The stage or set number of a counter: n for 0..7 by the image's table, 0
// beyond.
uint32_t Map(X86Context& ctx, uint32_t n) {
  return guest::Call(ctx, sub_00024DB0, {n});
}

uint32_t BaseOf(X86Context& ctx, uint32_t stage) {
  return guest::Call(ctx, sub_00023F80, {}, {.eax = stage});
}

void Upload(X86Context& ctx, uint32_t data, uint32_t reg, uint32_t shape) {
  guest::Call(ctx, sub_00035670, {data, reg, shape});
}

// The constants of material `m` at register `reg`; `no_light` is the block
// uploaded by a light-based material when no directional light exists.
void UploadConstants(X86Context& ctx, uint32_t m, uint32_t reg, uint32_t no_light) {
  const Material mat{m};
  if (mat.kind() == kLastStage) return;
  // The property setter only raises this flag, so several changed terms cost a single rebuild. The
  // rebuild goes through the descriptor's slot, and the slot 5 routine below does not clear the
  // flag, so it has to be cleared here afterwards.
  if (mat.flags() & kMatrixStale) {
    guest::CallAddress(ctx, game::classes::Descriptor{guest::Read32(m)}.slot(kMatrixSlot), {m});
    mat.word(kFlags) = mat.flags() & ~kMatrixStale;
  }
  const uint32_t matrix = m + kMatrix;
  // The 64 bytes hold three output rows of four floats, followed by the light vector at offset 48.
  Locals l(ctx, 64);
  const uint32_t out = l.at(0), d = l.at(48);
  switch (mat.kind()) {
    case kNormal: {
      // An output row dotted with (x, y, z, 1) equals the matrix row applied to (x * kHalf +
      // kHalf, y * kNormalScale + kHalf, 1, 1). Folding that remap into the rows is why the last
      // term gathers both kHalf products and the two remaining columns.
      const Real k0 = Fld(ctx, kHalf), k1 = Fld(ctx, kNormalScale);
      for (uint32_t r = 0; r < 3; ++r) {
        const uint32_t row = matrix + 16 * r;
        const Real r0 = Fld(ctx, row), r1 = Fld(ctx, row + 4);
        Fstp(out + 16 * r, r0 * k0);
        Fstp(out + 16 * r + 4, r1 * k1);
        guest::WriteF32(out + 16 * r + 8, 0.0f);
        Fstp(out + 16 * r + 12, r0 * k0 + r1 * k0 + Fld(ctx, row + 8) + Fld(ctx, row + 12));
      }
      Upload(ctx, out, reg, kThreeRegisters);
      break;
    }
    case kLightBased: {
      const uint32_t light = guest::Call(ctx, sub_0001A390, {game::lights::kDirectional});
      // With no light there is no direction to work from, so the caller's fixed block fills the
      // registers.
      if (light == 0) {
        Upload(ctx, no_light, reg, kThreeRegisters);
        break;
      }
      guest::Call(ctx, sub_00019900, {light, d});
      const uint32_t view = guest::Call(ctx, sub_000135D0);
      guest::Call(ctx, sub_00033730, {view + kViewMatrix, d, d});
      // The z offset is meant for the vector after the view's matrix, so it must stay between the
      // two calls.
      Fstp(d + 8, Fld(ctx, d + 8) - Fld(ctx, kOne));
      guest::Call(ctx, sub_00033830, {d, d});
      const Real s = Fld(ctx, kLightScale);
      const Real dx = Fld(ctx, d) * s, dy = Fld(ctx, d + 4) * s, dz = Fld(ctx, d + 8) * s;
      const Real k0 = Fld(ctx, kHalf);
      for (uint32_t r = 0; r < 2; ++r) {
        // Only the first and last matrix columns take part. With c = x * dx + y * dy + z * dz +
        // kHalf, row r yields a * c + t, so both texture coordinates come from one value.
        const Real a = Fld(ctx, matrix + 16 * r), t = Fld(ctx, matrix + 16 * r + 12);
        Fstp(out + 16 * r, dx * a);
        Fstp(out + 16 * r + 4, dy * a);
        Fstp(out + 16 * r + 8, dz * a);
        Fstp(out + 16 * r + 12, a * k0 + t);
      }
      // This row dotted with (x, y, z, 1) is 1 for every input, which keeps the third coordinate
      // constant.
      const float last[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      guest::WriteBytes(out + 32, last, sizeof last);
      Upload(ctx, out, reg, kThreeRegisters);
      break;
    }
    case kCamera: {
      const uint32_t view = guest::Call(ctx, sub_000135D0);
      const uint32_t inverse = guest::Call(ctx, sub_00013FD0, {view});
      // The product goes to the local block, so the stored matrix stays usable for later draws
      // without a rebuild.
      guest::Call(ctx, sub_00032870, {matrix, inverse, out});
      Upload(ctx, out, reg, kThreeRegisters);
      break;
    }
    default:
      Upload(ctx, matrix, reg, (mat.flags() & kMultiStage) ? kTwoRegisters : kThreeRegisters);
      break;
  }
}

}  // namespace

const guest::JumpTable game::materials::kStageNumberTable{"stage numbers", 0x24DF0, kCounterBodies};
const guest::JumpTable game::materials::kConstantBaseTable{"constant bases", 0x23FD8, kBaseBodies};

// Slot 5 (material): translation, then rotation, then scale.
GUEST_FUNCTION(00024000) {
  const uint32_t m = guest::Arg(ctx, 0);
  const Real small = Fld(ctx, kSmallestDivisor);
  // The scale is repeat over divisor with the divisor's sign kept: repeat 2 and divisor -0.5 give
  // -4. A divisor too close to zero gives 0 instead of a huge quotient.
  const auto scale = [&](uint32_t repeat, uint32_t divisor) {
    const Real d = Fld(ctx, m + divisor);
    const Real magnitude = d < Real(ctx, 0.0) ? -d : d;
    if (magnitude < small) return Real(ctx, 0.0);
    return Real(ctx, guest::Read8(m + repeat)) / d;
  };
  const Real su = scale(kURepeat, kUDivisor), sv = scale(kVRepeat, kVDivisor);
  Real w = Fld(ctx, kZero);
  // Translation comes before scale, so the extra v shift is stated in unscaled units. With repeat
  // 4 and divisor 2, sv is 2 and w is 0.5, which the scale turns into a shift of one whole unit
  // when there is no rotation.
  if (static_cast<int32_t>(guest::Read32(m + kVAddress)) == 2) {
    w = Fld(ctx, kOne) / (Real(ctx, guest::Read8(m + kVRepeat)) / Fld(ctx, m + kVDivisor));
  }
  const uint32_t matrix = m + kMatrix;
  guest::Call(ctx, sub_00032D80,
              {matrix, guest::F((-Fld(ctx, m + kUOffset)).f32()),
               guest::F((-(w + Fld(ctx, m + kVOffset))).f32()), guest::Read32(m + kWOffset)});
  // Sixteen bytes for the angles and 48 for a 3 x 4 matrix, which is used first for the rotation
  // and then for the scale.
  Locals l(ctx, 64);
  const uint32_t angles = l.at(0), r = l.at(16);
  guest::Write32(angles, guest::Read32(m + kAngleX));
  guest::Write32(angles + 4, guest::Read32(m + kAngleY));
  guest::WriteF32(angles + 8, -guest::ReadF32(m + kAngleZ));
  guest::Call(ctx, sub_0001BAE0, {r, angles});
  // The destination is also the second operand, so each product accumulates in the material's own
  // matrix. Swapping the two products would change the result whenever the scales differ.
  guest::Call(ctx, sub_00032870, {r, matrix, matrix});
  guest::Call(ctx, sub_00032DC0,
              {r, guest::F(su.f32()), guest::F(sv.f32()), guest::Read32(m + kWScale)});
  guest::Call(ctx, sub_00032870, {r, matrix, matrix});
  guest::Return(ctx);
}

// eax material: the constants at the material's own base.
GUEST_FUNCTION(00024FB0) {
  const uint32_t m = ctx.eax;
  UploadConstants(ctx, m, guest::Read32(m + kRegisterBase), kNoLightOwnBase);
  guest::Return(ctx);
}

// eax material, (register): the constants at the given base.
GUEST_FUNCTION(00025230) {
  // The material's stored register base is neither read nor changed, so a caller can place its
  // constants at another stage's registers.
  UploadConstants(ctx, ctx.eax, guest::Arg(ctx, 0), kNoLightGivenBase);
  guest::Return(ctx);
}

// (n) -> n for 0..7 through the image's table, 0 beyond.
GUEST_FUNCTION(00024DB0) {
  const uint32_t n = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (n < kStages) {
    const int body = kStageNumberTable.CaseOrTrap(ctx, n);
    // Body 2 gives 3, for example, while body 7 gives 0 and thus serves counter 0.
    ctx.eax = body < 7 ? static_cast<uint32_t>(body) + 1 : 0;
  }
  guest::Return(ctx);
}

// eax n -> 64 + 3n; past stage 7 an assertion is reported and 0 returned.
GUEST_FUNCTION(00023F80) {
  const uint32_t n = ctx.eax;
  if (n >= kStages) {
    guest::Call(ctx, sub_000147D0, {kBaseAssertSource, kBaseAssertLine, kBaseAssertText});
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const int body = kConstantBaseTable.CaseOrTrap(ctx, n);
  // Bases lie three apart because an upload takes up to three registers: body 2 gives 70, covering
  // 70 to 72.
  ctx.eax = 64 + 3 * static_cast<uint32_t>(body);
  guest::Return(ctx);
}

// (first) -> coordinate sets used: stages, bases and sets for the chain.
GUEST_FUNCTION(00025830) {
  const uint32_t first = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (first == 0) return guest::Return(ctx);
  uint32_t last_stage = 0, multi = 0;
  for (uint32_t m = first; m != 0; m = Material{m}.next()) {
    const Material mat{m};
    // The last match of each sort wins. The kind is tested first, so a material that is both
    // counts as the last-stage one.
    if (mat.kind() == kLastStage)
      last_stage = m;
    else if (mat.flags() & kMultiStage)
      multi = m;
  }
  // Stages are held back for the special materials before any are handed out: with both present,
  // five ordinary materials fit.
  const uint32_t limit = kStages - (last_stage ? 1 : 0) - (multi ? 2 : 0);
  uint32_t s = 0, t = 0;
  for (uint32_t m = first; m != 0; m = Material{m}.next()) {
    const Material mat{m};
    if (m == last_stage || m == multi) continue;
    if (mat.kind() == kLastStage || (mat.flags() & kMultiStage)) {
      mat.word(kStage) = kNotApplied;
      continue;
    }
    if (s >= limit) {
      mat.word(kStage) = kNotApplied;
      continue;
    }
    const uint32_t stage = Map(ctx, s++);
    mat.word(kStage) = stage;
    mat.word(kRegisterBase) = BaseOf(ctx, stage);
    // Normal, light and camera materials take the lowest sets, and plain ones wait for the next
    // loop. A plain material followed by a camera one gets stages 0 and 1 but sets 1 and 0.
    if (mat.kind() >= kNormal && mat.kind() <= kCamera) mat.word(kCoordinateSet) = Map(ctx, t++);
  }
  for (uint32_t m = first; m != 0; m = Material{m}.next()) {
    const Material mat{m};
    if (mat.word(kStage) == kNotApplied || m == last_stage || m == multi) continue;
    if (mat.kind() == kPlain && (mat.flags() & kMultiStage) == 0) {
      mat.word(kCoordinateSet) = Map(ctx, t++);
    }
  }
  if (multi != 0) {
    const Material q{multi};
    q.word(kStage) = Map(ctx, s++);
    q.word(kRegisterBase) = kMultiStageBase;
    q.word(kCoordinateSet) = Map(ctx, t);
    // The multi-stage material owns two sets but moves the stage counter by one, so the last-stage
    // material sits directly after it.
    t += 2;
  }
  if (last_stage != 0) {
    const Material k{last_stage};
    // No register base is stored, because UploadConstants returns at once for this kind.
    k.word(kStage) = Map(ctx, s);
    k.word(kCoordinateSet) = Map(ctx, t++);
  }
  ctx.eax = t;
  guest::Return(ctx);
}
