// The model instance commands (sub_000CC360): create and release instances
// and their resources, refresh, place and turn the root, copy poses, set and
// clear scene-node flags over an instance's tree, look up single ModelNodes,
// and reach the lights, render setting and bindings of an instance's model
// resource. No command ends the thread's turn.
#include "game/actors/light_commands.h"
#include "game/actors/scene_object.h"
#include "game/camera/camera.h"
#include "game/model/model_instance.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;
using namespace game::model;

namespace {

// Body has a case for each address listed here, so the two must change together: an address added
// without a case would reach the return of 0 at Body's end.
constexpr uint32_t kBodies[] = {0xCC382, 0xCC3F7, 0xCC448, 0xCC47E, 0xCC4C0, 0xCC4F8, 0xCC56D,
                                0xCC58C, 0xCC5CC, 0xCC603, 0xCC63C, 0xCC673, 0xCC6AB, 0xCC6E2,
                                0xCC71B, 0xCC778, 0xCC7D0, 0xCC829, 0xCC882, 0xCC8BE, 0xCC8FA,
                                0xCC934, 0xCC96D, 0xCC9AC, 0xCC9EB, 0xCCA24, 0xCCA5D, 0xCCA97};
constexpr guest::JumpTable kCases{"script model commands", 0xCCAD8, kBodies};
constexpr Family kFamily{"model", 0xCC360, 29, &kCases};

// The ModelNode lookups: what each gives of node i.
enum class Lookup { kNode, kWorldMatrix, kSceneNode, kItem };

// A holds the instance and B the number to look up. The script gets 0 when no node matches, and
// Lookup::kItem can also give 0 for a node whose item word is 0.
uint32_t LookUp(Command& c, Lookup what) {
  const Operands o = Operands::AB(c);
  // The service's answer is read as signed because a negative index means no node. For example,
  // 0xFFFFFFFF becomes -1 and skips the node arithmetic below, which would otherwise form an
  // address outside the array.
  const int32_t i = static_cast<int32_t>(guest::Call(c.ctx, sub_0003C6A0, {o.A(), o.B()}));
  uint32_t result = 0;
  if (i >= 0) {
    const uint32_t node =
        ModelNodeAt(guest::Read32(o.A() + kInstanceNodes), static_cast<uint32_t>(i));
    switch (what) {
      case Lookup::kNode:
        result = node;
        break;
      case Lookup::kWorldMatrix:
        // This is an address inside the scene node, not a copy of the matrix, so what the script
        // reads through it follows later changes to the node.
        result = guest::Read32(node + kModelNodeScene) + game::scene::kWorld;
        break;
      case Lookup::kSceneNode:
        result = guest::Read32(node + kModelNodeScene);
        break;
      case Lookup::kItem:
        result = guest::Read32(node + kModelNodeItem);
        break;
    }
  }
  // Stored on a miss too, so the script never mistakes an earlier command's result for this one.
  SetResult(c.bank, result);
  return o.end;
}

// A service's result for the script; the next instruction follows the operands.
uint32_t Result(const Command& c, const Operands& o, uint32_t value) {
  SetResult(c.bank, value);
  return o.end;
}

// Returns the address of the next instruction. A() and B() give the words the operands hold, while
// a and b are the operands' addresses, used where a service takes a vector or other data in place.
uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCC382: {
      const Operands o = Operands::AB(c);
      // The name is a string inline after the operands, so the next instruction is found by
      // skipping it. Bit 0 is forced on in the flags: B = 4 is passed as 5.
      SetResult(c.bank, guest::Call(ctx, sub_00072920, {o.end, o.A(), o.B() | 1}));
      return SkipString(o.end);
    }
    case 0xCC3F7: {
      const Operands o = Operands::AB(c);
      // Here A holds the name's address and B takes the second argument, so the flags come from
      // the script stack, which ends one word shorter.
      const uint32_t flags = Pop(c.bank);
      return Result(c, o, guest::Call(ctx, sub_00072920, {o.A(), o.B(), flags | 1}));
    }
    case 0xCC448: {
      const Operands o = Operands::B(c);
      return Result(c, o,
                    guest::Call(ctx, sub_00074CB0, {guest::Read32(o.B() + kInstanceResource)}));
    }
    case 0xCC47E: {
      const Operands o = Operands::AB(c);
      // The motion family calls this same service with bit 1 set instead, so the bit tells model
      // requests from motion ones.
      return Result(c, o, guest::Call(ctx, sub_000751D0, {o.A() | 1, o.B()}));
    }
    case 0xCC4C0: {
      const Operands o = Operands::B(c);
      // Zero is accepted and does nothing, so a script can run this on an empty variable.
      if (o.B() != 0) guest::Call(ctx, sub_00072B00, {o.B()});
      return o.end;
    }
    case 0xCC4F8: {
      const Operands o = Operands::B(c);
      // The instruction's third byte picks the service. Values other than 0, 1 and 2 call nothing,
      // and the thread still moves on.
      switch (static_cast<int8_t>(guest::Read8(c.ip + 2))) {
        case 0:
          guest::Call(ctx, sub_0006E900, {o.B()});
          break;
        case 1:
          guest::Call(ctx, sub_0006EA00, {o.B(), 0});
          break;
        case 2:
          guest::Call(ctx, sub_0006F080, {o.B()});
          break;
        default:
          break;
      }
      return o.end;
    }
    case 0xCC56D:
      // The operand is resolved only to find where the instruction ends.
      return Operands::B(c).end;
    case 0xCC58C: {
      const Operands o = Operands::AB(c);
      // The inline halfword is sign-extended: 0xFFFF is passed as -1, not 65535. It fills a
      // four-byte slot, hence the step of 4 below.
      const int32_t n = static_cast<int16_t>(guest::Read16(o.end));
      guest::Call(ctx, sub_0006EF70, {o.A(), o.B(), static_cast<uint32_t>(n)});
      return o.end + 4;
    }
    case 0xCC5CC: {
      const Operands o = Operands::AB(c);
      // B is passed by address, as the service takes three floats there. The matrix column family
      // follows this call with sub_0006E900; here a script runs that separately, through selector
      // 0 of 0xCC4F8.
      guest::Call(ctx, sub_0006F120, {o.A(), o.b});
      return o.end;
    }
    case 0xCC603: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006EA90, {o.A(), o.B()});
      return o.end;
    }
    case 0xCC63C: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006EF30, {o.A(), o.b});
      return o.end;
    }
    case 0xCC673: {
      const Operands o = Operands::AB(c);
      // The answer goes into operand B itself, and the thread's result word is not set here.
      o.SetB(guest::Call(ctx, sub_0006EF00, {o.A()}));
      return o.end;
    }
    case 0xCC6AB: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006EE60, {o.A(), o.b});
      return o.end;
    }
    case 0xCC6E2: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006EC50, {o.A(), o.B()});
      return o.end;
    }
    case 0xCC71B:
      return LookUp(c, Lookup::kNode);
    case 0xCC778:
      return LookUp(c, Lookup::kWorldMatrix);
    case 0xCC7D0:
      return LookUp(c, Lookup::kSceneNode);
    case 0xCC829:
      return LookUp(c, Lookup::kItem);
    case 0xCC882: {
      const Operands o = Operands::AB(c);
      // This case and the next pass the instance's root word, not the instance, with B unchanged
      // as the second argument.
      guest::Call(ctx, sub_00017F20, {guest::Read32(o.A() + kInstanceRoot), o.B()});
      return o.end;
    }
    case 0xCC8BE: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_00017FC0, {guest::Read32(o.A() + kInstanceRoot), o.B()});
      return o.end;
    }
    case 0xCC8FA: {
      const Operands o = Operands::AB(c);
      const uint32_t word = Pop(c.bank);
      return Result(c, o, guest::Call(ctx, sub_00072590, {o.A(), o.B(), word}));
    }
    case 0xCC934: {
      const Operands o = Operands::B(c);
      // Two reads lead to the argument: the instance gives its resource, and the resource gives
      // its lists word.
      const uint32_t res = guest::Read32(o.B() + kInstanceResource);
      return Result(c, o, guest::Call(ctx, sub_00072390, {guest::Read32(res + kResourceLists)}));
    }
    case 0xCC96D: {
      const Operands o = Operands::AB(c);
      return Result(c, o, guest::Call(ctx, sub_0006F210, {o.A(), o.B()}));
    }
    case 0xCC9AC: {
      const Operands o = Operands::AB(c);
      return Result(c, o, guest::Call(ctx, sub_0006D740, {o.A(), o.B()}));
    }
    case 0xCC9EB: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006D870, {o.A(), o.B()});
      return o.end;
    }
    case 0xCCA24: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006E740, {o.A(), o.B()});
      return o.end;
    }
    case 0xCCA5D: {
      const Operands o = Operands::AB(c);
      // As in 0xCC8FA, the third argument must be pushed by the script beforehand, and this
      // removes it.
      const uint32_t word = Pop(c.bank);
      return Result(c, o, guest::Call(ctx, sub_00072C10, {o.A(), o.B(), word}));
    }
    case 0xCCA97: {
      const Operands o = Operands::AB(c);
      return Result(c, o, guest::Call(ctx, sub_00072890, {o.A(), o.B()}));
    }
  }
  // No address in kBodies gets here. Zero is not a next instruction: the motion family's waits
  // return it to stay on the same one.
  return 0;
}

}  // namespace

GUEST_FUNCTION(000CC360) {
  RunFamily(ctx, kFamily, Body);
}
