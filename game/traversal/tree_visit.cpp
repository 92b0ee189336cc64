// TreeVisit and VisitDispatch: which walk a selector starts, how the value is
// prepared for the form, and how the callback is called. All three choices
// are switches on case tables of the image.
#include <cstring>

#include "game/debug/debug_print.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::traversal;

namespace {

// Connects a guest caller to the walks at one end and to its callback at the other. TreeVisit
// copies its stack arguments into a Visit, overwrites the first with the prepared value and starts
// one walk. Each object the walk finds comes back through Dispatch to VisitDispatch, which reads
// that slot afresh for the forms that pass a value. The slot therefore has to be filled before the
// walk starts and stay in place until it ends. The enumerators of each enum stand in the order of
// the addresses in the list below it, so the two must change together.
enum Form { kObject, kObjectValue, kObjectOwner, kObjectOwnerKind, kObjectOwnerValue, kAll };
constexpr uint32_t kFormBodies[] = {0x11220, 0x11226, 0x11230, 0x11238, 0x11241, 0x1124C};
// The case table has 12 entries against six bodies, so a form number is not a Form enumerator;
// Case turns one into the other.
constexpr guest::JumpTable kForms{"visit callback forms", kFormCases, kFormBodies};

enum ValueCase { kDoubleToFloat, kWord, kWordToo, kKeepRoot };
constexpr uint32_t kValueBodies[] = {0x11715, 0x1171F, 0x11729, 0x1174A};
constexpr guest::JumpTable kValues{"visit value forms", kValueCases, kValueBodies};

enum Walk {
  kSceneNode,
  kKind3List,
  kKind8Node,
  kKind9List,
  kKind11List,
  kKind7List,
  kKind2Node,
  kKind10List,
  kKind12Node,
  kKind5,
  kBadSelector,
};
constexpr uint32_t kWalkBodies[] = {0x11761, 0x1177D, 0x11799, 0x117B7, 0x117D4, 0x117F1,
                                    0x1180E, 0x1182C, 0x11849, 0x11867, 0x11890};
constexpr guest::JumpTable kWalks{"visit selectors", kSelectorCases, kWalkBodies};

void Report(X86Context& ctx, uint32_t line, uint32_t text) {
  guest::Call(ctx, sub_000147D0, {kAssertFile, line, text});
}

}  // namespace

// VisitDispatch. Form 0 hands the callback this routine's own stack, so
// the callback returns straight to the walk.
GUEST_FUNCTION(00011210) {
  const uint32_t form = ctx.ebx, callback = ctx.eax;
  const uint32_t value = ctx.edx, owner = ctx.esi, kind = ctx.edi;
  // Keeps the index inside the 12-entry table; the callback is not called for a form past it.
  if (form >= kFormCount) return guest::Return(ctx);
  const uint32_t object = guest::Arg(ctx, 0);
  switch (kForms.Case(form)) {
    case kObject:
      return x86_icall(ctx, base, callback);
    case kObjectValue:
      guest::CallAddress(ctx, callback, {object, guest::Read32(value)});
      break;
    case kObjectOwner:
      guest::CallAddress(ctx, callback, {object, owner});
      break;
    case kObjectOwnerKind:
      guest::CallAddress(ctx, callback, {object, owner, kind});
      break;
    case kObjectOwnerValue:
      guest::CallAddress(ctx, callback, {object, owner, guest::Read32(value)});
      break;
    case kAll:
      guest::CallAddress(ctx, callback, {object, owner, kind, guest::Read32(value)});
      break;
    default:
      return kForms.Jump(ctx, form);
  }
  guest::Return(ctx);
}

// TreeVisit(root, selector, mask, callback, form, value). The prepared value
// lives in the root's own argument slot, whose address goes down the walk.
GUEST_FUNCTION(000116F0) {
  KeepCalleeSaved keep(ctx);
  // esp + 4 is argument 0, so slot + 20 below is argument 5, the caller's value. The root must be
  // read before the slot is overwritten.
  const uint32_t slot = ctx.esp + 4;
  const uint32_t root = guest::Arg(ctx, 0);
  const uint32_t selector = guest::Arg(ctx, 1);
  const Visit v{guest::Arg(ctx, 2), guest::Arg(ctx, 3), guest::Arg(ctx, 4), slot};
  if (root == 0) return guest::Return(ctx);

  // A bad form does not end the visit here: the walk still starts, and VisitDispatch then drops
  // each object.
  if (v.form >= kFormCount) {
    Report(ctx, kFormLine, kFormText);
  } else {
    const uint32_t value_case = guest::ByteTableEntry(kValueOfForm, v.form);
    switch (kValues.Case(value_case)) {
      case kDoubleToFloat:
        // Reads the 8 bytes of arguments 5 and 6 as a double and narrows them to the one word that
        // VisitDispatch passes on.
        guest::WriteF32(slot, static_cast<float>(guest::ReadF64(slot + 20)));
        break;
      case kWord:
      case kWordToo:
        guest::Write32(slot, guest::Read32(slot + 20));
        break;
      case kKeepRoot:
        break;
      default:
        return kValues.Jump(ctx, value_case);
    }
  }

  // Unsigned, so selectors 0 and 1 wrap to huge values and fail the check below, while 2 to 12
  // become 0 to 10.
  const uint32_t walk = selector - 2;
  if (walk >= kSelectorCount) {
    Report(ctx, kSelectorLine, kSelectorText);
    return guest::Return(ctx);
  }
  switch (kWalks.Case(walk)) {
    case kSceneNode:
      EnterSceneNode(ctx, v, root);
      break;
    case kKind3List:
      EnterKind3List(ctx, v, root);
      break;
    case kKind8Node:
      EnterKind8Node(ctx, v, root);
      break;
    case kKind9List:
      EnterKind9List(ctx, v, root);
      break;
    case kKind11List:
      EnterKind11List(ctx, v, root);
      break;
    case kKind7List:
      EnterKind7List(ctx, v, root);
      break;
    case kKind2Node:
      EnterKind2Node(ctx, v, root);
      break;
    case kKind10List:
      EnterKind10List(ctx, v, root);
      break;
    case kKind12Node:
      EnterKind12Node(ctx, v, root);
      break;
    case kKind5:
      // Kind 5 has no walk, only the one object word in the root. Dispatch tests the same bit (1
      // << 4), but testing it first avoids reading root + 28 when the kind is off.
      if (v.mask & 0x10) Dispatch(ctx, v, guest::Read32(root + 28), root, 5);
      break;
    case kBadSelector:
      Report(ctx, kSelectorLine, kSelectorText);
      break;
    default:
      return kWalks.Jump(ctx, walk);
  }
  guest::Return(ctx);
}
