/*
 * Gives a stage's constant operands a place in a shared register plan and rewrites them to read
 * it, then lets readers skip stages that only pass such a place on. PlaceConstants chooses between
 * selector and temporary and reaches the placing functions through the guest entries at the end.
 * The plan bytes, and the register and component kept in each ConstNode, carry choices from stage
 * to stage. CompileStages places constants for its stages before bypassing, because the bypass
 * looks for operands already rewritten to a register or selector.
 */
#include "game/shading/constants.h"

#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

namespace {

// Two bytes per register: register 5 has its colour byte at 10 and its alpha byte at 11. The
// colour byte counts components taken, 3 meaning full; the alpha byte is 0 while free.
struct Plan {
  uint32_t at;
  guest::Ref<uint8_t> colour(int r) const { return guest::At<uint8_t>(at + 2 * r); }
  guest::Ref<uint8_t> alpha(int r) const { return guest::At<uint8_t>(at + 2 * r + 1); }
};

uint8_t Code(uint32_t table, uint32_t entry) {
  return guest::Read8(table + 4 * entry);
}

// A free place for a constant, found before anything is taken.
struct Place {
  int reg = -1;
  int component = 0;
  bool alpha_byte = false;  // takes the register's alpha byte, else one colour component
};

// Alpha of constant registers 1..3 first, then a colour component of 0..3.
Place ComponentPlace(Plan plan) {
  for (int r = 1; r <= 3; ++r) {
    if (plan.alpha(r) == 0) return {r, 3, true};
  }
  // The count doubles as the next free component. From an empty plan, three scalars take the alpha
  // of registers 1, 2 and 3; the fourth gets register 0 component 0, the fifth component 1.
  for (int r = 0; r <= 3; ++r) {
    if (plan.colour(r) < 3) return {r, plan.colour(r), false};
  }
  return {};
}

// The plan must not change between ComponentPlace and this call, or the component recorded in K
// would no longer match the count raised here.
void Take(Plan plan, Place p, ConstNode k) {
  if (p.alpha_byte) {
    plan.alpha(p.reg) = 1;
  } else {
    plan.colour(p.reg) += 1;
  }
  k.reg() = static_cast<uint8_t>(p.reg);
  k.component() = static_cast<uint8_t>(p.component);
}

// The temporary register 4..7 of K: a placed K keeps its register when that
// is a temporary (-1 otherwise); else the first whose alpha byte (component
// 3) or whose colour (component 0) is free, or -1.
int Temporary(Plan plan, ConstNode k, bool alpha_byte) {
  // A constant already in 0..3 is refused rather than moved, since operands rewritten earlier hold
  // codes for its old place.
  if (k.reg() != kNone) return k.reg() >= 4 ? k.reg() : -1;
  for (int r = 4; r <= 7; ++r) {
    if (alpha_byte) {
      if (plan.alpha(r) != 0) continue;
      plan.alpha(r) = 1;
    } else {
      if (plan.colour(r) != 0) continue;
      plan.colour(r) = 3;
    }
    k.reg() = static_cast<uint8_t>(r);
    k.component() = alpha_byte ? 3 : 0;
    return r;
  }
  return -1;
}

// A half's selector reads one constant: a second constant with another code
// cannot share it.
bool SelectorTaken(guest::Ref<uint8_t> selector, uint8_t code) {
  return selector != kNone && selector != code;
}

}  // namespace

// Only the operand's kind and register code change. Its source still names the ConstNode, which
// BypassPassThroughs needs when it adds a use.
int PlaceColourTemporary(uint32_t stage, int index, uint32_t plan_at) {
  const Operand o = StageNode{stage}.operand(kColour, index);
  const ConstNode k{o.source()};
  const bool scalar = k.kind() == kScalarKind;
  const int reg = Temporary(Plan{plan_at}, k, scalar);
  if (reg < 0) return -1;
  o.kind() = kRegister;
  o.reg() = Code(scalar ? kScalarTemporaryCodes : kColourTemporaryCodes, reg);
  return 0;
}

