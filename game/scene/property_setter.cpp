// Slot 10, the node property setter: the one road by which animation tracks
// and controllers write nodes. Which id does what is the image's data: a byte
// table folds ids 1..57 onto the entries of a table of case addresses.
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/vector_helpers.h"
#include "game/scene/curves.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87.h"

using namespace maths;
using namespace game::scene;

namespace {

constexpr uint32_t kIdToCase = 0x18593;
constexpr uint32_t kCaseTable = 0x18538;
constexpr uint32_t kFirstId = 1, kLastId = 57;
constexpr uint32_t kPathLow = 0x140960;       // double
constexpr uint32_t kPathHigh = 0x13FD38;      // double
constexpr uint32_t kVisibleAbove = 0x13FD10;  // double
constexpr uint32_t kDecomposeAll = 54, kDecomposeRotation = 55, kDecomposeTranslation = 56,
                   kDecomposeScale = 57;

enum Case {
  kPath,
  kRotationX,
  kRotationY,
  kRotationZ,
  kTranslationX,
  kTranslationY,
  kTranslationZ,
  kScaleX,
  kScaleY,
  kScaleZ,
  kSubtreeVisibility,
  kNodeVisibility,
  kHandlersAsFloat,
  kHandlersAsWord,
  kEmitterHookCall,
  kSoundHookCall,
  kEffectHookCall,
  kColumn0,
  kColumn1,
  kColumn2,
  kColumn3,
  kDecompose,
  kNothing,
};
constexpr uint32_t kBodies[] = {0x18191, 0x18202, 0x18242, 0x1825A, 0x18272, 0x1828A,
                                0x182A2, 0x182BA, 0x182D2, 0x182EA, 0x18302, 0x18338,
                                0x1836E, 0x1839D, 0x183CA, 0x183FE, 0x1841F, 0x18441,
                                0x1845C, 0x18477, 0x18492, 0x184AD, 0x1852D};
constexpr guest::JumpTable kCases{"node property cases", kCaseTable, kBodies};

constexpr X86Function kValueSetters[] = {sub_00017C90, sub_00017CC0, sub_00017CF0,
                                         sub_00017DB0, sub_00017DE0, sub_00017E10,
                                         sub_00017D20, sub_00017D50, sub_00017D80};

void SetValue(X86Context& ctx, X86Function setter, uint32_t node, uint32_t word) {
  guest::Call(ctx, setter, {node, word});
}

// Clamps the path position into [0, 1], writing a clamped value back, and
// moves the node to the held node's key curve at that position. A node
// without a curve to follow is left alone.
void FollowPath(X86Context& ctx, uint32_t node, uint32_t value) {
  Real t(ctx, guest::ReadF32(value));
  if (t < Real(ctx, guest::ReadF64(kPathLow))) {
    t = Real(ctx, 0.0);
    guest::WriteF32(value, 0.0f);
  }
  if (t > Real(ctx, guest::ReadF64(kPathHigh))) {
    t = Real(ctx, 1.0);
    guest::WriteF32(value, 1.0f);
  }
  const uint32_t value_node = guest::Read32(node + kValueNode);
  const uint32_t held = value_node != 0 ? guest::Read32(value_node + kValueNodeHeld) : 0;
  const uint32_t curve = held != 0 ? guest::Read32(held + kAttached) : 0;
  if (curve == 0) return;
  ctx.esp -= 12;
  const uint32_t point = ctx.esp;
  guest::Call(ctx, sub_0001F530, {point, curve, guest::F(t.f32())});
  const uint32_t x = guest::Read32(point), y = guest::Read32(point + 4),
                 z = guest::Read32(point + 8);
  ctx.esp += 12;
  SetValue(ctx, sub_00017DB0, node, x);
  SetValue(ctx, sub_00017DE0, node, y);
  SetValue(ctx, sub_00017E10, node, z);
}

// At or below the threshold (or unordered) the node is hidden.
void SetVisibility(X86Context& ctx, uint32_t node, uint32_t value, bool subtree) {
  const Real v(ctx, guest::ReadF32(value));
  const bool visible = v > Real(ctx, guest::ReadF64(kVisibleAbove));
  const X86Function setter =
      visible ? (subtree ? sub_00017FC0 : sub_00017F80) : (subtree ? sub_00017F20 : sub_00017EE0);
  guest::Call(ctx, setter, {node, kHidden});
}

void CallHandlers(X86Context& ctx, uint32_t node, uint32_t id, uint32_t word) {
  for (uint32_t h = guest::Read32(kPropertyHandlers); h != 0; h = guest::Read32(h)) {
    guest::CallAddress(ctx, guest::Read32(h + 4), {node, id, word});
  }
}

// The local matrix back into the node's fields; under a parent whose world
// cannot be inverted the fields stay as they are.
void Decompose(X86Context& ctx, uint32_t node, uint32_t id) {
  ctx.esp -= 48;
  const uint32_t local = ctx.esp;
  const uint32_t parent = guest::Read32(node + kParent);
  bool have = true;
  if (parent != 0) {
    have = guest::Call(ctx, sub_0001B520, {parent + kWorld, node + kWorld, local}) != 0;
  } else {
    guest::Call(ctx, sub_00032810, {node + kWorld, local});
  }
  if (have) {
    if (id == kDecomposeTranslation || id == kDecomposeAll) {
      guest::Call(ctx, sub_000C0030, {local, node + kTranslation});
    }
    if (id == kDecomposeRotation || id == kDecomposeAll) {
      guest::Call(ctx, sub_0001BEF0, {local, node + kRotation});
    }
    if (id == kDecomposeScale || id == kDecomposeAll) {
      guest::Call(ctx, sub_0001C030, {local, node + kScale});
    }
  }
  ctx.esp += 48;
}

}  // namespace

