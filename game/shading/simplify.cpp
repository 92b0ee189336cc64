/*
 * Shrinks a graph of shading stages from the sources up. Simplify handles one stage: FoldOperands
 * first calls back into Simplify for each stage it reads, then points operands past stages that
 * only hand on their D; the rule and merge routines follow, and RangeFlags closes the pass. That
 * order matters, because folding and the range analysis read flags a source stage got when its own
 * pass ended. The recursion keeps no visited mark, so the graph must be acyclic, and a stage read
 * by several operands is visited again for each.
 */
#include "game/shading/simplify.h"

#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::shading {

namespace {

// The folding bodies, in the order of their code.
enum FoldBody { kCopy, kGuardedCopy, kBoundMerge, kSlotMerge, kNoFold };
// Case yields a body's rank by code address, which is what FoldBody numbers, so the enum must keep
// that order.
constexpr auto kColourFolds = guest::JumpTable::Ranked("colour folding bodies", kColourFoldBodies,
                                                       5, kFoldCode, kFoldCodeEnd);
constexpr auto kAlphaFolds =
    guest::JumpTable::Ranked("alpha folding bodies", kAlphaFoldBodies, 5, kFoldCode, kFoldCodeEnd);

// The half passes its D operand through unchanged.
bool PassesD(StageNode s, int h) {
  // Operand 2 and the clamp are not looked at; Fold tests the clamp for the bodies where it
  // matters.
  return s.op(h) == 0 && s.operand(h, 0).code() == kZero && s.operand(h, 1).code() == kZero &&
         s.bias(h) == 0 && s.scale(h) == 0;
}

// Operand i of half h of N reads stage S's D (X) and S passes it through.
bool Fold(X86Context& ctx, StageNode n, int h, int i, StageNode s) {
  const Operand p = n.operand(h, i);
  const Operand x = s.operand(h, 3);
  const uint8_t kind = x.kind();
  if (kind < 1 || kind > 5) return false;
  const auto& table = h == kColour ? kColourFolds : kAlphaFolds;
  const int body = table.Case(kind - 1u);
  if (body == guest::JumpTable::kUnknown) table.Trap(ctx, kind - 1u);
  // Read before Take overwrites p, because the closing call needs the code p read S with.
  const uint32_t channel = h == kColour ? kColourChannel : p.code();
  switch (body) {
    case kGuardedCopy:
      // A clamped result that may leave 0..1 differs from its D.
      if (i == 3 && s.clamp(h) != 0 && s.range(h) == 1) return false;
      [[fallthrough]];
    case kCopy:
      p.Take(x);
      guest::Call(ctx, sub_00020600, {x.source(), x.code()});
      break;
    case kBoundMerge:
      // Both tests come before Take, so a refused fold leaves N as it was.
      if (n.bound_object() != 0 && n.bound_object() != s.bound_object()) return false;
      if (h == kColour && n.texture() != kNone && s.texture() != kNone &&
          n.texture() != s.texture()) {
        return false;
      }
      p.Take(x);
      n.bound_object() = s.bound_object();
      if (h == kColour && n.texture() == kNone) n.texture() = s.texture();
      break;
    case kSlotMerge:
      // Here kNone, not 0, marks an unset slot, so slot 0 can clash like any other.
      if (n.bound_slot() != kNone && n.bound_slot() != s.bound_slot()) return false;
      if (h == kColour && n.constant() != kNone && s.constant() != kNone &&
          n.constant() != s.constant()) {
        return false;
      }
      p.Take(x);
      n.bound_slot() = s.bound_slot();
      if (h == kColour && n.constant() == kNone) n.constant() = s.constant();
      break;
    default:
      return false;
  }
  guest::Call(ctx, sub_00020640, {s.at, channel});
  return true;
}

// Range flag of one half: 1 when its unclamped result may leave 0..1.
// Magnitudes are in 1/256.
uint8_t Range(StageNode n, int h) {
  const Operand d = n.operand(h, 3);
  int magnitude = 0;
  if (d.code() != kZero) {
    if (IsStage(d.source())) {
      const StageNode src{d.source()};
      // A colour operand can read the source's alpha result; then the alpha half's clamp and flag
      // decide.
      const int read = h == kColour && d.code() == kColourChannel ? kColour : kAlpha;
      if (src.clamp(read) != 1 && src.range(read) == 1) return 1;
    }
    magnitude = 256;
  }
  // Operands 0 to 2 count once together, however many are non-zero, hence the break. With D they
  // make 512, which is flagged; scale 3 halves that to 256, which is not.
  for (int i = 0; i < 3; ++i) {
    if (n.operand(h, i).code() == kZero) continue;
    if (n.op(h) == 1) return 1;
    magnitude += 256;
    break;
  }
  // Bias goes in before scale: D alone with bias 1 is 256 + 128 = 384 and flagged, but scale 3
  // makes it 192.
  if (n.bias(h) == 1) magnitude += 128;
  if (n.bias(h) == 2) return 1;
  switch (n.scale(h)) {
    case 1:
      magnitude *= 2;
      break;
    case 2:
      magnitude *= 4;
      break;
    case 3:
      magnitude /= 2;
      break;
    default:
      break;
  }
  return magnitude > 256 ? 1 : 0;
}

}  // namespace

