// The node family's dispatch and its commands on node and item flags and on
// the four-float fields of a node. The position, scale and orientation sums
// and scalings are single-precision vector operations; values of the +52
// field go through the x87 with the fixed scale S.
#include "game/floatcmds/node_family.h"
#include "game/floatcmds/group_models.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

using x87::Real;

constexpr uint32_t kActorGroundHeight = 340;
constexpr uint32_t kLocalY = node_field::kLocal + 28;

// The field a run of sub-ops chooses: position, scale, orientation, +52.
constexpr uint32_t kFields[] = {node_field::kPosition, node_field::kScale, node_field::kOrientation,
                                node_field::kScaled};

// The scale is read from guest memory at each use, so a change to that word takes effect at once.
Real S(const X86Context& ctx) {
  return Real(ctx, guest::ReadF32(kFixedScale));
}

// The field of 0x97F6D and 0x98981's selector, or 0.
uint32_t SelectedField(uint32_t w) {
  // Only the low half selects the field. The upper half carries the component mask that
  // FlagsAndFields tests, and orientation has no selector value here.
  switch (w & 0xFFFF) {
    case 64:
      return node_field::kPosition;
    case 128:
      return node_field::kScale;
    case 256:
      return node_field::kScaled;
  }
  return 0;
}

uint32_t FlagsAndFields(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const uint32_t sub_op = c.SubOp();
  OperandList o(c);
  // These bodies take a pair: member selector and an address. The others resolve one operand, so
  // o[1] keeps its initial 0 and they leave b unused.
  const bool pair =
      body == 0x97206 || body == 0x9749A || body == 0x97622 || body == 0x97F6D || body == 0x98981;
  if (!(pair ? o.Pair() : o.Single())) return BadOperand(kNodeFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0]));
  const uint32_t b = o[1];
  auto inl = [&](uint32_t i) { return o.Inline(i); };
  // J is a plain node index here: the negative and 0x7FFFFFFF selectors of ForNodes do not apply.
  // Members are still picked by n, which may be negative for all of them.
  auto each_node_j = [&](auto f) {
    const uint32_t j = inl(0);
    ForMembers(c.env, n, [&](uint32_t m) { f(NodeOf(Attached(m), j)); });
  };
  switch (body) {
    case 0x96D1A: {
      const int32_t m = static_cast<int32_t>(inl(0));
      const uint32_t set = inl(1), clear = inl(2);
      ForMembers(c.env, n, [&](uint32_t member) {
        ForNodes(member, m, [&](uint32_t node) {
          // Clearing comes after setting, so a bit present in both masks ends up clear.
          guest::Write32(node, (guest::Read32(node) | set) & ~clear);
        });
      });
      return o.end() + 12;
    }
    case 0x97B5A: {
      const int32_t m = static_cast<int32_t>(inl(0)), k = static_cast<int32_t>(inl(1));
      const uint32_t set = inl(2), clear = inl(3), toggle = inl(4);
      ForMembers(c.env, n, [&](uint32_t member) {
        ForNodes(member, m, [&](uint32_t node) {
          ForItems(node, k, [&](uint32_t it) {
            const uint32_t a = it + item::kFlags;
            // The toggle acts last, on the result of set and clear. A bit in both set and toggle
            // ends clear, while a bit in both clear and toggle ends set.
            guest::Write32(a, ((guest::Read32(a) | set) & ~clear) ^ toggle);
          });
        });
      });
      return o.end() + 20;
    }
    case 0x97088:
      // Four sub-ops share this body and sub_op - 6 indexes kFields, so 8 means orientation.
      // Outside the range nothing is written, but the five inline words are still stepped over.
      if (sub_op >= 6 && sub_op <= 9) {
        // w is the address of the four inline values, which follow the node index; the call below
        // needs an address rather than the values.
        const uint32_t w = o.end() + 4, field = kFields[sub_op - 6];
        each_node_j([&](uint32_t node) {
          if (sub_op == 6) {
            for (uint32_t i = 0; i < 4; ++i) guest::Write32(node + field + 4 * i, inl(1 + i));
          } else if (sub_op == 9) {
            for (uint32_t i = 0; i < 4; ++i)
              guest::WriteF32(node + field + 4 * i,
                              (Real(ctx, guest::ReadF32(w + 4 * i)) * S(ctx)).f32());
          } else {
            guest::Call(ctx, sub_0006DFB0, {node + field, w});
          }
        });
      }
      return o.end() + 20;
    case 0x97206:
      // An unusable address skips the writes only. The return still passes the node index, so the
      // script goes on instead of holding.
      if (sub_op >= 10 && sub_op <= 13 && Usable(b)) {
        const uint32_t field = kFields[sub_op - 10];
        each_node_j([&](uint32_t node) {
          if (sub_op == 13) {
            for (uint32_t i = 0; i < 4; ++i)
              guest::WriteF32(node + field + 4 * i, (LoadF(ctx, b + 4 * i) * S(ctx)).f32());
          } else {
            // Three words are copied here, so the node's fourth word keeps its value; the +52
            // branch above writes all four.
            for (uint32_t i = 0; i < 3; ++i)
              guest::Write32(node + field + 4 * i, guest::Read32(b + 4 * i));
          }
        });
      }
      return o.end() + 4;
    case 0x97321:
    case 0x9749A: {
      const uint32_t first = body == 0x97321 ? 14 : 18;
      // 0x97321 takes its four values inline after the node index, 0x9749A from the address in the
      // second operand. That is also why the two step over 20 and 4 bytes.
      const uint32_t q = body == 0x97321 ? o.end() + 4 : b;
      if (sub_op >= first && sub_op <= first + 3 && Usable(q)) {
        const uint32_t field = kFields[sub_op - first];
        each_node_j([&](uint32_t node) {
          for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t at = node + field + 4 * i;
            const float v = guest::ReadF32(q + 4 * i);
            // first + 3 is the sub-op for the +52 field, the only one that needs S. The other
            // three add the four floats unscaled.
            if (sub_op != first + 3) {
              guest::WriteF32(at, guest::ReadF32(at) + v);
            } else if (body == 0x97321) {
              guest::WriteF32(at, (LoadF(ctx, at) + Real(ctx, v) * S(ctx)).f32());
            } else {
              guest::WriteF32(at, (Real(ctx, v) * S(ctx)).f32());
            }
          }
        });
      }
      return o.end() + (body == 0x97321 ? 20 : 4);
    }
    case 0x97622:
      if ((sub_op == 22 || sub_op == 23) && Usable(b)) {
        // The factor is read once before any write, so it stays the same even if its address lies
        // inside a field being scaled.
        const float s = guest::ReadF32(b);
        const uint32_t field = sub_op == 22 ? node_field::kPosition : node_field::kScale;
        each_node_j([&](uint32_t node) {
          for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t at = node + field + 4 * i;
            guest::WriteF32(at, guest::ReadF32(at) * s);
          }
        });
      }
      return o.end() + 4;
    case 0x97F6D:
    case 0x98981: {
      // Bits 16 to 18 of w choose the components: 0x00050040 selects position, components 0 and 2.
      // The same scalar at b is used for each chosen component.
      const uint32_t w = inl(1), field = SelectedField(w);
      if (field == 0 || !Usable(b)) return o.end() + 8;
      // In 0x98981 sub-op 34 adds the step and any other subtracts it. 0x97F6D overwrites the
      // component and does not use sigma.
      const Real sigma(ctx, body == 0x97F6D || sub_op == 34 ? 1.0 : -1.0);
      for (uint32_t comp = 0; comp < 3; ++comp) {
        if ((w >> (16 + comp) & 1) == 0) continue;
        each_node_j([&](uint32_t node) {
          const uint32_t at = node + field + 4 * comp;
          if (body == 0x97F6D) {
            if (field == node_field::kScaled) {
              guest::WriteF32(at, (LoadF(ctx, b) * S(ctx)).f32());
            } else {
              guest::Write32(at, guest::Read32(b));
            }
            // This leaves the lambda for one node only; the remaining nodes and components are
            // still visited.
            return;
          }
          Real step = LoadF(ctx, b);
          if (field == node_field::kScaled) step = step * S(ctx);
          guest::WriteF32(at, (LoadF(ctx, at) + sigma * step).f32());
        });
      }
      return o.end() + 8;
    }
    case 0x97E16: {
      const uint32_t actor = guest::Read32(c.env + group::kActor);
      const uint32_t ground = guest::Read32(actor + kActorGroundHeight);
      // The height is copied as a raw word, so its bits reach each node without any float
      // conversion.
      each_node_j([&](uint32_t node) { guest::Write32(node + kLocalY, ground); });
      return o.end() + 4;
    }
  }
  return NoCommand(kNodeFamily, c);
}

// Each handler is tried only if the one before returned kNotMine. FlagsAndFields has to come last,
// because it ends in NoCommand for a body it does not know instead of passing it on.
uint32_t Body(Command& c, uint32_t body) {
  uint32_t next = NodeRandomCommand(c, body);
  if (next == kNotMine) next = NodeMatrixCommand(c, body);
  if (next == kNotMine) next = FlagsAndFields(c, body);
  return next;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00096CF0) {
  game::script::RunFamily(ctx, game::floatcmds::kNodeFamily, game::floatcmds::Body);
}
