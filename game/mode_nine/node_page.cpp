// The viewer's node page: pick a model and one of its nodes, step the
// node's pose values of one group, load and release models, toggle node
// flags, and dump the chosen node's state; choosing a node moves the
// camera's wanted target to it.
#include "game/actors/actor_steps.h"
#include "game/camera/camera.h"
#include "game/entries/entry_lists.h"
#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/model/model_instance.h"
#include "game/pause_menus/pause_block.h"
#include "game/render_device/locals.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace mode_nine;
using game::render_device::Locals;
using guest::Read32;
using x87::Real;

namespace {

using namespace game::model;

// The case labels in Handle follow the order of this list: model, node, value kind, then the four
// components. Reordering it would change which action a message runs.
constexpr uint32_t kItemBodies[] = {0x8E0ED, 0x8E23B, 0x8E340, 0x8E38C, 0x8E438, 0x8E4E3, 0x8E58A};
constexpr guest::JumpTable kItems{"node page items", 0x8EACC, kItemBodies};
constexpr uint32_t kPrintBodies[] = {0x8E689, 0x8E6AD, 0x8E70F, 0x8E78B, 0x8E7AB,
                                     0x8E7CB, 0x8E7EB, 0x8E80B, 0x8EAC0};
constexpr guest::JumpTable kPrints{"node page prints", 0x8EAE8, kPrintBodies};
constexpr uint32_t kPrintClasses = 0x8EA0B;
constexpr guest::JumpTable kKindNames =
    guest::JumpTable::Ranked("node page kind names", 0x8EC0C, 4, 0x8E70F, 0x8E78B);
constexpr uint32_t kKindTexts[] = {0x1487A0, 0x148798, 0x148790, 0x148788};
constexpr uint32_t kComponentTexts[] = {0x14877C, 0x148770, 0x148764, 0x148758};
// Indexed by value kind: position moves by 0.1, scale by 0.05 and angles by 1.0 in shown units.
// The selector in Handle stops at kind 2, so the fourth step is not reached through it.
constexpr float kSteps[] = {0.1f, 0.05f, 1.0f, 0.01f};

constexpr uint32_t kToShown = 0x13FC6C;   // float: internal angles to the shown ones
constexpr uint32_t kToStored = 0x13FD04;  // float: shown angles back to internal ones
constexpr uint32_t kEdited = 0x1C5;
constexpr uint32_t kNameFormat = 0x1448F8;
constexpr uint32_t kTitle = 0x148808, kModelFormat = 0x1487F8, kNoNodeFormat = 0x1487D4,
                   kNodeFormat = 0x1487E4, kFollowing = 0x1487CC, kNodeEnd = 0x1487B4,
                   kKindLabel = 0x1487A8;
constexpr uint32_t kDumpTitle = 0x1417F0, kSceneFormat = 0x148740, kFlagsFormat = 0x148730,
                   kPositionLabel = 0x14872C, kScaleLabel = 0x141384, kAngleLabel = 0x141394,
                   kWorldLabel = 0x148724, kObjectFormat = 0x148718, kNodeDumpFormat = 0x148700,
                   kDirectionLabel = 0x1486FC, kBindLabel = 0x1486F4;

bool Pressed(uint32_t bits) {
  return (Read32(kOneShots) & bits) != 0;
}
bool Held(uint32_t bits) {
  return (Read32(kHeldSteps) & bits) != 0;
}
bool SelectorsFree() {
  return (Read32(kHeldWord) & kSelectorBlock) == 0;
}
// The index is not checked, so the caller must have a number below the instance's node count.
uint32_t NodeAt(uint32_t inst, int32_t index) {
  return Read32(inst + kInstanceNodes) + kModelNodeSize * static_cast<uint32_t>(index);
}

// What the page works on this message.
struct Selection {
  // node stays 0 when the model has no nodes, and scene can be 0 even with a node chosen. values
  // points into scratch room owned by Handle, so a Selection must not outlive that call.
  uint32_t count = 0, inst = 0, node = 0, scene = 0, values = 0;
  bool Selected() const { return node != 0; }
};

// The camera's wanted target moves to the node's world position.
void AimAt(X86Context& ctx, uint32_t inst, int32_t index) {
  // A node number of -1 stands for no node, so the camera keeps its target.
  if (index < 0) return;
  const uint32_t scene = Read32(NodeAt(inst, index) + kModelNodeScene);
  if (scene == 0) return;
  // The position is the fourth word of each of the matrix's first three rows, hence byte offsets
  // 12, 28 and 44.
  const uint32_t m = guest::Call(ctx, sub_0001DE10, {scene});
  const uint32_t c = CameraBlock();
  // The viewer runs without a camera block when its allocation failed, and then there is nothing
  // to aim.
  if (c == 0) return;
  // Only the wanted target changes; the camera's blend at 0008D150 carries the view there over the
  // following frames.
  guest::Write32(c + cam::kTarget, Read32(m + 12));
  guest::Write32(c + cam::kTarget + 4, Read32(m + 28));
  guest::Write32(c + cam::kTarget + 8, Read32(m + 44));
}

// Formats the model's name from its identity and variant into a 256-byte local buffer, which has
// to stay alive until the second call has taken the name.
void LoadMore(X86Context& ctx, uint32_t identity, uint32_t variant) {
  const Locals buffer(ctx, 256);
  guest::Call(ctx, sub_0004FCD0, {buffer.at(), 1, identity, variant, 0, kNameFormat});
  guest::Call(ctx, sub_0008DA50, {buffer.at(), 0}, {.eax = 0xFFFFFFFF});
}

void SelectModel(X86Context& ctx, uint32_t b, const Selection& s) {
  if (!SelectorsFree()) return;
  // count - 1 cannot wrap here, because Handle returns before dispatch when no model is loaded.
  // Bit 0 of the stepper's result decides whether the rest of the selection is brought up to date.
  if (guest::Call(ctx, sub_0007A610, {b + state::kModel, 0, s.count - 1, 1}) & 1) {
    // s.inst still belongs to the number before the step, so the instance is fetched again.
    const uint32_t inst =
        guest::Call(ctx, sub_00072830, {static_cast<uint32_t>(S16(b + state::kModel))});
    const int32_t count = Signed(Read32(inst + kInstanceNodeCount));
    if (count < 1) {
      // 0xFFFF reads back as -1 through S16, the mark for no node.
      guest::Write16(b + state::kNode, 0xFFFF);
    } else if (S16(b + state::kNode) >= count) {
      // A node number the new model also has is kept: 12 stays 12 in a model of 20 nodes but
      // becomes 0 in one of 8.
      guest::Write16(b + state::kNode, 0);
    }
    AimAt(ctx, inst, S16(b + state::kNode));
  }
  // The compare is unsigned, so the 0xFFFFFFFF stored by the program at 0008CBD0 also ends here;
  // loading and releasing need an argument from 0 to 3.
  if (Read32(kViewerArgument) >= 4) return;
  if (Held(0x800)) LoadMore(ctx, OptionWord(0x5A), OptionWord(0x62));
  if (Held(0x400)) LoadMore(ctx, OptionWord(0x5C), OptionWord(0x64));
  // This acts on instance 0, whichever model is chosen. Handle checks the model number against the
  // count again on the next message.
  if (Held(0x200)) guest::Call(ctx, sub_00072B00, {guest::Call(ctx, sub_00072830, {0})});
}

void SelectNode(X86Context& ctx, uint32_t b, const Selection& s) {
  if (!SelectorsFree()) return;
  if (S16(b + state::kNode) >= 0) {
    // Handle sets the node number to -1 for a model without nodes, so a number of 0 or more means
    // the count is at least 1 and the subtraction cannot wrap.
    const uint32_t last = Read32(s.inst + kInstanceNodeCount) - 1;
    if (guest::Call(ctx, sub_0007A610, {b + state::kNode, 0, last, 1}) & 1) {
      AimAt(ctx, s.inst, S16(b + state::kNode));
    }
  }
  // Either of the two bits is enough, and the exclusive or switches the word between 0 and 1.
  if (Pressed(0x110)) guest::Write16(b + state::kFollow, guest::Read16(b + state::kFollow) ^ 1);
  if (Pressed(0x800) && s.scene != 0) {
    // The current flag picks the routine, so one button both hides and shows the scene node.
    const bool hidden = Read32(s.scene + game::scene::kFlags) & game::scene::kHidden;
    guest::Call(ctx, hidden ? sub_00017FC0 : sub_00017F20, {s.scene, game::scene::kHidden});
  }
  if (Pressed(0x400) && s.scene != 0) {
    // The item is optional; a node without one is left alone. Only bit 0 of its byte at 20 flips.
    if (const uint32_t item = Read32(s.node + kModelNodeItem)) {
      guest::Write8(item + 20, guest::Read8(item + 20) ^ 1);
    }
  }
}

// Flips bits in the node's first byte alone. Each bit flips by itself, so with a mask of 5 a value
// of 1 becomes 4, not 0.
void ToggleNodeByte(uint32_t node, uint8_t bits) {
  guest::Write8(node, guest::Read8(node) ^ bits);
}

// Changes one component in the scratch copy that Handle filled from the node, then has 0008DF50
// write the whole group back. For angles the group has three words, so a step of the fourth
// component stays in the scratch copy and never reaches the node.
void EditValue(X86Context& ctx, uint32_t b, const Selection& s, uint32_t component) {
  if (!s.Selected()) return;
  if (Pressed(0x110)) ToggleNodeByte(s.node, 0x5);
  if (Pressed(0x200)) ToggleNodeByte(s.node, 0x2);
  const uint32_t kind = guest::Read16(b + state::kKind);
  // A kind outside the table falls back to the first step instead of reading past its end.
  const Real step(ctx, kSteps[kind < 4 ? kind : 0]);
  const uint32_t v = s.values + 4 * component;
  if (Held(0x80000)) {
    guest::WriteF32(v, (maths::Fld(ctx, v) + step).f32());
    // 0008DF50 takes the node in eax and the values in ecx; only the kind goes on the stack.
    guest::Call(ctx, sub_0008DF50, {kind}, {.eax = s.node, .ecx = s.values});
  }
  if (Held(0x40000)) {
    guest::WriteF32(v, (maths::Fld(ctx, v) - step).f32());
    guest::Call(ctx, sub_0008DF50, {kind}, {.eax = s.node, .ecx = s.values});
  }
}

void Dump(X86Context& ctx, uint32_t b, const Selection& s) {
  // Both followed words are cleared first and set again at the very end, so a dump that stops
  // early, for want of a node or a scene node, leaves nothing followed.
  guest::Write32(b + state::kFollowedNode, 0);
  if (Read32(b + state::kChosenNode) != 0) guest::Write32(b + state::kChosenNode, 0);
  PrintLabel(ctx, kDumpTitle);
  if (!s.Selected()) return;
  const uint32_t node = s.node, sc = s.scene;
  auto labelled = [&](uint32_t label, X86Function print, uint32_t at) {
    PrintLabel(ctx, label);
    guest::Call(ctx, print, {at});
  };
  uint32_t o = 0;
  if (sc != 0) {
    o = guest::Call(ctx, sub_000170E0, {sc});
    PrintLine(kSceneFormat).Word(sc).Word(o).Print(ctx);
    PrintLine(kFlagsFormat)
        .Word(guest::Call(ctx, sub_00017100, {sc}))
        .Word(Read32(sc + game::scene::kTemplate))
        .Print(ctx);
    labelled(kPositionLabel, sub_0008CEF0, sc + game::scene::kTranslation);
    labelled(kScaleLabel, sub_0008CEF0, sc + game::scene::kScale);
    {
      const Locals angles(ctx, 16);
      // The angles are not read from the scene node directly; this call writes them into local
      // room, which the print then reads.
      guest::Call(ctx, sub_0008CEC0, {sc, angles.at()});
      labelled(kAngleLabel, sub_0008CF20, angles.at());
    }
    labelled(kWorldLabel, sub_0003C610, guest::Call(ctx, sub_0001DE10, {sc}));
    PrintLine(kObjectFormat).Word(o).Print(ctx);
    // The object's three groups lie 12 bytes apart, three words each: angles at 20, scale at 32
    // and position at 44.
    if (o != 0) {
      labelled(kPositionLabel, sub_0008CEF0, o + 44);
      labelled(kScaleLabel, sub_0008CEF0, o + 32);
      labelled(kAngleLabel, sub_0008CF20, o + 20);
    }
  }
  PrintLine(kNodeDumpFormat)
      .Word(node)
      .Word(Read32(node + kModelNodeFlags))
      .Word(Read32(node + kModelNodeItem))
      .Print(ctx);
  // Without a scene node the pose lines and the model's placement are skipped, and the followed
  // words stay 0.
  if (sc == 0) return;
  labelled(kPositionLabel, sub_0008CEF0, node + kModelNodePosition);
  labelled(kScaleLabel, sub_0008CEF0, node + kModelNodeScale);
  labelled(kAngleLabel, sub_0008CF20, node + kModelNodeAngles);
  labelled(kDirectionLabel, sub_0008CF60, node + kModelNodeDirection);
  labelled(kBindLabel, sub_0003C610, node + kModelNodeBind);
  PrintPlacement(ctx, s.inst);
  // Both words take the scene node's address, not the model node's.
  guest::Write32(b + state::kFollowedNode, sc);
  guest::Write32(b + state::kChosenNode, sc);
}

// The procedure's result, or the table entry it leaves through.
struct Outcome {
  // When jump is set, the entry point leaves through that table entry and result is not used.
  uint32_t result = 0;
  const guest::JumpTable* jump = nullptr;
  uint32_t index = 0;
};

// Turns the message into a print class through a byte table, and the class into a case. Handle has
// refilled the selection and its values by now, so the lines show the node's present state.
Outcome PrintItem(X86Context& ctx, uint32_t b, const Selection& s, uint32_t message) {
  const uint32_t index = guest::ByteTableEntry(kPrintClasses, message);
  switch (kPrints.Case(index)) {
    case 0:
      PrintLine(kModelFormat).Word(Signed(S16(b + state::kModel))).Word(s.count).Print(ctx);
      break;
    case 1: {
      // Widened with its sign, so the no-node mark 0xFFFF is passed to the format as -1, not
      // 65535.
      const uint32_t node = static_cast<uint32_t>(static_cast<int32_t>(S16(b + state::kNode)));
      if (!s.Selected()) {
        PrintLine(kNoNodeFormat).Word(node).Print(ctx);
      } else {
        PrintLine(kNodeFormat)
            .Word(node)
            .Word(Read32(s.inst + kInstanceNodeCount))
            .Word(s.scene)
            .Print(ctx);
      }
      if (guest::Read16(b + state::kFollow) != 0) PrintLabel(ctx, kFollowing);
      PrintLabel(ctx, kNodeEnd);
      break;
    }
    case 2: {
      PrintLabel(ctx, kKindLabel);
      const uint32_t kind = guest::Read16(b + state::kKind);
      // A kind above 3 has no name and prints the label alone.
      if (kind <= 3) {
        const int name = kKindNames.Case(kind);
        if (name == guest::JumpTable::kUnknown) return {0, &kKindNames, kind};
        PrintLabel(ctx, kKindTexts[name]);
      }
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      const int k = kPrints.Case(index) - 3;
      // Cases 3 to 6 are components 0 to 3. With no node chosen the scratch values are still zero,
      // so this prints 0 for each of them.
      PrintLine(kComponentTexts[k]).Double(maths::Fld(ctx, s.values + 4 * k)).Print(ctx);
      break;
    }
    case 7:
      Dump(ctx, b, s);
      break;
    case 8:
      // The same answer Handle gives for messages outside its ranges.
      return {1};
    default:
      return {0, &kPrints, index};
  }
  return {0};
}

// Brings the model and node numbers into line with what is loaded before it looks at the message,
// so the selectors, edits and prints work from a fresh selection.
Outcome Handle(X86Context& ctx, uint32_t b, uint32_t message) {
  Selection s;
  s.count = guest::Call(ctx, sub_00072820);
  // With nothing loaded every message ends here, the title included.
  if (s.count == 0) {
    guest::Write16(b + state::kModel, 0);
    guest::Write16(b + state::kNode, 0xFFFF);
    return {0};
  }
  // A release can leave the number too high: number 3 with three models left goes back to 0.
  if (S16(b + state::kModel) >= static_cast<int32_t>(s.count)) guest::Write16(b + state::kModel, 0);
  s.inst = guest::Call(ctx, sub_00072830, {static_cast<uint32_t>(S16(b + state::kModel))});
  // Declared at function level because s.values points into it for all the calls below.
  const Locals values(ctx, 16);
  s.values = values.at();
  // The read at 0008DED0 writes nothing for a node without a scene node and only three words for
  // angles, so the rest must already be zero.
  guest::Fill(s.values, 0, 16);
  if (Signed(Read32(s.inst + kInstanceNodeCount)) < 1) {
    guest::Write16(b + state::kNode, 0xFFFF);
  } else {
    if (S16(b + state::kNode) < 0) guest::Write16(b + state::kNode, 0);
    s.node = NodeAt(s.inst, S16(b + state::kNode));
    s.scene = Read32(s.node + kModelNodeScene);
    guest::Call(ctx, sub_0008DED0, {guest::Read16(b + state::kKind)},
                {.eax = s.node, .ecx = s.values});
  }
  if (message == 256) {
    PrintLabel(ctx, kTitle);
    return {0};
  }
  if (message >= 257 && message <= 511) return PrintItem(ctx, b, s, message);
  if (message < 1 || message > 7) return {1};
  // Messages count from 1 and the table from 0.
  const int item = kItems.Case(message - 1);
  switch (item) {
    case 0:
      SelectModel(ctx, b, s);
      break;
    case 1:
      SelectNode(ctx, b, s);
      break;
    case 2:
      // The limit of 2 matches the kinds GroupOf accepts.
      if (SelectorsFree()) guest::Call(ctx, sub_0007A610, {b + state::kKind, 0, 2, 1});
      if (Pressed(0x110) && s.Selected()) ToggleNodeByte(s.node, 5);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      // Message 4 arrives as item 3 and edits component 0; message 7 edits component 3.
      EditValue(ctx, b, s, static_cast<uint32_t>(item - 3));
      break;
    default:
      return {0, &kItems, message - 1};
  }
  return {0};
}

}  // namespace