void ClearOperand(uint32_t operand) {
  guest::Write64(operand, guest::Read64(kDefaultOperand));
}

// Release needs the source and code, so it must run before ClearOperand overwrites them.
void RemoveOperand(uint32_t operand) {
  const Operand o{operand};
  Release(o.source(), o.code());
  ClearOperand(operand);
}

// A field unset on either side agrees with anything. Textures and constants are not compared.
bool Conflict(uint32_t a, uint32_t b) {
  const StageNode x{a}, y{b};
  if (x.bound_object() != 0 && y.bound_object() != 0 && x.bound_object() != y.bound_object()) {
    return true;
  }
  return x.bound_slot() != kNone && y.bound_slot() != kNone && x.bound_slot() != y.bound_slot();
}

// Fills only unset fields, so the stage's own values win and a different one in `from` is dropped
// without notice; Conflict can rule that out for the bound object and slot only.
void TakeBookkeeping(uint32_t stage, uint32_t from) {
  const StageNode n{stage}, x{from};
  if (n.bound_object() == 0) n.bound_object() = x.bound_object();
  if (n.bound_slot() == kNone) n.bound_slot() = x.bound_slot();
  if (n.texture() == kNone) n.texture() = x.texture();
  if (n.constant() == kNone) n.constant() = x.constant();
}

bool ReadsConstNode(uint32_t stage, int half, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (StageNode{stage}.operand(half, i).kind() == kConstNode) return true;
  }
  return false;
}

bool FoldOperands(X86Context& ctx, uint32_t stage) {
  const StageNode n{stage};
  bool changed = false;
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) {
      const Operand p = n.operand(h, i);
      if (p.kind() != kStageOutput) continue;
      const StageNode s{p.source()};
      // Simplifying the source first brings its op, D and range flag up to date for the tests
      // below.
      if (guest::Call(ctx, sub_00023A50, {s.at}) != 0) changed = true;
      const int read = h == kColour && p.code() == kColourChannel ? kColour : kAlpha;
      if (s.op(read) == kNone) {
        // Nothing computes the half it reads: it reads zero.
        guest::Call(ctx, sub_00020640, {s.at, read == kColour ? kColourChannel : p.code()});
        ClearOperand(p.at);
        changed = true;
      } else if (read == h && PassesD(s, h)) {
        // Fold takes D from half h, so a colour operand that reads an alpha result is left alone.
        if (Fold(ctx, n, h, i, s)) changed = true;
      }
    }
  }
  return changed;
}

void RangeFlags(uint32_t stage) {
  const StageNode n{stage};
  n.range(kColour) = Range(n, kColour);
  n.range(kAlpha) = Range(n, kAlpha);
}

// Each step is called through its routine's entry, as the game's code calls
// it, with the registers that routine takes.
bool Simplify(X86Context& ctx, uint32_t node) {
  if (guest::Call(ctx, sub_000205D0, {node}) != kStageType) return false;
  bool changed = guest::Call(ctx, sub_00022390, {}, {.edi = node}) != 0;
  if (guest::Call(ctx, sub_00022720, {}, {.esi = node}) != 0) changed = true;
  if (guest::Call(ctx, sub_00022EA0, {}, {.edi = node}) != 0) changed = true;
  // Runs last because the steps before it can change what it measures; new flags alone do not
  // count as a change.
  guest::Call(ctx, sub_00023900, {}, {.esi = node});
  return changed;
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(00023A50) {
  ctx.eax = Simplify(ctx, guest::Arg(ctx, 0)) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00022390) {
  ctx.eax = FoldOperands(ctx, ctx.edi) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00023900) {
  RangeFlags(ctx.esi);
  guest::Return(ctx);
}

GUEST_FUNCTION(00022360) {
  ctx.eax = Conflict(ctx.edx, ctx.esi) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00022E00) {
  TakeBookkeeping(ctx.eax, ctx.ecx);
  guest::Return(ctx);
}

// eax carries the stage in and the answer out; the default range covers all four operands, D
// included.
GUEST_FUNCTION(00022E40) {
  ctx.eax = ReadsConstNode(ctx.eax, kColour) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00022E70) {
  ctx.eax = ReadsConstNode(ctx.eax, kAlpha) ? 1 : 0;
  guest::Return(ctx);
}
