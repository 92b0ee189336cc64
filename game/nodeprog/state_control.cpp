// The control operations of the node-program states that the script machine's
// node-program family calls: start a program, set fields by selector, set and
// clear flag and option bits, request steps of every running state, write
// vectors, and switch a node's scene controller.
//
// A node index outside the instance's node array and a selector that would
// address a word outside the 128-byte record write nothing.
#include "game/model/model_instance.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/node_program_state.h"
#include "game/scene/node_controllers.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::nodeprog {
namespace {

constexpr uint32_t kWordStores[] = {0xAB9FA, 0xABA02, 0xABA0A, 0xABA12};
constexpr guest::JumpTable kWordSelectors{"node state word selectors", 0xABA28, kWordStores};
// The field each word store writes, in the order of kWordStores.
constexpr uint32_t kWordFields[] = {kTargetNode, kParentNode, kPc, kDescription};

constexpr uint32_t kVectorCases[] = {0xABFDE, 0xABFF2, 0xAC006, 0xAC020, 0xAC03A, 0xAC04E, 0xAC065};
constexpr guest::JumpTable kVectorSelectors{"node state vector selectors", 0xAC068, kVectorCases};

// Start option bits and the state flags they set.
struct StartOption {
  uint32_t bit, flag;
};
constexpr StartOption kStartOptions[] = {
    {0x2, kPoseFromPc}, {0x4, kStartOption4}, {0x8, kResetScale}, {0x10, kStartOption10}};

// The state's field at `offset` from `base` + `scale` x selector, or 0 when it
// lies outside the record.
uint32_t FieldBySelector(uint32_t state, int32_t base, int32_t selector, int32_t scale,
                         int32_t width) {
  const int64_t at = base + static_cast<int64_t>(selector) * scale;
  if (at < 0 || at + width > static_cast<int64_t>(kStateSize)) return 0;
  return state + static_cast<uint32_t>(at);
}

void OrFlags(uint32_t state, uint32_t offset, uint32_t bits) {
  guest::At<uint32_t>(state + offset) |= bits;
}

// The marks walk from state `index` of the instance on: `test` picks the
// states whose flags get `bit`.
template <class Test>
void MarkFrom(uint32_t instance, int32_t index, Test test, uint32_t bit) {
  const uint32_t states = StateArray(instance);
  if (states == 0) return;
  for (int32_t i = index; i < NodeCount(instance); ++i) {
    guest::Ref<uint32_t> flags = Flags(states + kStateSize * i);
    if (test(static_cast<uint32_t>(flags))) flags |= bit;
  }
}

bool RunningSecondary(uint32_t f) {
  return (f & kRunning) && (f & kSecondary);
}
bool RunningRestartable(uint32_t f) {
  return (f & kRunning) && (f & (kSecondary | kStartOption4));
}

// The loop re-entered with the instance in esi, the current state's flags
// word in ecx and its index in edx: the current state is tested next.
template <class Test>
void ContinueMarks(X86Context& ctx, Test test, uint32_t bit) {
  MarkFrom(ctx.esi, static_cast<int32_t>(ctx.edx), test, bit);
}

}  // namespace
}  // namespace game::nodeprog

using namespace game::nodeprog;
namespace model = game::model;

// (instance, node, pc, option byte): the state runs from pc; nothing else of
// a restarted state changes.
GUEST_FUNCTION(000AC140) {
  const uint32_t instance = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1);
  const uint32_t option = guest::Arg(ctx, 3) & 0xFF;
  const uint32_t s = StateOf(instance, node);
  if (s != 0) {
    Flags(s) |= kRunning | kStarted;
    guest::Write32(s + kPc, guest::Arg(ctx, 2));
    if (option & 0x1)
      OrFlags(model::ModelNodeAt(Nodes(instance), node), model::kModelNodeFlags, 0x1);
    for (const StartOption& o : kStartOptions)
      if (option & o.bit) Flags(s) |= o.flag;
  }
  guest::Return(ctx);
}

// (instance, node, selector, value): a 32-bit word by selector; selectors
// 1..4 go through the image's table, selectors <= 0 count back from userWord.
GUEST_FUNCTION(000AB9D0) {
  const uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  const int32_t selector = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint32_t value = guest::Arg(ctx, 3);
  if (s != 0 && selector >= 1 && selector <= 4) {
    const int c = kWordSelectors.Case(selector - 1);
    if (c == guest::JumpTable::kUnknown) return kWordSelectors.Jump(ctx, selector - 1);
    guest::Write32(s + kWordFields[c], value);
  } else if (s != 0 && selector <= 0) {
    if (uint32_t at = FieldBySelector(s, kUserWord, selector, 4, 4)) guest::Write32(at, value);
  }
  guest::Return(ctx);
}

// (instance, node, selector, value): selector 4 copies the word into
// restAngle; lower selectors store a float parameter.
GUEST_FUNCTION(000ABA40) {
  const uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  const int32_t selector = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint32_t value = guest::Arg(ctx, 3);
  if (s != 0 && selector == 4) {
    guest::Write32(s + kRestAngle, value);
  } else if (s != 0 && selector < 4) {
    if (uint32_t at = FieldBySelector(s, kParams, selector, 4, 4)) guest::Write32(at, value);
  }
  guest::Return(ctx);
}

