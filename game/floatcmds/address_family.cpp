// The object scripts' address family: copy a word, take an operand's
// address, or take the address of data inside the script.
#include "game/floatcmds/float_family.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kBodies[] = {0x9426D, 0x94282, 0x942B3, 0x942D7};
constexpr guest::JumpTable kCases{"object-script addresses", 0x942FC, kBodies};
constexpr Family kFamily{"object-script addresses", 0x94250, 4, &kCases};

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  const bool single = body == 0x9426D || body == 0x942D7;
  if (!(single ? o.Single() : o.Pair())) return BadOperand(kFamily, c);
  switch (body) {
    case 0x9426D:
      return o.end();
    case 0x94282:
      Store(o[0], Load(o[1]));
      SetResult(c, Load(o[0]));
      return o.end();
    case 0x942B3:
      Store(o[0], o[1]);
      return o.end();
    case 0x942D7:
      Store(o[0], o.end() + o.Inline(0));
      return o.end() + 4;
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00094250) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
