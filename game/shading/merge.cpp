// Merging a child stage into the stage N that reads it: N takes the child's
// operands and operation and the two biases or scales are combined, so one
// combiner stage does the work of two.
#include "game/render_device/locals.h"
#include "game/shading/nodes.h"
#include "game/shading/simplify.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

namespace {

bool Zero(Operand o) {
  return o.code() == kZero;
}

// The helpers below reach the merge's routines through their entries, as
// the game's code calls them, with the registers each takes.
bool Compatible(X86Context& ctx, StageNode a, StageNode b) {
  return guest::Call(ctx, sub_00022360, {}, {.edx = a.at, .esi = b.at}) == 0;
}

// Whether any operand of half h of the stage is a ConstNode.
bool ReadsAnyConstNode(X86Context& ctx, StageNode s, int h) {
  return guest::Call(ctx, h == kColour ? sub_00022E40 : sub_00022E70, {}, {.eax = s.at}) != 0;
}

void TakeFrom(X86Context& ctx, StageNode n, StageNode from) {
  guest::Call(ctx, sub_00022E00, {}, {.eax = n.at, .ecx = from.at});
}

// The bias and scale routines write their code through a pointer: a byte of
// this frame on the guest stack.
bool CombineBiasCall(X86Context& ctx, uint8_t first, uint8_t op, uint8_t second, uint8_t* out) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t at = room.at();
  const bool ok =
      guest::Call(ctx, sub_00022CC0, {second}, {.eax = first, .ecx = op, .edx = at}) != 0;
  if (ok) *out = guest::Read8(at);
  return ok;
}

bool ComposeScaleCall(X86Context& ctx, uint8_t first, uint8_t second, uint8_t* out) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t at = room.at();
  const bool ok = guest::Call(ctx, sub_00022D20, {}, {.eax = first, .edx = second, .esi = at}) != 0;
  if (ok) *out = guest::Read8(at);
  return ok;
}

// Operand `to` takes `from`: the new source gains a use, the old one loses
// the use it had.
void Replace(X86Context& ctx, Operand to, Operand from) {
  const uint32_t old_source = to.source();
  const uint8_t old_code = to.code();
  to.Take(from);
  guest::Call(ctx, sub_00020600, {from.source(), from.code()});
  guest::Call(ctx, sub_00020640, {old_source, old_code});
}

// The stage half that an operand of half h reads.
int ReadHalf(int h, Operand o) {
  return h == kColour && o.code() == kColourChannel ? kColour : kAlpha;
}

// Merges 1 and 3: N = op(A, B) (+ D) with C zero takes the child it reads
// through A (or through D, exchanging A and D, when A's child does not fit).
bool MergeThroughA(X86Context& ctx, StageNode n, int h) {
  if (n.op(h) > 1 || !Zero(n.operand(h, 2))) return false;
  const Operand a = n.operand(h, 0), d = n.operand(h, 3);
  const auto reads_stage = [h](Operand o) {
    return o.kind() == kStageOutput && (h == kAlpha || o.code() == kColourChannel);
  };
  StageNode v{a.source()};
  const bool v_fits = reads_stage(a) && v.range(h) == 0 && Zero(v.operand(h, 3)) &&
                      Compatible(ctx, n, v) &&
                      (!ReadsConstNode(n.at, h, 1, 3) || !ReadsAnyConstNode(ctx, v, h));
  if (!v_fits) {
    if (n.op(h) != 0 || !reads_stage(d)) return false;
    const StageNode w{d.source()};
    if (w.range(h) != 0 || !Zero(w.operand(h, 3)) || !Compatible(ctx, n, w)) return false;
    if (h == kColour ? ReadsAnyConstNode(ctx, n, h) && ReadsAnyConstNode(ctx, w, h)
                     : ReadsAnyConstNode(ctx, w, h)) {
      return false;
    }
    if (a.kind() == kStageOutput) {
      // A result that may leave 0..1 unclamped cannot move into D.
      const StageNode src{a.source()};
      const int read = ReadHalf(h, a);
      if (src.range(read) != 0 && src.clamp(read) != 1) return false;
    }
    const uint64_t bytes = a.Bytes();
    a.Take(d);
    guest::Write64(d.at, bytes);
    v = w;
  }
  uint8_t bias = n.bias(h), scale = n.scale(h);
  if (v.scale(h) != 0) {
    if (!Zero(d) || n.bias(h) != 0 || !ComposeScaleCall(ctx, n.scale(h), v.scale(h), &scale)) {
      return false;
    }
    bias = v.bias(h);
  } else if (!CombineBiasCall(ctx, v.bias(h), n.op(h), n.bias(h), &bias)) {
    return false;
  }
  const uint8_t reached = a.code();
  n.op(h) = n.op(h) == 1 ? (v.op(h) == 0 ? 1 : 0) : v.op(h);
  for (int i = 0; i < 3; ++i) {
    const Operand from = v.operand(h, i);
    n.operand(h, i).Take(from);
    guest::Call(ctx, sub_00020600, {from.source(), from.code()});
  }
  n.bias(h) = bias;
  n.scale(h) = scale;
  guest::Call(ctx, sub_00020640, {v.at, h == kColour ? kColourChannel : reached});
  TakeFrom(ctx, n, v);
  return true;
}

