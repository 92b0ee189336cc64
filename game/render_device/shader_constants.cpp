// Vertex-shader constant uploads in the game's register numbering, and the
// two cached colour registers.
#include "game/maths/guest_floats.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/image_table.h"

using namespace game::render_device;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kMatrixWords = 12;
constexpr uint32_t kRegisterWords = 4;

// The colour routine's six bodies in code order: for the first colour RGB,
// alpha, all; then the same for the second.
constexpr uint32_t kColourCases = 0x35920;
constexpr uint32_t kColourModes = 6;
const guest::JumpTable kColourTable = guest::JumpTable::Ranked(
    "colour register modes", kColourCases, kColourModes, 0x35750, kColourCases);

void Upload(X86Context& ctx, uint32_t reg, uint32_t data, uint32_t words) {
  guest::Call(ctx, sub_000EC380, {words}, {.ecx = reg, .edx = data}, guest::Convention::kStdcall);
}

}  // namespace

// (data, game register): one 3 x 4 matrix.
GUEST_FUNCTION(00035360) {
  Upload(ctx, guest::Arg(ctx, 1) + kRegisterBias, guest::Arg(ctx, 0), kMatrixWords);
  guest::Return(ctx);
}

// (data, device register): one 3 x 4 matrix.
GUEST_FUNCTION(000356B0) {
  Upload(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 0), kMatrixWords);
  guest::Return(ctx);
}

// (data, game register, shape): four registers for -1, one for 2, else
// 3 - shape registers.
GUEST_FUNCTION(00035670) {
  const uint32_t data = guest::Arg(ctx, 0), reg = guest::Arg(ctx, 1) + kRegisterBias;
  const int32_t shape = static_cast<int32_t>(guest::Arg(ctx, 2));
  if (shape == -1) {
    guest::Call(ctx, sub_000EC1F0, {}, {.ecx = reg, .edx = data});
  } else if (shape == 2) {
    guest::Call(ctx, sub_000EC190, {}, {.ecx = reg, .edx = data});
  } else {
    Upload(ctx, reg, data, static_cast<uint32_t>(3 - shape) * kRegisterWords);
  }
  guest::Return(ctx);
}

// (mode, colour): part or all of one cached colour, then the whole colour as
// its register. The untouched floats keep their cached values.
GUEST_FUNCTION(00035750) {
  const uint32_t mode = guest::Arg(ctx, 0), colour = guest::Arg(ctx, 1);
  if (mode >= kColourModes) return guest::Return(ctx);
  const int body = kColourTable.Case(mode);
  if (body == guest::JumpTable::kUnknown) kColourTable.Trap(ctx, mode);

  const uint32_t which = static_cast<uint32_t>(body) / 3;  // first or second colour
  const uint32_t part = static_cast<uint32_t>(body) % 3;   // RGB, alpha, all
  const uint32_t cached = kColourCache + 16 * which;
  const Real k = Fld(ctx, kByteToUnit);
  for (uint32_t i = 0; i < 4; ++i) {
    const bool take = part == 2 || (part == 0 ? i < 3 : i == 3);
    if (take) Fstp(cached + 4 * i, Real(ctx, (colour >> (8 * i)) & 0xFF) * k);
  }
  guest::Call(ctx, sub_000EC190, {}, {.ecx = kColourRegister + which, .edx = cached});
  guest::Return(ctx);
}
