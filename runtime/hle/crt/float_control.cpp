// The run-time library's floating-point control (new bits, mask) -> the
// resulting control word. The game uses it for the precision field only, so
// only that field is kept: in the run-time's word bit 0x20000 asks for
// single precision and bit 0x10000, alone, for double; with neither the x87
// computes in extended precision. The game's own call sets 0x30000 under
// the mask 0x20000, and from then on its floats round to single precision.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace {

constexpr uint32_t kPrecisionField = 0x30000;
constexpr uint32_t kSingle = 0x20000, kDouble = 0x10000;
constexpr uint16_t kX87PrecisionShift = 8, kX87PrecisionBits = 3 << kX87PrecisionShift;
constexpr uint16_t kX87Single = 0, kX87Double = 2, kX87Extended = 3;

uint32_t RuntimeWord(uint16_t x87) {
  switch ((x87 & kX87PrecisionBits) >> kX87PrecisionShift) {
    case kX87Single:
      return kSingle;
    case kX87Double:
      return kDouble;
    default:
      return 0;
  }
}

uint16_t X87Word(uint16_t x87, uint32_t word) {
  const uint16_t pc = (word & kSingle) ? kX87Single : (word & kDouble) ? kX87Double : kX87Extended;
  return static_cast<uint16_t>((x87 & ~kX87PrecisionBits) | (pc << kX87PrecisionShift));
}

}  // namespace

GUEST_REPLACEMENT(000E3FA7) {
  const uint32_t bits = guest::Arg(ctx, 0);
  const uint32_t mask = guest::Arg(ctx, 1) & kPrecisionField;
  const uint32_t word = (RuntimeWord(ctx.fpu_control) & ~mask) | (bits & mask);
  ctx.fpu_control = X87Word(ctx.fpu_control, word);
  ctx.eax = word;
  guest::Return(ctx);
}
