// The algebraic rules of one stage: zero (code 7) and one (code 8) operands
// make others irrelevant or reduce an operation to passing D through; a half
// nobody reads is dropped. The rules run until a pass changes nothing.
#include <array>

#include "game/shading/nodes.h"
#include "game/shading/simplify.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::shading {

namespace {

enum ColourRule { kRuleL, kRuleM, kRuleN, kNoColourRule };
// The enumerators are compared with case numbers, so their order must be that of kAlphaRuleBodies.
// The last one is the answer for an operation without a rule.
enum AlphaRule { kRuleLa, kRuleP, kRuleQ, kRuleR, kNoAlphaRule };
constexpr auto kColourRules =
    guest::JumpTable::Ranked("colour rule bodies", kColourRuleBodies, 4, kRuleCode, kRuleCodeEnd);
constexpr auto kAlphaRules =
    guest::JumpTable::Ranked("alpha rule bodies", kAlphaRuleBodies, 5, kRuleCode, kRuleCodeEnd);

// The rule body of an operation; an operation whose entry names none has no
// rule.
int RuleFor(const guest::JumpTable& bodies, uint32_t entries, uint32_t cases, uint8_t op,
            int none) {
  // This also covers kNone, 255, so a half that has been dropped goes through no rule.
  if (op >= 16) return none;
  const uint32_t entry = guest::ByteTableEntry(cases, op);
  if (entry >= entries) return none;
  const int body = bodies.Case(entry);
  return body == guest::JumpTable::kUnknown ? none : body;
}

// One half of a stage seen as operands A to D, so colour and alpha rules can share the steps
// below.
struct Half {
  StageNode s;
  int h;
  Operand a() const { return s.operand(h, 0); }
  Operand b() const { return s.operand(h, 1); }
  Operand c() const { return s.operand(h, 2); }
  Operand d() const { return s.operand(h, 3); }
  bool Zero(Operand o) const { return o.code() == kZero; }
  void Remove(Operand o) const { RemoveOperand(o.at); }
  void RemoveUnlessZero(Operand o) const {
    if (!Zero(o)) Remove(o);
  }
  // The operand's eight bytes move; its source keeps its count.
  void Move(Operand from, Operand to) const {
    to.Take(from);
    ClearOperand(from.at);
  }
  // Steps 1 and 2 shared by the colour and alpha bodies L.
  void ZeroOrOneC(bool clamp_on_move) const {
    if (Zero(c())) {
      RemoveUnlessZero(b());
      if (s.op(h) == 0 && Zero(d())) {
        Move(a(), d());
        // Requested by the colour body alone; the alpha body passes false.
        if (clamp_on_move) s.clamp(h) = 1;
      }
    }
    if (c().code() == kOne) {
      RemoveUnlessZero(a());
      if (s.op(h) == 0 && Zero(d())) {
        Move(b(), d());
        // C served only to choose B, so once B stands in D it must go as well.
        ClearOperand(c().at);
      }
    }
  }
  // The half becomes a pass of D.
  void PassD() const {
    s.op(h) = 0;
    Remove(a());
    Remove(b());
  }
};

void ColourRule(StageNode s) {
  const Half x{s, kColour};
  switch (RuleFor(kColourRules, 4, kColourRuleCases, s.op(kColour), kNoColourRule)) {
    case kRuleL:
      x.ZeroOrOneC(true);
      if (x.Zero(x.a())) {
        if (x.b().code() == kOne) {
          // With A zero and B one the result is C itself, so C takes A's place. A later pass can
          // then move it on to D.
          x.Move(x.c(), x.a());
          ClearOperand(x.b().at);
          ClearOperand(x.c().at);
        }
        // A is tested again because the move above may just have filled it. The bias must be 0 as
        // well, since a bias would turn a zero result into something else.
        if (x.Zero(x.a()) && x.Zero(x.b()) && x.Zero(x.d()) && s.bias(kColour) == 0) {
          s.op(kColour) = kNone;
          x.Remove(x.c());
        }
      }
      break;
    case kRuleM:
      if (x.Zero(x.c())) {
        x.PassD();
      } else if (x.Zero(x.a())) {
        s.op(kColour) = 0;
        x.Remove(x.b());
        x.Remove(x.c());
      }
      break;
    case kRuleN:
      if (x.Zero(x.c())) {
        // With A and B both zero this operation lets C through, so C moves to A under operation 0
        // and D stays as it is.
        x.PassD();
      } else if (x.Zero(x.a()) && x.Zero(x.b())) {
        x.Move(x.c(), x.a());
        s.op(kColour) = 0;
      }
      break;
    default:
      break;
  }
}

void AlphaRule(StageNode s) {
  const Half x{s, kAlpha};
  const int body = RuleFor(kAlphaRules, 5, kAlphaRuleCases, s.op(kAlpha), kNoAlphaRule);
  switch (body) {
    case kRuleLa:
      x.ZeroOrOneC(false);
      if (x.Zero(x.a()) && x.Zero(x.b()) && x.Zero(x.d())) s.op(kAlpha) = kNone;
      break;
    // The three bodies share the test for a zero C. Q and R then follow the colour rules M and N,
    // while P has no further step.
    case kRuleP:
    case kRuleQ:
    case kRuleR:
      if (x.Zero(x.c())) {
        x.PassD();
      } else if (body == kRuleQ && x.Zero(x.a())) {
        s.op(kAlpha) = 0;
        x.Remove(x.b());
        x.Remove(x.c());
      } else if (body == kRuleR && x.Zero(x.a()) && x.Zero(x.b())) {
        x.Move(x.c(), x.a());
        s.op(kAlpha) = 0;
      }
      break;
    default:
      break;
  }
}

bool UsesKind(StageNode s, uint8_t kind) {
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) {
      if (s.operand(h, i).kind() == kind) return true;
    }
  }
  return false;
}

}  // namespace