// (instance, node, selector, value): the low 16 bits into jitterIndex (8),
// modeBits (9), or shorts and links (up to 7).
GUEST_FUNCTION(000ABA80) {
  const uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  const int32_t selector = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint16_t value = static_cast<uint16_t>(guest::Arg(ctx, 3));
  uint32_t at = 0;
  if (s != 0 && selector == 8) at = s + kJitterIndex;
  if (s != 0 && selector == 9) at = s + kModeBits;
  if (s != 0 && selector <= 7) at = FieldBySelector(s, kShorts, selector, 2, 2);
  if (at != 0) guest::Write16(at, value);
  guest::Return(ctx);
}

GUEST_FUNCTION(000ABB50) {
  guest::Write32(kOptionMask, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABB60) {
  guest::At<uint32_t>(kOptionMask) |= guest::Arg(ctx, 0);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABB80) {
  guest::At<uint32_t>(kOptionMask) &= ~guest::Arg(ctx, 0);
  guest::Return(ctx);
}

// (instance, node, bits): flags or options bits of one state.
GUEST_FUNCTION(000ABBA0) {
  if (uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1)))
    guest::At<uint32_t>(s + kFlags) |= guest::Arg(ctx, 2);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABBC0) {
  if (uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1)))
    guest::At<uint32_t>(s + kFlags) &= ~guest::Arg(ctx, 2);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABBF0) {
  if (uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1)))
    guest::At<uint32_t>(s + kOptions) |= guest::Arg(ctx, 2);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABC10) {
  if (uint32_t s = StateOf(guest::Arg(ctx, 0), guest::Arg(ctx, 1)))
    guest::At<uint32_t>(s + kOptions) &= ~guest::Arg(ctx, 2);
  guest::Return(ctx);
}

// (instance): every running state with 0x4 gets 0x2.
GUEST_FUNCTION(000ABF10) {
  MarkFrom(guest::Arg(ctx, 0), 0, RunningSecondary, kRequest);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABF2D) {
  ContinueMarks(ctx, RunningSecondary, kRequest);
  guest::Return(ctx);
}

// (instance): every running state with 0x4 or 0x4000 is re-initialised
// before its next step.
GUEST_FUNCTION(000ABF50) {
  MarkFrom(guest::Arg(ctx, 0), 0, RunningRestartable, kReinitialise);
  guest::Return(ctx);
}
GUEST_FUNCTION(000ABF6D) {
  ContinueMarks(ctx, RunningRestartable, kReinitialise);
  guest::Return(ctx);
}

// (instance, node, selector, source): a vector or a direction from two
// angles into the state or into the ModelNode's orientation.
GUEST_FUNCTION(000ABFA0) {
  const uint32_t instance = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1);
  const uint32_t selector = guest::Arg(ctx, 2), source = guest::Arg(ctx, 3);
  const uint32_t s = StateOf(instance, node);
  if (s == 0 || selector >= 10) return guest::Return(ctx);
  const uint32_t orientation =
      model::ModelNodeAt(Nodes(instance), node) + model::kModelNodeDirection;
  switch (kVectorSelectors.Case(selector)) {
    case 0:
      guest::Call(ctx, sub_0006DFB0, {s + kDirection, source});
      break;
    case 1:
      guest::Call(ctx, sub_0006DFB0, {s + kVelocity, source});
      break;
    case 2:
      guest::Call(ctx, sub_000ABD50, {s + kDirection, source});
      break;
    case 3:
      guest::Call(ctx, sub_000ABD50, {s + kVelocity, source});
      break;
    case 4:
      guest::Call(ctx, sub_0006DFB0, {orientation, source});
      break;
    case 5:
      guest::Call(ctx, sub_000ABD50, {orientation, source});
      break;
    case 6:
      break;
    default:
      return kVectorSelectors.Jump(ctx, selector);
  }
  guest::Return(ctx);
}

// (instance, node, option bits) -> 1 acted, 0 not: switch (0x10) or remove
// the controller of the node's scene node, or of its parent unless 0x100.
GUEST_FUNCTION(000AC090) {
  const uint32_t instance = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1);
  const uint32_t options = guest::Arg(ctx, 2);
  ctx.eax = 0;
  if (!HasNode(instance, node)) return guest::Return(ctx);
  uint32_t scene =
      guest::Read32(model::ModelNodeAt(Nodes(instance), node) + model::kModelNodeScene);
  if (!(options & 0x100) && scene != 0) {
    if (uint32_t parent = guest::Read32(scene + kSceneParent)) scene = parent;
  }
  const uint32_t controller = scene ? guest::Read32(scene + kSceneController) : 0;
  if (controller == 0) return guest::Return(ctx);
  if (guest::Call(ctx, sub_0001D9A0, {controller}) & 0x70000000) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  if (options & 0x10) {
    guest::Call(ctx, (options & 0x1) ? sub_0001D9B0 : sub_0001D9D0, {controller, 0x80000000});
  } else {
    guest::Call(ctx, sub_0001E7F0, {controller});
    guest::Write32(scene + kSceneController, 0);
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
