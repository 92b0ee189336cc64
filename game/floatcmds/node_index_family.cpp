// The node family's twin whose node indexes and node selectors come from
// operands, so a script can compute them: node vectors, node flags and a
// local matrix pointed along a direction.
#include "game/floatcmds/group_models.h"
#include "game/floatcmds/node_family.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

using x87::Real;

constexpr uint32_t kBodies[] = {0x9A113, 0x9A213, 0x9A2BB};
constexpr guest::JumpTable kCases{"object-script node indexes", 0x9A33C, kBodies};
constexpr Family kFamily{"object-script node indexes", 0x9A0F0, 5, &kCases};

// The value of the second operand serves as a node index in one body and a node selector in
// another, while the last body uses that operand's address as a vector.
uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  OperandList o(c);
  if (!o.Pair()) return BadOperand(kFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0]));
  const uint32_t b = Load(o[1]);
  switch (body) {
    case 0x9A113: {
      if (!o.Next()) return BadOperand(kFamily, c);
      const uint32_t sub_op = c.SubOp(), q = o[2];
      // sub_op indexes fields below, so it has to be checked first. A rejected command still
      // returns the operand end, which keeps the script reading at the right word.
      if (sub_op > 2 || !Usable(q)) return o.end();
      const uint32_t fields[] = {node_field::kPosition, node_field::kScale, node_field::kScaled};
      const Real s(ctx, guest::ReadF32(kFixedScale));
      ForMembers(c.env, n, [&](uint32_t m) {
        const uint32_t field = NodeOf(Attached(m), b) + fields[sub_op];
        for (uint32_t i = 0; i < 3; ++i) {
          if (sub_op == 2) {
            guest::WriteF32(field + 4 * i, (LoadF(ctx, q + 4 * i) * s).f32());
          } else {
            // Position and scale are copied as raw words, so their bits arrive unchanged; only the
            // field kept multiplied by S goes through float arithmetic.
            guest::Write32(field + 4 * i, guest::Read32(q + 4 * i));
          }
        }
      });
      return o.end();
    }
    case 0x9A213: {
      const uint32_t set = o.Inline(0), clear = o.Inline(1);
      ForMembers(c.env, n, [&](uint32_t m) {
        ForNodes(m, static_cast<int32_t>(b), [&](uint32_t node) {
          // Set is applied before clear, so a bit named in both ends up clear: flags 1 with set 6
          // and clear 4 become 7, then 3.
          guest::Write32(node, (guest::Read32(node) | set) & ~clear);
        });
      });
      return o.end() + 8;
    }
    default: {  // 0x9A2BB
      // The node index is an inline word here and b goes unused. Both exits step over the two
      // inline words.
      const uint32_t j = o.Inline(0), axis = o.Inline(1), v = o[1];
      if (!Usable(v)) return o.end() + 8;
      ForMembers(c.env, n, [&](uint32_t m) {
        guest::Call(ctx, sub_0009E1F0, {NodeOf(Attached(m), j) + node_field::kLocal, axis, v});
      });
      return o.end() + 8;
    }
  }
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(0009A0F0) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