// Returns true if at least one pass changed the stage. Further passes are needed because one
// simplification can open the way to another.
bool ApplyRules(X86Context&, uint32_t stage) {
  const StageNode s{stage};
  bool result = false;
  for (;;) {
    // This clearing comes before the snapshot, so it never counts as a change by itself. An input
    // whose last operand goes in one pass is cleared at the start of the next.
    if (!UsesKind(s, kTexture)) {
      s.bound_object() = 0;
      s.texture() = kNone;
    }
    if (!UsesKind(s, kConstant)) {
      s.bound_slot() = kNone;
      s.constant() = kNone;
    }
    // A pass that rewrites a stage into itself is no change: compare bytes.
    std::array<uint8_t, kStageBytes> before;
    guest::ReadBytes(stage, before.data(), before.size());

    const uint8_t alpha_op = s.op(kAlpha);
    // Alpha operations 2 to 13 keep the colour half alive even when its result has no uses. With
    // 0, 1, 14, 15 or no operation at all, an unused colour half can go.
    const bool alpha_needs_colour = alpha_op >= 2 && alpha_op <= 13;
    if ((alpha_op == kNone || (alpha_op <= 15 && !alpha_needs_colour)) && s.op(kColour) != kNone &&
        s.uses(kColour) == 0) {
      s.op(kColour) = kNone;
      for (int i = 0; i < 4; ++i) RemoveOperand(s.operand(kColour, i).at);
    }
    ColourRule(s);
    // Dropping alpha can free the colour half one pass later. With alpha operation 5 and no uses
    // on either half, the first pass drops alpha and the second, finding no alpha operation, drops
    // colour.
    if (s.op(kAlpha) != kNone && s.uses(kAlpha) == 0) {
      s.op(kAlpha) = kNone;
      for (int i = 0; i < 4; ++i) RemoveOperand(s.operand(kAlpha, i).at);
    }
    AlphaRule(s);

    std::array<uint8_t, kStageBytes> after;
    guest::ReadBytes(stage, after.data(), after.size());
    if (before == after) return result;
    result = true;
  }
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(00022720) {
  ctx.eax = ApplyRules(ctx, ctx.esi) ? 1 : 0;
  guest::Return(ctx);
}