// Only the low 16 bits of the second argument are the message. A named table entry takes over
// completely, so eax and the return are left to it.
GUEST_FUNCTION(0008DFE0) {
  const Outcome o = Handle(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1) & 0xFFFF);
  if (o.jump != nullptr) return o.jump->Jump(ctx, o.index);
  ctx.eax = o.result;
  guest::Return(ctx);
}

namespace {

// Where the value group of `kind` lies, how many words it has, and the
// factor of its stored form; false for kinds without a group.
struct Group {
  uint32_t offset, words;
  bool scaled;
};
// Refuses a missing node, a node without a scene node and kinds above 2. On refusal g is left
// untouched, so callers must test the result.
bool GroupOf(uint32_t node, uint32_t kind, Group& g) {
  if (node == 0 || Read32(node + kModelNodeScene) == 0 || kind > 2) return false;
  constexpr Group kGroups[] = {
      {kModelNodePosition, 4, false}, {kModelNodeScale, 4, false}, {kModelNodeAngles, 3, true}};
  g = kGroups[kind];
  return true;
}

}  // namespace

// Reads a group into the caller's buffer: node in eax, buffer in ecx, kind on the stack. The
// buffer needs room for four words.
GUEST_FUNCTION(0008DED0) {
  const uint32_t node = ctx.eax, out = ctx.ecx;
  Group g{};
  if (GroupOf(node, guest::Arg(ctx, 0), g)) {
    for (uint32_t i = 0; i < g.words; ++i) {
      const uint32_t at = node + g.offset + 4 * i;
      if (g.scaled) {
        guest::WriteF32(out + 4 * i, (maths::Fld(ctx, at) * maths::Fld(ctx, kToShown)).f32());
      } else {
        // Copied as a raw word, so the bits arrive unchanged without passing through a float.
        guest::Write32(out + 4 * i, Read32(at));
      }
    }
  }
  guest::Return(ctx);
}

// The inverse of 0008DED0, with the same registers. Angles go back by the other factor, so an edit
// made in shown units is stored in internal ones.
GUEST_FUNCTION(0008DF50) {
  const uint32_t node = ctx.eax, in = ctx.ecx;
  Group g{};
  if (GroupOf(node, guest::Arg(ctx, 0), g)) {
    for (uint32_t i = 0; i < g.words; ++i) {
      const uint32_t at = node + g.offset + 4 * i;
      if (g.scaled) {
        guest::WriteF32(at, (maths::Fld(ctx, in + 4 * i) * maths::Fld(ctx, kToStored)).f32());
      } else {
        guest::Write32(at, Read32(in + 4 * i));
      }
    }
    // The bits are added to the flags already there, and only after a group was really written.
    guest::Write32(node + kModelNodeFlags, Read32(node + kModelNodeFlags) | kEdited);
  }
  guest::Return(ctx);
}
