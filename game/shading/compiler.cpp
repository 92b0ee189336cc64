#include "game/shading/compiler.h"
#include "game/render_device/render_device.h"

#include <array>

#include "game/shading/constants.h"
#include "game/shading/nodes.h"
#include "game/shading/schedule.h"
#include "game/shading/simplify.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

namespace {

constexpr uint32_t kPlanBytes = 16;

uint32_t OrNone(uint8_t value, uint32_t none) {
  return value == kNone ? none : value;
}

// One half of a record: operation at +24 (colour) or +60 (alpha) and the
// eight words after it.
void FillHalf(uint32_t r, StageNode n, int h, bool present, uint32_t flag) {
  const uint32_t at = r + 24 + 36 * h;
  const uint32_t absent = h == kColour ? 15 : 7;
  if (present) {
    guest::Write32(at, n.op(h));
    for (int i = 0; i < 4; ++i)
      guest::Write32(at + 4 + 4 * i, OrNone(n.operand(h, i).reg(), absent));
    guest::Write32(at + 20, OrNone(n.scale(h), 0));
    guest::Write32(at + 24, OrNone(n.bias(h), 0));
    guest::Write8(at + 28, n.clamp(h) != 0 ? 1 : 0);
    const uint32_t output = guest::Read32(kOutputCodes + 4 * n.reg(h));
    guest::Write32(at + 32, output);
    if (output == 0) guest::Write32(flag, 0);
    return;
  }
  guest::Write32(at, 0);
  for (int i = 0; i < 3; ++i) guest::Write32(at + 4 + 4 * i, absent);
  // Only the first stage to run without this half passes the register on.
  const bool first = guest::Read32(flag) != 0;
  guest::Write32(at + 16, first ? absent : 0);
  if (first) guest::Write32(flag, 0);
  guest::Write32(at + 20, 0);
  guest::Write32(at + 24, 0);
  guest::Write8(at + 28, 0);
  guest::Write32(at + 32, 0);
}

}  // namespace

void FillRecord(uint32_t r, uint32_t stage, uint32_t colour_flag, uint32_t alpha_flag) {
  const StageNode n{stage};
  guest::Write32(r, 0);
  guest::Write32(r + 4, 1);
  guest::Write32(r + 116, n.bound_object());
  if (n.bound_object() == 0) {
    guest::Write32(r + 12, 255);
    guest::Write32(r + 16, 255);
  }
  guest::Write32(r + 20, n.bound_slot());
  guest::Write32(r + 100, OrNone(n.constant(), 0));
  guest::Write32(r + 104, OrNone(n.texture(), 0));
  guest::Write32(r + 108, OrNone(n.selector(kColour), 0));
  guest::Write32(r + 112, OrNone(n.selector(kAlpha), 0));
  // Alpha operations 8..13 read the colour result even when no stage does.
  const uint8_t alpha_op = n.op(kAlpha);
  const bool colour =
      n.op(kColour) != kNone && (n.uses(kColour) != 0 || (alpha_op >= 8 && alpha_op <= 13));
  FillHalf(r, n, kColour, colour, colour_flag);
  FillHalf(r, n, kAlpha, alpha_op != kNone && n.uses(kAlpha) != 0, alpha_flag);
  guest::Write32(r + 96, 0);
}

uint32_t CompileStages(X86Context& ctx, uint32_t root, uint32_t record_list, uint32_t node_list) {
  const uint32_t return_address = guest::Read32(ctx.esp);
  // Working storage the routines share through guest memory: the register
  // plan and the two flags.
  ctx.esp -= kPlanBytes + 8;
  const uint32_t plan = ctx.esp;
  const uint32_t colour_flag = plan + kPlanBytes, alpha_flag = colour_flag + 4;
  guest::Fill(plan, 0, kPlanBytes);
  guest::Write32(colour_flag, 1);
  guest::Write32(alpha_flag, 1);

  // Both halves of the final stage are needed. The graph routines are called
  // through their entries, as the game's own code calls them.
  guest::Call(ctx, sub_00020600, {root, kColourChannel});
  guest::Call(ctx, sub_00020600, {root, 5});
  guest::Call(ctx, sub_00023A50, {root});

  std::array<uint32_t, kMaxStages> order{};
  int n = ScheduleGraph(root, order, plan);
  for (int k = 0; k < n; ++k) guest::Call(ctx, sub_000211E0, {order[k]}, {.eax = plan});
  for (int k = n - 1; k >= 0; --k) guest::Call(ctx, sub_00023AB0, {order[k]});
  n = ScheduleGraph(root, order, plan);

  // Records are made in execution order, each put at the head of the list,
  // so the list runs from the root's record to the first stage's.
  guest::Write32(record_list, 0);
  for (int i = 0; i < n; ++i) {
    const uint32_t r = AllocateOrTrap(ctx, kRecordBytes, return_address,
                                      "sub_00021970: no StageRecord from the instance allocator");
    const uint32_t slot = guest::Call(ctx, sub_00020410, {static_cast<uint32_t>(i)});
    guest::Write32(r + 8, slot);
    guest::Call(ctx, sub_000213B0, {alpha_flag},
                {.eax = r, .ecx = order[n - 1 - i], .edi = colour_flag});
    guest::Write32(r, guest::Read32(record_list));
    guest::Write32(record_list, r);
  }

  uint32_t list = FreeNodes(ctx, guest::Read32(node_list), kStageType, 1);
  list = FreeNodes(ctx, list, kConstType, 0);
  guest::Write32(node_list, list);
  ctx.esp += kPlanBytes + 8;
  return static_cast<uint32_t>(n);
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(00021970) {
  ctx.eax = CompileStages(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(000213B0) {
  FillRecord(ctx.eax, ctx.ecx, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
