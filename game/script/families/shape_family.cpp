// The shape collision commands (sub_000CD380): create, unlink and free shape
// sets in the eight list records, build spheres, capsules and boxes on a
// model node or on a matrix, bind and switch them, test a shape against a
// list, read the contact results and draw the outlines. No command ends the
// thread's turn.
//
// List numbers and shape indices come from scripts: a list outside the
// eight records or a shape outside its set does nothing (a result of 0),
// logged once.
#include <atomic>

#include "game/actors/actor_utility.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "game/script/family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(00037900);  // (shape, matrix, x0, y0, z0, x1, y1, z1, u, r): capsule
GUEST_DECLARE(00037950);  // (shape, matrix, min, max, faces): solid box
GUEST_DECLARE(000379A0);  // (shape, matrix, min, max, faces): box interior

using namespace game::script;
namespace collision = game::model::collision;

namespace {

constexpr uint32_t kBodies[] = {0xCD3A3, 0xCD3EF, 0xCD43B, 0xCD48C, 0xCD4D2, 0xCD598, 0xCD692,
                                0xCD776, 0xCD85A, 0xCD88C, 0xCD8BE, 0xCD90B, 0xCD950, 0xCD9A9,
                                0xCDA0C, 0xCDA51, 0xCDA96, 0xCDAE5, 0xCDB34, 0xCDB70, 0xCDC01,
                                0xCDCC6, 0xCDD9C, 0xCDDF3, 0xCDE0A};
constexpr guest::JumpTable kCases{"script shape commands", 0xCDE38, kBodies};
constexpr Family kFamily{"shape", 0xCD380, 25, &kCases};

constexpr uint32_t kUnitScale = 0x1419DC;  // scales every float a builder takes

void OutOfRange(const char* what, int32_t value) {
  static std::atomic<uint32_t> s_logged{0};
  if (logx::FirstFew(s_logged, 1))
    logx::Write(logx::kError, "script: shape command with %s %d out of range; ignored", what,
                value);
}

// The list record of a script's list number, or 0 outside the eight.
uint32_t List(uint32_t n) {
  if (n < collision::kListRecordCount) return collision::ListRecord(n);
  OutOfRange("list", static_cast<int32_t>(n));
  return 0;
}

// Shape k of a set, or 0 outside it.
uint32_t ShapeOf(uint32_t set, int32_t k) {
  if (k >= 0 && k < collision::ShapeCount(set)) return collision::ShapeAt(set, k);
  OutOfRange("shape", k);
  return 0;
}

void FloatResult(Command& c, double v) {
  R(c.bank, kResult) = guest::F(static_cast<float>(v));
  R(c.bank, kCompare) = crt::TruncateToInt(c.ctx, v);
}

// A float result of a contact routine over list n (0.0 for no list).
uint32_t ListFloat(Command& c, const Operands& o, X86Function fn, uint32_t point, uint32_t n) {
  const uint32_t list = List(n);
  double v = 0.0;
  if (list != 0) {
    v = point != 0 ? guest::CallFloat(c.ctx, fn, {point, list})
                   : guest::CallFloat(c.ctx, fn, {list});
  }
  FloatResult(c, v);
  return o.end;
}

enum class Kind { kSphere, kCapsule, kSolidBox, kBoxInterior };
struct Builder {
  Kind kind;
  bool on_node;
};

Builder BuilderOf(uint32_t body) {
  switch (body) {
    case 0xCD4D2:
      return {Kind::kSphere, true};
    case 0xCD598:
      return {Kind::kCapsule, true};
    case 0xCD692:
      return {Kind::kSolidBox, true};
    case 0xCD776:
      return {Kind::kBoxInterior, true};
    case 0xCDB70:
      return {Kind::kSphere, false};
    case 0xCDC01:
      return {Kind::kCapsule, false};
    case 0xCDCC6:
      return {Kind::kSolidBox, false};
    default:
      return {Kind::kBoxInterior, false};
  }
}

// The world matrix of node n of an instance, the fixed matrix for n < 0, or
// 0 when the instance has no such node or the node no SceneNode.
uint32_t NodeMatrix(X86Context& ctx, uint32_t instance, int32_t n) {
  if (n < 0) return collision::kFixedMatrix;
  const int32_t i =
      static_cast<int32_t>(guest::Call(ctx, sub_0003C6A0, {instance, static_cast<uint32_t>(n)}));
  if (i < 0) return 0;
  const uint32_t node = game::model::ModelNodeAt(
      guest::Read32(instance + game::model::kInstanceNodes), static_cast<uint32_t>(i));
  const uint32_t scene = guest::Read32(node + game::model::kModelNodeScene);
  return scene != 0 ? scene + game::scene::kWorld : 0;
}

uint32_t Build(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const Operands o = Operands::AB(c);
  const Builder b = BuilderOf(body);
  const uint32_t e = o.end;
  const uint32_t next = e + (b.kind == Kind::kSphere ? 20 : b.kind == Kind::kCapsule ? 36 : 32);
  const int32_t k = static_cast<int16_t>(guest::Read16(e));
  const int32_t n = static_cast<int16_t>(guest::Read16(e + 2));
  const uint32_t shape = ShapeOf(o.A(), k);
  if (shape == 0) return next;
  const uint32_t matrix = b.on_node ? NodeMatrix(ctx, o.B(), n) : o.B();
  const maths::Real scale = maths::Fld(ctx, kUnitScale);
  auto param = [&](uint32_t i) { return guest::F((maths::Fld(ctx, e + 4 + 4 * i) * scale).f32()); };
  switch (b.kind) {
    case Kind::kSphere:
      guest::Call(ctx, sub_00037860, {shape, matrix, param(0), param(1), param(2), param(3)});
      break;
    case Kind::kCapsule:
      guest::Call(ctx, sub_00037900,
                  {shape, matrix, param(0), param(1), param(2), param(3), param(4), param(5),
                   param(6), param(7)});
      break;
    case Kind::kSolidBox:
    case Kind::kBoxInterior: {
      uint32_t faces = guest::Read32(e + 28);
      if (!b.on_node) {
        // The matrix forms scale the face word like a float parameter.
        faces =
            crt::TruncateToInt(ctx, (maths::Real(ctx, static_cast<double>(faces)) * scale).value());
      }
      guest::Call(
          ctx, b.kind == Kind::kSolidBox ? sub_00037950 : sub_000379A0,
          {shape, matrix, param(0), param(1), param(2), param(3), param(4), param(5), faces});
      break;
    }
  }
  uint32_t flags = collision::Flags(shape);
  if (matrix == 0) flags |= collision::kUnbound;
  guest::Write32(shape, flags | collision::kOff);
  guest::Write32(shape + collision::kShapeNode, static_cast<uint32_t>(n));
  return next;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCD3A3:
    case 0xCD3EF: {
      const Operands o = Operands::AB(c);
      const uint32_t list = List(o.B());
      uint32_t set = 0;
      if (list != 0)
        set = guest::Call(ctx, body == 0xCD3A3 ? sub_0006F660 : sub_0006F5A0, {o.A(), list});
      SetResult(c.bank, set);
      return o.end;
    }
    case 0xCD43B:
    case 0xCD48C: {
      const Operands o = Operands::AB(c);
      const uint32_t list = List(o.B());
      if (list == 0) return o.end;
      if (body == 0xCD48C) {
        guest::Call(ctx, sub_0006F7A0, {o.A(), list});
      } else if (o.A() != 0) {
        guest::Call(ctx, sub_0006F710, {o.A(), list});
      }
      return o.end;
    }
    case 0xCD4D2:
    case 0xCD598:
    case 0xCD692:
    case 0xCD776:
    case 0xCDB70:
    case 0xCDC01:
    case 0xCDCC6:
    case 0xCDD9C:
      return Build(c, body);
    case 0xCD85A:
    case 0xCD88C: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_0006F360, {o.B(), body == 0xCD85A ? 1u : 0u});
      return o.end;
    }
    case 0xCD8BE:
    case 0xCD90B: {
      const Operands o = Operands::AB(c);
      const uint32_t shape = ShapeOf(o.A(), static_cast<int32_t>(o.B()));
      if (shape == 0) return o.end;
      const uint32_t flags = collision::Flags(shape);
      if (body == 0xCD90B) {
        guest::Write32(shape, flags | collision::kOff);
      } else if (flags & collision::kKinds) {
        guest::Write32(shape, flags & ~collision::kOff);
      }
      return o.end;
    }
    case 0xCD950: {
      const Operands o = Operands::AB(c);
      const uint32_t p1 = Pop(c.bank), p2 = Pop(c.bank);
      const uint32_t list = List(p1);
      if (list != 0) guest::Call(ctx, sub_0006FA90, {o.A(), o.B(), p2, list});
      return o.end;
    }
    case 0xCD9A9: {
      const Operands o = Operands::AB(c);
      const uint32_t p1 = Pop(c.bank), p2 = Pop(c.bank), p3 = Pop(c.bank);
      const uint32_t list = List(p1);
      SetResult(c.bank,
                list != 0 ? guest::Call(ctx, sub_00072250, {o.A(), o.B(), p3, p2, list}) : 0);
      return o.end;
    }
    case 0xCDA0C: {
      const Operands o = Operands::B(c);
      return ListFloat(c, o, sub_0006F500, 0, o.B());
    }
    case 0xCDA51: {
      const Operands o = Operands::B(c);
      return ListFloat(c, o, sub_0006FAE0, 0, o.B());
    }
    case 0xCDA96: {
      const Operands o = Operands::AB(c);
      return ListFloat(c, o, sub_0006FC70, o.a, o.B());
    }
    case 0xCDAE5: {
      const Operands o = Operands::AB(c);
      return ListFloat(c, o, sub_0006FD30, o.a, o.B());
    }
    case 0xCDB34: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_0006F3F0, {o.A(), o.B()});
      return o.end;
    }
    case 0xCDDF3:
    case 0xCDE0A:
      return Operands::AB(c).end + 8;
  }
  return 0;
}

}  // namespace

GUEST_FUNCTION(000CD380) {
  RunFamily(ctx, kFamily, Body);
}
