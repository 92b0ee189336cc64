// The print helpers the viewer's pages share: vectors as doubles, a scaled
// vector, a quadruple, and the copy of a matrix column's four words.
#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "runtime/cpu/guest_call.h"

using namespace mode_nine;

namespace {

constexpr uint32_t kTripleFormat = 0x14861C, kQuadFormat = 0x1419F0;
constexpr uint32_t kToDegrees = 0x13FC6C;  // float: the node's internal angles to the shown ones

void Triple(X86Context& ctx, bool scaled) {
  const uint32_t v = guest::Arg(ctx, 0);
  PrintLine line(kTripleFormat);
  for (uint32_t i = 0; i < 3; ++i) {
    const x87::Real x = maths::Fld(ctx, v + 4 * i);
    line.Double(scaled ? x * maths::Fld(ctx, kToDegrees) : x);
  }
  ctx.eax = line.Print(ctx);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0008CEF0) {
  Triple(ctx, false);
}

GUEST_FUNCTION(0008CF20) {
  Triple(ctx, true);
}

GUEST_FUNCTION(0008CF60) {
  const uint32_t v = guest::Arg(ctx, 0);
  PrintLine line(kQuadFormat);
  for (uint32_t i = 0; i < 4; ++i) line.Double(maths::Fld(ctx, v + 4 * i));
  ctx.eax = line.Print(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(0008CEC0) {
  const uint32_t source = guest::Arg(ctx, 0), destination = guest::Arg(ctx, 1);
  for (uint32_t i = 0; i < 4; ++i) {
    guest::Write32(destination + 4 * i, guest::Read32(source + 28 + 4 * i));
  }
  guest::Return(ctx);
}
