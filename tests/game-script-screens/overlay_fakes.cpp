// Recording stand-ins for the overlay's sprite services, primitive-group
// builders and the widest display-list writer, so the tests see exactly the
// words a family passes (the real ones keep only the low bits they need).
#include "tests/game-script-screens/screens_fixture.h"

RECORDING(000B3300, 2, 0)
RECORDING(000B3330, 2, 0)
RECORDING(000B3360, 3, 0)
RECORDING(000B3380, 1, 0)
RECORDING(000B33A0, 1, 0)
RECORDING(000B33C0, 1, 0)
RECORDING(000B33E0, 1, 0)
RECORDING(000B3400, 2, 0)
RECORDING(000B3420, 1, 0)
RECORDING(000B3440, 2, 0)
RECORDING(000B3460, 1, 0)
RECORDING(000B3480, 3, 0)
RECORDING(000B34B0, 1, 0)
RECORDING(000B34D0, 1, 0)
RECORDING(000B34F0, 1, 0)
RECORDING(000B3520, 2, 0)
RECORDING(000B3570, 1, 0)
RECORDING(000B3590, 0, 0)
RECORDING(000B3110, 1, 0)
RECORDING(000B3130, 0, 0)
RECORDING(000B6C00, 4, 0)
RECORDING(000B4C10, 1, 0)
RECORDING(000B4C40, 1, 0)
RECORDING(000B4D00, 0, 0)
RECORDING(000B47B0, 7, 0)
// Primitive groups: each builder answers a number of its own.
RECORDING(000B4D10, 1, 0)
RECORDING(000B4D40, 0, 0)
RECORDING(000B4E40, 6, 0x4E40)
RECORDING(000B4EB0, 5, 0x4EB0)
RECORDING(000B5030, 9, 0x5030)
RECORDING(000B6CB0, 9, 0x6CB0)
RECORDING(000B6FB0, 9, 0x6FB0)
RECORDING(000B5260, 6, 0x5260)
RECORDING(000B52D0, 9, 0x52D0)

// The actors' workers the actor field commands hand their values to; the
// two effect starters record their vector's four words in place of its
// address.
RECORDING(00037FB0, 2, 0x37FB)
RECORDING(0003F340, 1, 0)
RECORDING(000698C0, 1, 0)
RECORDING(00069900, 1, 0)
RECORDING(00069930, 1, 0)
RECORDING(00036AB0, 4, 0)
RECORDING(00036C20, 3, 0)
RECORDING(00036C60, 4, 0)
RECORDING(00036D30, 1, 0)
RECORDING(00038CA0, 2, 0)
RECORDING(00038F60, 3, 0)
RECORDING(00038BB0, 2, 0x38BB)
RECORDING(00038130, 2, 0)
RECORDING(00036710, 2, 0)
RECORDING(00036730, 2, 0)
RECORDING(00036760, 2, 0)
RECORDING(00036D50, 3, 0)
RECORDING(0007BF50, 1, 0)
RECORDING(0004F050, 2, 0)
RECORDING(0004B8D0, 2, 0x4B8D)

namespace {
void RecordEffect(X86Context& ctx, uint32_t routine, int count, uint32_t result) {
  screens_test::Seen s{routine, {}};
  for (int i = 0; i < count; ++i) {
    if (i == 3) {
      for (uint32_t k = 0; k < 4; ++k) s.args.push_back(guest::Read32(guest::Arg(ctx, 3) + 4 * k));
    } else {
      s.args.push_back(guest::Arg(ctx, i));
    }
  }
  screens_test::Calls().push_back(s);
  ctx.eax = result;
  guest::Return(ctx);
}
}  // namespace

extern "C" void sub_0004CC10(X86Context& ctx, uint8_t*) {
  RecordEffect(ctx, 0x4CC10, 4, 0xEFF1);
}
extern "C" void sub_0004CD50(X86Context& ctx, uint8_t*) {
  RecordEffect(ctx, 0x4CD50, 6, 0xEFF2);
}