// Each failure returns before the plan, K, the selector or the operand is written, so the caller
// can still try a temporary.
int PlaceColourSelector(uint32_t stage, int index, uint32_t plan_at) {
  const StageNode s{stage};
  const Operand o = s.operand(kColour, index);
  const ConstNode k{o.source()};
  const Plan plan{plan_at};
  const bool scalar = k.kind() == kScalarKind;
  uint8_t code;
  if (k.reg() != kNone) {
    if (k.reg() >= 4) return -1;
    // Component codes are indexed four to a register: register 2, component 3 is entry 11, at
    // table + 44.
    code = scalar ? Code(kComponentSelectors, 4 * k.reg() + k.component())
                  : Code(kRegisterSelectors, k.reg());
    if (SelectorTaken(s.selector(kColour), code)) return -1;
  } else if (scalar) {
    const Place p = ComponentPlace(plan);
    if (p.reg < 0) return -1;
    code = Code(kComponentSelectors, 4 * p.reg + p.component);
    if (SelectorTaken(s.selector(kColour), code)) return -1;
    Take(plan, p, k);
  } else {
    // A whole colour needs an untouched colour byte, so one scalar component there rules the
    // register out. Its alpha byte doesn't matter. Setting the count to 3 then keeps
    // ComponentPlace from handing out its colour components.
    int r = 0;
    while (r <= 3 && plan.colour(r) != 0) ++r;
    if (r > 3) return -1;
    code = Code(kRegisterSelectors, r);
    if (SelectorTaken(s.selector(kColour), code)) return -1;
    plan.colour(r) = 3;
    k.reg() = static_cast<uint8_t>(r);
    k.component() = 0;
  }
  s.selector(kColour) = code;
  o.kind() = kSelector;
  // The code is the same for whichever constant is chosen; the choice itself lives in the stage's
  // selector.
  o.reg() = 14;
  return 0;
}

int PlaceAlphaTemporary(uint32_t stage, int index, uint32_t plan_at) {
  const Operand o = StageNode{stage}.operand(kAlpha, index);
  const int reg = Temporary(Plan{plan_at}, ConstNode{o.source()}, true);
  if (reg < 0) return -1;
  o.kind() = kRegister;
  o.reg() = Code(kAlphaTemporaryCodes, reg);
  return 0;
}

// Unlike the colour version this ignores K's kind: an unplaced constant takes a single component.
int PlaceAlphaSelector(uint32_t stage, int index, uint32_t plan_at) {
  const StageNode s{stage};
  const Operand o = s.operand(kAlpha, index);
  const ConstNode k{o.source()};
  uint8_t code;
  if (k.reg() != kNone) {
    if (k.reg() >= 4) return -1;
    code = Code(kAlphaSelectors, 4 * k.reg() + k.component());
    if (SelectorTaken(s.selector(kAlpha), code)) return -1;
  } else {
    const Place p = ComponentPlace(Plan{plan_at});
    if (p.reg < 0) return -1;
    code = Code(kAlphaSelectors, 4 * p.reg + p.component);
    if (SelectorTaken(s.selector(kAlpha), code)) return -1;
    Take(Plan{plan_at}, p, k);
  }
  s.selector(kAlpha) = code;
  o.kind() = kSelector;
  o.reg() = 6;
  return 0;
}

