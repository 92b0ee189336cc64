// The matrix column and model node commands (sub_000CEE10): vectors in and
// out of the columns of 3x4 matrices in script memory, a rotation from a
// direction, a node's world matrix and an attached item's value from a
// model, one model placed against another's root, and resets of one node's
// pose. No command ends the thread's turn; no pointer or index is checked.
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "game/scene/directions.h"
#include "game/scene/part_lookup.h"
#include "game/scene/scene_node.h"
#include "game/script/family.h"
#include "game/script/operands.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;
using namespace game::model;
using namespace maths;
namespace scene = game::scene;

namespace {

constexpr uint32_t kColumnIn = 0xCEE32, kColumnOut = 0xCEE7A, kRotation = 0xCEEC2,
                   kItemValue = 0xCEEF9, kNodeMatrices = 0xCEF6E, kPlaceAgainst = 0xCEFE6,
                   kPoseReset = 0xCF0FD;
constexpr uint32_t kBodies[] = {kColumnIn,     kColumnOut,    kRotation, kItemValue,
                                kNodeMatrices, kPlaceAgainst, kPoseReset};
constexpr guest::JumpTable kCases{"script matrix column commands", 0xCF190, kBodies};
constexpr Family kFamily{"matrix column", 0xCEE10, 7, &kCases};

// Model record words the node commands read.
constexpr uint32_t kPartTables = 60;     // the part remapping tables of a model
constexpr uint32_t kHeldInstance = 120;  // an object's ModelInstance
// Item records: +4 next, +8 a record whose +12 is the item's value.
constexpr uint32_t kItemNext = 4, kItemRecord = 8, kRecordValue = 12;
// The parts whose matrices the lookup brings up to date besides the asked one.
constexpr uint32_t kAlsoLookedUp[] = {6, 3, 0, 17};

constexpr uint8_t kResetPosition = 0x40, kResetScale = 0x80, kResetAngles = 0x1;

uint32_t RootScene(uint32_t inst) {
  return guest::Read32(guest::Read32(inst + kInstanceNodes) + kModelNodeScene);
}

// Column i of a matrix is words i, i + 4, i + 8.
void CopyColumn(uint32_t matrix, uint32_t i, uint32_t vector, bool into_matrix) {
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t m = matrix + 4 * i + 16 * row, v = vector + 4 * row;
    if (into_matrix) {
      guest::Write32(m, guest::Read32(v));
    } else {
      guest::Write32(v, guest::Read32(m));
    }
  }
}

// The value of the item n links after node N's attached item; a walk that
// ends without an item gives 0.
uint32_t ItemValue(uint32_t nodes, uint32_t n_node, uint32_t n) {
  uint32_t item = guest::Read32(ModelNodeAt(nodes, n_node) + kModelNodeItem);
  for (uint32_t count = 0; n != 0 && item != 0;) {
    item = guest::Read32(item + kItemNext);
    if (++count >= n) break;
  }
  return item != 0 ? guest::Read32(guest::Read32(item + kItemRecord) + kRecordValue) : 0;
}

uint32_t PlaceAgainst(Command& c) {
  const Operands o = Operands::AB(c);
  const Operands w = Operands::B(c, o.end);
  const uint32_t m2 = o.B();
  const uint32_t s1 = RootScene(o.A()), s2 = RootScene(m2);
  const Real k = -Fld(c.ctx, w.b);
  c.ctx.esp -= 12;
  const uint32_t p = c.ctx.esp;
  for (uint32_t row = 0; row < 3; ++row) {
    const Real at = Fld(c.ctx, s1 + scene::kWorld + 12 + 16 * row);
    Fstp(p + 4 * row, at + k * Fld(c.ctx, s2 + scene::kWorld + 4 + 16 * row));
  }
  guest::Call(c.ctx, sub_0006F120, {m2, p});
  guest::Call(c.ctx, sub_0006E900, {m2});
  c.ctx.esp += 12;
  return w.end;
}

void ResetPose(uint32_t node, uint8_t f, uint8_t g) {
  const auto fill = [node](uint32_t field, float v) {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(node + field + 4 * i, v);
  };
  if (f & kResetPosition) fill(kModelNodePosition, 0.0f);
  if (f & kResetScale) fill(kModelNodeScale, 1.0f);
  if (g & kResetAngles) fill(kModelNodeAngles, 0.0f);
}

uint32_t Body(Command& c, uint32_t body) {
  switch (body) {
    case kColumnIn:
    case kColumnOut: {
      const Operands o = Operands::AB(c);
      CopyColumn(o.a, guest::Read32(o.end), o.b, body == kColumnIn);
      return o.end + 4;
    }
    case kRotation: {
      const Operands o = Operands::AB(c);
      guest::Call(c.ctx, sub_0009E000, {o.a, o.b});
      return o.end;
    }
    case kItemValue: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, ItemValue(o.B(), guest::Read32(o.end), guest::Read32(o.end + 4)));
      return o.end + 8;
    }
    case kNodeMatrices: {
      const Operands o = Operands::AB(c);
      const uint32_t m = o.A(), tables = guest::Read32(o.A() + kPartTables);
      SetResult(c.bank, guest::Call(c.ctx, sub_0009DA70, {m, tables, o.B()}));
      for (uint32_t part : kAlsoLookedUp) guest::Call(c.ctx, sub_0009DA70, {m, tables, part});
      return o.end;
    }
    case kPlaceAgainst:
      return PlaceAgainst(c);
    case kPoseReset: {
      const Operands o = Operands::B(c);
      const uint32_t inst = guest::Read32(o.B() + kHeldInstance);
      const uint32_t node =
          ModelNodeAt(guest::Read32(inst + kInstanceNodes), guest::Read32(o.end + 4));
      ResetPose(node, guest::Read8(o.end), guest::Read8(o.end + 1));
      return o.end + 8;
    }
  }
  return 0;
}

}  // namespace

GUEST_FUNCTION(000CEE10) {
  RunFamily(ctx, kFamily, Body);
}
