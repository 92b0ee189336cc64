// The debug text level (bank-0 r12): sub-op 0 opens a quiet section labelled
// by an inline string (a negative level is left alone), sub-op 1 ends every
// quiet section. The sub-op is the case itself; there are no tables.
#include "game/script/family.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr Family kFamily{"debug level", 0xCAC20, 2, nullptr};

uint32_t Body(Command& c, uint32_t sub_op) {
  const uint32_t bank0 = c.Bank0();
  if (sub_op == 1) {
    R(bank0, kDebugLevel) = 0;
    return c.ip + 4;
  }
  if (Signed(bank0, kDebugLevel) >= 0) R(bank0, kDebugLevel) = R(bank0, kDebugLevel) + 1;
  return SkipString(c.ip + 4);
}

}  // namespace

GUEST_FUNCTION(000CAC20) {
  RunFamily(ctx, kFamily, Body);
}