// Merges 2 and 4: N takes the child it reads through D.
bool MergeThroughD(X86Context& ctx, StageNode n, int h) {
  const Operand d = n.operand(h, 3);
  if (d.kind() != kStageOutput || (h == kColour && d.code() != kColourChannel)) return false;
  const StageNode w{d.source()};
  if (!Compatible(ctx, n, w)) return false;
  if (ReadsConstNode(n.at, h, 0, 2) && ReadsAnyConstNode(ctx, w, h)) return false;
  const auto zero = [h](StageNode s, std::initializer_list<int> ops) {
    for (int i : ops) {
      if (!Zero(s.operand(h, i))) return false;
    }
    return true;
  };
  uint8_t scale = n.scale(h), bias = n.bias(h);
  if (w.range(h) != 0 && w.clamp(h) == 1) {
    // A clamped child: N may only rescale it.
    if (!zero(n, {0, 2}) || n.bias(h) != 0 || n.scale(h) == 3 ||
        !ComposeScaleCall(ctx, n.scale(h), w.scale(h), &scale)) {
      return false;
    }
    n.bias(h) = w.bias(h);
    n.scale(h) = scale;
    if (n.clamp(h) != 1) n.clamp(h) = w.clamp(h);
    TakeFrom(ctx, n, w);
    // N computes the child's result: the operands come with the operation
    // that combines them.
    n.op(h) = w.op(h);
    for (int i = 0; i < 4; ++i) Replace(ctx, n.operand(h, i), w.operand(h, i));
    return true;
  }
  const bool w_passes_d = zero(w, {0, 1, 2});
  if (h == kColour) {
    const uint8_t alpha_op = n.op(kAlpha);
    const bool alpha_free = alpha_op <= 1 || alpha_op == 14 || alpha_op == 15 || alpha_op == kNone;
    if (!alpha_free && !w_passes_d) return false;
  }
  if (w.scale(h) != 0) {
    if (!zero(n, {0, 1, 2}) || n.bias(h) != 0 ||
        !ComposeScaleCall(ctx, n.scale(h), w.scale(h), &scale)) {
      return false;
    }
    bias = w.bias(h);
  } else {
    if (!zero(n, {0, 2}) && !zero(w, {0, 2})) return false;
    if (!CombineBiasCall(ctx, w.bias(h), 0, n.bias(h), &bias)) return false;
  }
  const uint8_t reached = d.code();
  const Operand wd = w.operand(h, 3);
  d.Take(wd);
  guest::Call(ctx, sub_00020600, {wd.source(), wd.code()});
  n.bias(h) = bias;
  n.scale(h) = scale;
  TakeFrom(ctx, n, w);
  if (!w_passes_d) {
    n.op(h) = w.op(h);
    for (int i = 0; i < 3; ++i) Replace(ctx, n.operand(h, i), w.operand(h, i));
  }
  guest::Call(ctx, sub_00020640, {w.at, h == kColour ? kColourChannel : reached});
  return true;
}

int BiasValue(uint8_t code) {
  return code == 1 ? 1 : code == 2 ? -1 : 0;
}

// Scale codes as powers of two.
int ScaleExponent(uint8_t code) {
  switch (code) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

bool CombineBias(uint8_t first, uint8_t op, uint8_t second, uint8_t* out) {
  const int sum = (op == 1 ? -BiasValue(first) : BiasValue(first)) + BiasValue(second);
  if (sum < -1 || sum > 1) return false;
  *out = sum == -1 ? 2 : static_cast<uint8_t>(sum);
  return true;
}

bool ComposeScale(uint8_t first, uint8_t second, uint8_t* out) {
  const int e = ScaleExponent(first) + ScaleExponent(second);
  if (e < -1 || e > 2) return false;
  *out = e == -1 ? 3 : static_cast<uint8_t>(e);
  return true;
}

bool MergeStages(X86Context& ctx, uint32_t stage) {
  const StageNode n{stage};
  bool merged = false;
  for (;;) {
    bool pass = MergeThroughA(ctx, n, kColour);
    if (MergeThroughD(ctx, n, kColour)) pass = true;
    if (MergeThroughA(ctx, n, kAlpha)) pass = true;
    if (MergeThroughD(ctx, n, kAlpha)) pass = true;
    if (!pass) return merged;
    merged = true;
  }
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(00022EA0) {
  ctx.eax = MergeStages(ctx, ctx.edi) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00022CC0) {
  uint8_t out = 0;
  ctx.eax = CombineBias(static_cast<uint8_t>(ctx.eax), static_cast<uint8_t>(ctx.ecx),
                        static_cast<uint8_t>(guest::Arg(ctx, 0)), &out)
                ? 1
                : 0;
  if (ctx.eax) guest::Write8(ctx.edx, out);
  guest::Return(ctx);
}

GUEST_FUNCTION(00022D20) {
  uint8_t out = 0;
  const bool ok = ComposeScale(static_cast<uint8_t>(ctx.eax), static_cast<uint8_t>(ctx.edx), &out);
  if (ok) guest::Write8(ctx.esi, out);
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx);
}
