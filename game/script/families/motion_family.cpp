// The motion commands (sub_000CCB50): load motion banks, create and free
// motion players, start, bind, update and print tracks, wait for a motion's
// end or one of its frames, copy tracks, look motions up, and reach the
// ModelNodes, SceneNodes and items behind a track's channels. Only the two
// waits end the thread's turn.
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/model/motion/motion.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;
using namespace game::motion;
using maths::Fld;
using x87::Real;
namespace model = game::model;

namespace {

constexpr uint32_t kBodies[] = {0xCCB72, 0xCCBB3, 0xCCBED, 0xCCC59, 0xCCCA3, 0xCCCD2,
                                0xCCD19, 0xCCD4E, 0xCCD7D, 0xCCDAC, 0xCCDF8, 0xCCE36,
                                0xCCE9A, 0xCCF35, 0xCCF7E, 0xCCFD4, 0xCD006, 0xCD03D,
                                0xCD081, 0xCD103, 0xCD17E, 0xCD1FA, 0xCD276, 0xCD2B7};
constexpr guest::JumpTable kCases{"script motion commands", 0xCD314, kBodies};
constexpr Family kFamily{"motion", 0xCCB50, 24, &kCases};

constexpr uint32_t kMotionLoad = 2;  // resource flag: a motion bank

// A signed integer argument read as unsigned, as a float.
Real Unsigned(const X86Context& ctx, uint32_t v) {
  const Real r(ctx, static_cast<double>(static_cast<int32_t>(v)));
  return static_cast<int32_t>(v) < 0 ? r + Fld(ctx, kUnsignedBias) : r;
}
// Frame number v as a motion time.
Real FrameTime(const X86Context& ctx, uint32_t v) {
  return Unsigned(ctx, v) * Fld(ctx, kFrameTime);
}

// The bank a load found, or 0 when nothing could be loaded.
uint32_t BankOf(X86Context& ctx, uint32_t name, uint32_t flags) {
  const uint32_t record = guest::Call(ctx, sub_00075220, {name, flags | kMotionLoad});
  return record != 0 ? guest::Read32(record + game::resources::cache_record::kMotionBank) : 0;
}

uint32_t Result(const Command& c, const Operands& o, uint32_t value) {
  SetResult(c.bank, value);
  return o.end;
}

int32_t InlineHalf(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}

enum class Lookup { kNode, kWorldMatrix, kSceneNode, kItem };

// A channel number through the track's remap table to a ModelNode. A
// negative channel, or a track without a table, is looked up as it is.
uint32_t LookUp(Command& c, Lookup what) {
  const Operands o = Operands::AB(c);
  const uint32_t track = o.B();
  const int32_t channel = Remapped(RemapTable(track), static_cast<int32_t>(o.A()));
  const int32_t i = static_cast<int32_t>(guest::Call(
      c.ctx, sub_0003C6A0, {Word(track + kTrackInstance), static_cast<uint32_t>(channel)}));
  uint32_t result = 0;
  if (i >= 0) {
    const uint32_t node = NodeOf(track, i);
    const uint32_t scene = Word(node + model::kModelNodeScene);
    switch (what) {
      case Lookup::kNode:
        result = node;
        break;
      case Lookup::kWorldMatrix:
        result = scene + game::scene::kWorld;
        break;
      case Lookup::kSceneNode:
        result = scene;
        break;
      case Lookup::kItem:
        result = Word(node + model::kModelNodeItem);
        break;
    }
  }
  return Result(c, o, result);
}

// Waits on the instruction until track B reaches its end, or the time of
// frame A (less the tolerance, in the direction the track plays).
uint32_t WaitForFrame(Command& c) {
  const Operands o = Operands::AB(c);
  const uint32_t track = o.B();
  const Real v = FrameTime(c.ctx, o.A());
  if (Word(track + kTrackFlags) & kEndReached) return o.end;
  const Real step = Fld(c.ctx, track + kTrackStep);
  const Real next = Fld(c.ctx, track + kTrackTime) + step;
  const Real tolerance = Fld(c.ctx, kEventTolerance);
  const bool reached = step < Fld(c.ctx, kZero) ? v + tolerance >= next : v - tolerance <= next;
  return reached ? o.end : 0;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCCB72: {
      const Operands o = Operands::B(c);
      const auto tracks = static_cast<uint32_t>(InlineHalf(o.end));
      const auto slots = static_cast<uint32_t>(InlineHalf(o.end + 2));
      SetResult(c.bank, guest::Call(ctx, sub_00073D30, {o.B(), tracks, slots}));
      return o.end + 4;
    }
    case 0xCCBB3: {
      const Operands o = Operands::B(c);
      if (o.B() != 0) guest::Call(ctx, sub_00072C70, {o.B()});
      return o.end;
    }
    case 0xCCBED: {
      const Operands o = Operands::AB(c);
      o.SetB(BankOf(ctx, o.end, o.A()));
      return SkipString(o.end);
    }
    case 0xCCC59: {
      const Operands o = Operands::AB(c);
      const uint32_t flags = Pop(c.bank);
      o.SetB(BankOf(ctx, o.A(), flags));
      return o.end;
    }
    case 0xCCCA3: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_000745C0, {o.B()});
      return o.end;
    }
    case 0xCCCD2: {
      const Operands o = Operands::AB(c);
      SetResult(c.bank, guest::Call(ctx, sub_00074960, {o.B(), o.A(), Word(o.end)}));
      return o.end + 4;
    }
    case 0xCCD19: {
      const Operands o = Operands::B(c);
      return (Word(o.B() + kTrackFlags) & kEndReached) ? o.end : 0;
    }
    case 0xCCD4E: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_000741E0, {o.B()});
      return o.end;
    }
    case 0xCCD7D: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_00073BC0, {o.B()});
      return o.end;
    }
    case 0xCCDAC: {
      const Operands o = Operands::AB(c);
      const auto count = static_cast<uint32_t>(InlineHalf(o.end));
      const auto unused = static_cast<uint32_t>(InlineHalf(o.end + 2));
      const auto values = static_cast<uint32_t>(InlineHalf(o.end + 4));
      guest::Call(ctx, sub_000741A0, {o.B(), o.A(), count, unused, values});
      return o.end + 8;
    }
    case 0xCCDF8: {
      const Operands o = Operands::AB(c);
      R(c.bank, kCompare) = guest::Call(ctx, sub_00073230, {o.B(), o.A()});
      return o.end;
    }
    case 0xCCE36: {
      const Operands o = Operands::AB(c);
      const uint32_t track = o.B();
      const int32_t i = static_cast<int32_t>(
          guest::Call(ctx, sub_0003C6A0, {Word(track + kTrackInstance), o.A()}));
      return Result(c, o, i < 0 ? 0 : NodeOf(track, i));
    }
    case 0xCCE9A:
      return WaitForFrame(c);
    case 0xCCF35: {
      const Operands o = Operands::AB(c);
      maths::Fstp(o.B() + kTrackBlendEnd, FrameTime(ctx, o.A()));
      return o.end;
    }
    case 0xCCF7E: {
      const Operands o = Operands::AB(c);
      const uint32_t id = Pop(c.bank);
      SetResult(c.bank, guest::Call(ctx, sub_000749D0, {o.B(), o.A(), id, Word(o.end)}));
      return o.end + 4;
    }
    case 0xCCFD4: {
      const Operands o = Operands::B(c);
      R(c.bank, kCompare) = guest::Call(ctx, sub_00072CC0, {o.B()});
      return o.end;
    }
    case 0xCD006: {
      const Operands o = Operands::B(c);
      return Result(c, o, guest::Call(ctx, sub_00075020, {o.B(), 2}));
    }
    case 0xCD03D: {
      const Operands o = Operands::AB(c);
      return Result(c, o, guest::Call(ctx, sub_000751D0, {o.B() | 2, o.A()}));
    }
    case 0xCD081:
      return LookUp(c, Lookup::kNode);
    case 0xCD103:
      return LookUp(c, Lookup::kWorldMatrix);
    case 0xCD17E:
      return LookUp(c, Lookup::kSceneNode);
    case 0xCD1FA:
      return LookUp(c, Lookup::kItem);
    case 0xCD276: {
      const Operands o = Operands::AB(c);
      return Result(c, o, guest::Call(ctx, sub_00073170, {o.B(), o.A()}));
    }
    case 0xCD2B7: {
      const Operands o = Operands::AB(c);
      const uint32_t id = Pop(c.bank);
      return Result(c, o, guest::Call(ctx, sub_000731D0, {o.B(), o.A(), id}));
    }
    default:
      return 0;
  }
}

}  // namespace

GUEST_FUNCTION(000CCB50) {
  RunFamily(ctx, kFamily, Body);
}

// The family's shared exit: the register saved on entry (esi) comes back
// from the stack, and the result in eax stands.
GUEST_FUNCTION(000CCCCD) {
  ctx.esi = guest::Pop(ctx);
  guest::Return(ctx);
}