// (node, id, value pointer).
GUEST_FUNCTION(00018160) {
  const uint32_t node = guest::Arg(ctx, 0), id = guest::Arg(ctx, 1), value = guest::Arg(ctx, 2);
  if (node == 0 || id < kFirstId || id > kLastId) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kIdToCase, id);
  const int c = kCases.Case(entry);
  switch (c) {
    case kPath:
      FollowPath(ctx, node, value);
      break;
    case kRotationX:
      // Aim and offset kinds keep the twist in their first kind-4 record.
      if (guest::Read32(node + kFlags) & kAimKind) {
        const uint32_t r = guest::Call(ctx, sub_0001D9F0,
                                       {guest::Read32(node + kControllers), kControllerKind4, 0});
        if (r != 0) guest::Write32(r + 12, guest::Read32(value));
      }
      [[fallthrough]];
    case kRotationY:
    case kRotationZ:
    case kTranslationX:
    case kTranslationY:
    case kTranslationZ:
    case kScaleX:
    case kScaleY:
    case kScaleZ:
      SetValue(ctx, kValueSetters[c - kRotationX], node, guest::Read32(value));
      break;
    case kSubtreeVisibility:
    case kNodeVisibility:
      SetVisibility(ctx, node, value, c == kSubtreeVisibility);
      break;
    case kHandlersAsFloat:
      CallHandlers(ctx, node, id,
                   guest::F(static_cast<float>(static_cast<int32_t>(guest::Read32(value)))));
      break;
    case kHandlersAsWord:
      CallHandlers(ctx, node, id, guest::Read32(value));
      break;
    case kEmitterHookCall:
      if (const uint32_t hook = guest::Read32(kEmitterHook)) {
        const uint32_t v = guest::Read32(value);
        guest::CallAddress(ctx, hook, {0, v & 0x3F, (v >> 6) & 0xFFFFFF, node});
      }
      break;
    case kSoundHookCall:
      if (const uint32_t hook = guest::Read32(kSoundHook)) {
        guest::CallAddress(ctx, hook, {guest::Read32(value)});
      }
      break;
    case kEffectHookCall:
      if (const uint32_t hook = guest::Read32(kEffectHook)) {
        guest::CallAddress(ctx, hook, {node, guest::Read32(value)});
      }
      break;
    case kColumn0:
    case kColumn1:
    case kColumn2:
    case kColumn3:
      guest::Call(ctx, sub_00092340, {node + kWorld, static_cast<uint32_t>(c - kColumn0), value});
      break;
    case kDecompose:
      Decompose(ctx, node, id);
      break;
    case kNothing:
      break;
    default:
      // Someone else's code: it runs in place of the rest of the setter.
      return kCases.Jump(ctx, entry);
  }
  guest::Return(ctx);
}