// Stops at the first constant that fits nowhere and returns -1; operands placed before it stay
// rewritten.
int PlaceConstants(X86Context& ctx, uint32_t stage, uint32_t plan) {
  const StageNode s{stage};
  // The four placing routines are called through their entries, as the
  // game's code calls them, each with the registers it takes.
  const auto temporary = [&](int h, int i) {
    const uint32_t index = static_cast<uint32_t>(i);
    return static_cast<int>(
        h == kColour
            ? guest::Call(ctx, sub_00020EA0, {}, {.edx = index, .ebx = plan, .esi = stage})
            : guest::Call(ctx, sub_00020F60, {}, {.ebx = plan, .esi = index, .edi = stage}));
  };
  const auto selector = [&](int h, int i) {
    const uint32_t index = static_cast<uint32_t>(i);
    return static_cast<int>(
        h == kColour ? guest::Call(ctx, sub_00020FD0, {}, {.eax = stage, .esi = index, .edi = plan})
                     : guest::Call(ctx, sub_00021110, {plan}, {.ecx = stage, .edi = index}));
  };
  for (int h : {kColour, kAlpha}) {
    if (s.uses(h) == 0) continue;
    const bool plain_pass = s.op(h) == 0 && s.operand(h, 0).code() == kZero &&
                            s.operand(h, 1).code() == kZero && s.bias(h) == 0 && s.scale(h) == 0 &&
                            s.operand(h, 3).kind() == kConstNode;
    // The order is the reverse of the loop below: the selector is tried only when the temporary
    // fails, as it does for a constant already in 0..3.
    if (s.selector(h) == kNone && plain_pass) {
      // A pass of one constant: its readers will read the temporary directly.
      if (temporary(h, 3) != 0 && selector(h, 3) != 0) return -1;
      continue;
    }
    // Read once, before the loop: after one operand fills the selector, later ones are still
    // offered it and succeed if their code matches, as when one ConstNode is read twice.
    const bool selector_free = s.selector(h) == kNone;
    for (int i = 0; i < 4; ++i) {
      if (s.operand(h, i).kind() != kConstNode) continue;
      if (selector_free && selector(h, i) == 0) continue;
      if (temporary(h, i) != 0) return -1;
    }
  }
  return 0;
}

// CompileStages calls this in execution order, so chains collapse: if P2 passes on P1, which
// passes a register, P2 already reads the register when P2's reader is visited.
void BypassPassThroughs(X86Context& ctx, uint32_t stage) {
  const StageNode n{stage};
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) {
      const Operand p = n.operand(h, i);
      if (p.kind() != kStageOutput) continue;
      // A colour operand with another code reads the source's alpha half, which the tests below
      // would not examine.
      if (h == kColour && p.code() != kColourChannel) continue;
      const StageNode src{p.source()};
      const bool passes = src.op(h) == 0 && src.operand(h, 0).code() == kZero &&
                          src.operand(h, 1).code() == kZero && src.bias(h) == 0 &&
                          src.scale(h) == 0;
      if (!passes) continue;
      const Operand x = src.operand(h, 3);
      if (x.kind() == kSelector) {
        // The selector belongs to the stage, so its code must move along with the operand. If N
        // already selects something else, the operand goes on reading the pass stage.
        if (n.selector(h) == kNone) {
          n.selector(h) = src.selector(h);
        } else if (n.selector(h) != src.selector(h)) {
          continue;
        }
      } else if (x.kind() != kRegister) {
        continue;
      }
      // Saved because Take overwrites the operand, and the alpha half needs the old code to drop
      // its use of the bypassed stage.
      const uint8_t old_code = p.code();
      p.Take(x);
      guest::Call(ctx, sub_00020600, {x.source(), x.code()});
      guest::Call(ctx, sub_00020640, {src.at, h == kColour ? kColourChannel : old_code});
    }
  }
}

}  // namespace game::shading

using namespace game::shading;

// The mask keeps the index within the four operands, so 6 becomes 2. A -1 result travels as
// 0xFFFFFFFF and is cast back in PlaceConstants.
GUEST_FUNCTION(00020EA0) {
  ctx.eax = static_cast<uint32_t>(PlaceColourTemporary(ctx.esi, ctx.edx & 3, ctx.ebx));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020FD0) {
  ctx.eax = static_cast<uint32_t>(PlaceColourSelector(ctx.eax, ctx.esi & 3, ctx.edi));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020F60) {
  ctx.eax = static_cast<uint32_t>(PlaceAlphaTemporary(ctx.edi, ctx.esi & 3, ctx.ebx));
  guest::Return(ctx);
}

GUEST_FUNCTION(00021110) {
  ctx.eax = static_cast<uint32_t>(PlaceAlphaSelector(ctx.ecx, ctx.edi & 3, guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// eax brings the plan in and takes the result out.
GUEST_FUNCTION(000211E0) {
  ctx.eax = static_cast<uint32_t>(PlaceConstants(ctx, guest::Arg(ctx, 0), ctx.eax));
  guest::Return(ctx);
}

GUEST_FUNCTION(00023AB0) {
  BypassPassThroughs(ctx, guest::Arg(ctx, 0));
  ctx.eax = 0;
  guest::Return(ctx);
}
