// The object update commands (sub_000D52A0): the game's object records
// reset, released and updated each frame, their gauges raised, model nodes
// tested against the view and projected, and the combatant nearest a model
// node picked. Two take or drop a word of the script stack. Nothing ends the
// thread's turn.
#include "game/actors/scene_object.h"
#include "game/match_setup/setup_block.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/script/family.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"

using namespace game::script;
using x87::Real;
namespace model = game::model;

namespace {

// Body switches on these addresses, so a change here needs the same change in its case labels. The
// last one, 0xD561B, has no label and reaches Nearest after the switch.
constexpr uint32_t kBodies[] = {0xD52C3, 0xD52FD, 0xD532B, 0xD5365, 0xD539F,
                                0xD53D4, 0xD541D, 0xD5457, 0xD5487, 0xD54C1,
                                0xD5501, 0xD5541, 0xD5588, 0xD55CF, 0xD561B};
constexpr guest::JumpTable kCases{"object update commands", 0xD5778, kBodies};
constexpr Family kFamily{"object update", 0xD52A0, 15, &kCases};

// The two ports' ActorRecords, the current combatant's record, and the
// combatant's +48 record whose floats +176 and +184 are its point.
constexpr uint32_t kCombatantStatus = 48, kStatusX = 176, kStatusZ = 184;
constexpr uint32_t kActorPosition = 380;
constexpr uint32_t kReach = 0x141254, kStatusMargin = 0x1446F0;
constexpr float kFarAway = 1000.0f;

// Sign-extends, so an inline half of 0xFFFF reaches a worker as -1 (0xFFFFFFFF) and not as 65535.
int32_t Half(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}

// The port actor or the current combatant nearest node B of instance A.
uint32_t Nearest(Command& c) {
  X86Context& ctx = c.ctx;
  const Operands o = Operands::AB(c);
  // Zero here leaves the combatant out of the contest below.
  const uint32_t status =
      guest::Read32(guest::Read32(match_setup::kMatchRecord) + kCombatantStatus);
  const uint32_t node = model::ModelNodeAt(guest::Read32(o.A() + model::kInstanceNodes), o.B());
  const uint32_t scene = guest::Read32(node + model::kModelNodeScene);
  game::render_device::Locals frame(ctx, 24);
  const uint32_t p = frame.at(), q = frame.at(12);
  // Takes the fourth word of three 16-byte rows, at +12, +28 and +44 of the scene node's kWorld
  // block, as the node's position.
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write32(p + 4 * i, guest::Read32(scene + game::scene::kWorld + 12 + 16 * i));
  Real best(ctx, kFarAway);
  uint32_t winner = 0;
  auto distance = [&](uint32_t to) {
    return Real(ctx, guest::CallFloat(ctx, sub_00033980, {p, to}));
  };
  for (uint32_t port = 0; port < 2; ++port) {
    const uint32_t actor = guest::Read32(match_setup::kActorTable + 4 * port);
    if (actor == 0) continue;
    const Real d = distance(actor + kActorPosition);
    // Port 0 has to be nearer than kReach, while port 1 has to beat the best so far. With port 0
    // accepted at 5, port 1 wins at 4 but not at 5, as a tie keeps the earlier one. With port 0
    // rejected or absent, port 1 is held against kFarAway.
    const Real limit = port == 0 ? Real(ctx, guest::ReadF32(kReach)) : best;
    if (limit > d) {
      best = d;
      winner = actor;
    }
  }
  if (status != 0) {
    guest::Write32(q, guest::Read32(status + kStatusX));
    guest::WriteF32(q + 4, 0.0f);
    guest::Write32(q + 8, guest::Read32(status + kStatusZ));
    // kStatusMargin is counted into the combatant's distance before the comparison, so when it
    // wins the reported figure is the sum.
    const Real d = distance(q) + Real(ctx, guest::ReadF32(kStatusMargin));
    if (best > d) {
      best = d;
      winner = 0;
    }
  }
  R(c.bank, kResult) = guest::F(best.f32());
  // Zero stands both for the combatant and for nobody near enough; in the second case the distance
  // reported is still kFarAway.
  R(c.bank, kCompare) = winner;
  return o.end;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  auto pair = [&](X86Function fn) {
    const Operands o = Operands::AB(c);
    guest::Call(ctx, fn, {o.A(), o.B()});
    return o.end;
  };
  // inline_halves says how many 16-bit arguments follow the operands. One or two take up the same
  // whole word, so the step is 4 either way; with none, the halves read here go unused.
  auto answer = [&](X86Function fn, int inline_halves) {
    const Operands o = Operands::AB(c);
    uint32_t r = 0;
    const auto w0 = static_cast<uint32_t>(Half(o.end)), w1 = static_cast<uint32_t>(Half(o.end + 2));
    if (inline_halves == 0)
      r = guest::Call(ctx, fn, {o.A(), o.B()});
    else if (inline_halves == 1)
      r = guest::Call(ctx, fn, {o.A(), o.B(), w0});
    else
      r = guest::Call(ctx, fn, {o.A(), o.B(), w0, w1});
    SetResult(c.bank, r);
    return inline_halves == 0 ? o.end : o.end + 4;
  };
  switch (body) {
    case 0xD52C3:
      return pair(sub_0006A130);
    case 0xD52FD: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_00069EA0, {o.B()});
      return o.end;
    }
    case 0xD532B:
      return pair(sub_0006B4F0);
    case 0xD5365:
      return pair(sub_0005A1F0);
    case 0xD539F: {
      const Operands o = Operands::B(c);
      // Same worker as 0xD5365, but its second argument is byte 2 of the instruction word,
      // zero-extended, in place of an A operand.
      guest::Call(ctx, sub_0005A1F0, {o.B(), guest::Read8(c.ip + 2)});
      return o.end;
    }
    case 0xD53D4: {
      const Operands o = Operands::AB(c);
      // The third argument is read from the stack now but dropped only after the call, so the
      // stack pointer still covers it while the worker runs.
      const uint32_t top = guest::Read32(R(c.bank, kStack));
      guest::Call(ctx, sub_0006A320, {o.A(), o.B(), top});
      R(c.bank, kStack) = R(c.bank, kStack) + 4;
      return o.end;
    }
    case 0xD541D:
      return pair(sub_0006AF30);
    case 0xD5457: {
      const Operands o = Operands::AB(c);
      // Drops one stack word unread; the operands are decoded only to find where the instruction
      // ends.
      R(c.bank, kStack) = R(c.bank, kStack) + 4;
      return o.end;
    }
    case 0xD5487:
      return pair(sub_0006A0C0);
    case 0xD54C1:
      return answer(sub_0006A6F0, 0);
    case 0xD5501:
      return answer(sub_0006A7A0, 0);
    case 0xD5541:
      return answer(sub_0006A860, 1);
    case 0xD5588:
      return answer(sub_0006AA20, 1);
    case 0xD55CF:
      return answer(sub_0006AC00, 2);
  }
  return Nearest(c);
}

}  // namespace

GUEST_FUNCTION(000D52A0) {
  RunFamily(ctx, kFamily, Body);
}
