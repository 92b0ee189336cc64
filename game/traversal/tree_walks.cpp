// The nine walks. Each visits a record's own object first, then its
// sub-walks in a fixed order, then the next record of its chain; a chain or
// record address of 0 ends a walk and an object word of 0 is passed over.
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"

namespace game::traversal {

namespace {

// Follows the links between guest records and offers each record's object word to the callback.
// Each walk is a Walk function behind a guest entry, and the Enter functions pack a Visit into the
// registers and stack words which that entry unpacks again, so both sides must agree on the
// layout. A scene node leads to its children and to kinds 3 and 10, kind 3 to kinds 8 and 9, and
// kind 8 to 11; kinds 2 and 7 lead to 12, and that to 10. The mask filters objects only: sub-walks
// start even when the record's own kind is off.
uint32_t Word(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

}  // namespace

// The walks start one another through their entries, with the registers
// each entry takes, as the game's walks do.
void EnterSceneNode(X86Context& ctx, const Visit& v, uint32_t node) {
  guest::Call(ctx, sub_00011650, {node, v.mask, v.callback, v.form, v.value});
}
void EnterKind3List(X86Context& ctx, const Visit& v, uint32_t first) {
  guest::Call(ctx, sub_00011590, {first, v.mask, v.callback, v.form, v.value});
}
// The form travels in eax here, so the value address moves up to the fourth stack word.
void EnterKind7List(X86Context& ctx, const Visit& v, uint32_t first) {
  guest::Call(ctx, sub_000113F0, {first, v.mask, v.callback, v.value}, {.eax = v.form});
}
namespace {
void EnterRecordWalk(X86Context& ctx, X86Function walk, const Visit& v, uint32_t record) {
  guest::Call(ctx, walk, {v.mask, v.callback, v.value}, {.eax = v.form, .ecx = record});
}
// The mask goes in ecx and the first record in edx, which leaves two words for the stack.
void EnterChainWalk(X86Context& ctx, X86Function walk, const Visit& v, uint32_t first) {
  guest::Call(ctx, walk, {v.callback, v.value}, {.eax = v.form, .ecx = v.mask, .edx = first});
}
}  // namespace
void EnterKind2Node(X86Context& ctx, const Visit& v, uint32_t record) {
  EnterRecordWalk(ctx, sub_00011380, v, record);
}
void EnterKind12Node(X86Context& ctx, const Visit& v, uint32_t record) {
  EnterRecordWalk(ctx, sub_00011330, v, record);
}
void EnterKind8Node(X86Context& ctx, const Visit& v, uint32_t record) {
  EnterRecordWalk(ctx, sub_00011540, v, record);
}
void EnterKind11List(X86Context& ctx, const Visit& v, uint32_t first) {
  EnterChainWalk(ctx, sub_00011290, v, first);
}
void EnterKind10List(X86Context& ctx, const Visit& v, uint32_t first) {
  EnterChainWalk(ctx, sub_000112E0, v, first);
}
void EnterKind9List(X86Context& ctx, const Visit& v, uint32_t first) {
  EnterChainWalk(ctx, sub_000114F0, v, first);
}

void Dispatch(X86Context& ctx, const Visit& v, uint32_t object, uint32_t owner, uint32_t kind) {
  // Kind 12 tests bit 11 (0x800), for example. The kind must be 1 to 32 for the shift to be valid.
  if (object == 0 || (v.mask & (1u << (kind - 1))) == 0) return;
  guest::Call(ctx, sub_00011210, {object},
              {.eax = v.callback, .edx = v.value, .ebx = v.form, .esi = owner, .edi = kind});
}

void WalkSceneNode(X86Context& ctx, const Visit& v, uint32_t node) {
  if (node == 0) return;
  // Read once before the first callback, so a callback that changes the flags does not alter how
  // this node is walked.
  const uint16_t flags = guest::Read16(node + 20);
  Dispatch(ctx, v, Word(node, 124), node, 6);
  // Either bit of kSkipAttached is enough to skip the list. With flags 0x1020 both this list and
  // the children are skipped, but the node's own object and its kind 10 list are still visited.
  if ((flags & kSkipAttached) == 0) EnterKind3List(ctx, v, Word(node, 24));
  EnterKind10List(ctx, v, Word(node, 128));
  if (flags & kSkipChildren) return;
  // The sibling link is read after the child's whole subtree has been visited, so the child must
  // still be readable then. The siblings of the node a walk starts at are not followed, and the
  // recursion goes as deep as the tree.
  for (uint32_t child = Word(node, 16); child != 0; child = Word(child, 8)) {
    EnterSceneNode(ctx, v, child);
  }
}

void WalkKind3List(X86Context& ctx, const Visit& v, uint32_t first) {
  // As in the other chains, the link is read after the callbacks for the record, and the chain has
  // to end in 0 for the loop to stop.
  for (uint32_t r = first; r != 0; r = Word(r, 4)) {
    Dispatch(ctx, v, Word(r, 16), r, 3);
    EnterKind8Node(ctx, v, Word(r, 8));
    EnterKind9List(ctx, v, Word(r, 12));
  }
}

void WalkKind7List(X86Context& ctx, const Visit& v, uint32_t first) {
  for (uint32_t r = first; r != 0; r = Word(r, 12)) {
    Dispatch(ctx, v, Word(r, 72), r, 7);
    // Two separate kind 12 records, not a chain; either may be 0, which that walk ignores.
    EnterKind12Node(ctx, v, Word(r, 24));
    EnterKind12Node(ctx, v, Word(r, 28));
  }
}

// Takes a single record and follows no link to a next one, unlike the kind 7 walk with the same
// two kind 12 sub-walks.
void WalkKind2Node(X86Context& ctx, const Visit& v, uint32_t record) {
  if (record == 0) return;
  Dispatch(ctx, v, Word(record, 132), record, 2);
  EnterKind12Node(ctx, v, Word(record, 36));
  EnterKind12Node(ctx, v, Word(record, 40));
}

void WalkKind12Node(X86Context& ctx, const Visit& v, uint32_t record) {
  if (record == 0) return;
  Dispatch(ctx, v, Word(record, 24), record, 12);
  EnterKind10List(ctx, v, Word(record, 28));
}

void WalkKind8Node(X86Context& ctx, const Visit& v, uint32_t record) {
  if (record == 0) return;
  Dispatch(ctx, v, Word(record, 20), record, 8);
  EnterKind11List(ctx, v, Word(record, 8));
}

void WalkKind11List(X86Context& ctx, const Visit& v, uint32_t first) {
  for (uint32_t r = first; r != 0; r = Word(r, 8)) Dispatch(ctx, v, Word(r, 100), r, 11);
}

// The link is the record's first word, so offset 0 here is a real field.
void WalkKind10List(X86Context& ctx, const Visit& v, uint32_t first) {
  for (uint32_t r = first; r != 0; r = Word(r, 0)) Dispatch(ctx, v, Word(r, 24), r, 10);
}

void WalkKind9List(X86Context& ctx, const Visit& v, uint32_t first) {
  for (uint32_t r = first; r != 0; r = Word(r, 4)) Dispatch(ctx, v, Word(r, 24), r, 9);
}

}  // namespace game::traversal

using namespace game::traversal;

// The guest entry points of the walks, each with its own mix of register
// and stack arguments.

GUEST_FUNCTION(00011650) {
  KeepCalleeSaved keep(ctx);
  // Copied out before the walk starts, since the calls made during it load registers of their own.
  const Visit v{guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3), guest::Arg(ctx, 4)};
  WalkSceneNode(ctx, v, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00011590) {
  KeepCalleeSaved keep(ctx);
  const Visit v{guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3), guest::Arg(ctx, 4)};
  WalkKind3List(ctx, v, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000113F0) {
  KeepCalleeSaved keep(ctx);
  // Visit's order is mask, callback, form, value, so eax goes third, between the stack words.
  const Visit v{guest::Arg(ctx, 1), guest::Arg(ctx, 2), ctx.eax, guest::Arg(ctx, 3)};
  WalkKind7List(ctx, v, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

namespace {

// eax form, ecx record; stack: mask, callback, value address.
void RecordWalk(X86Context& ctx, void (*walk)(X86Context&, const Visit&, uint32_t)) {
  KeepCalleeSaved keep(ctx);
  // The record is not on the stack, so the mask is argument 0 here, where the entries above have
  // it as argument 1.
  const Visit v{guest::Arg(ctx, 0), guest::Arg(ctx, 1), ctx.eax, guest::Arg(ctx, 2)};
  walk(ctx, v, ctx.ecx);
  guest::Return(ctx);
}

// eax form, ecx mask, edx first; stack: callback, value address.
void ChainWalk(X86Context& ctx, void (*walk)(X86Context&, const Visit&, uint32_t)) {
  KeepCalleeSaved keep(ctx);
  const Visit v{ctx.ecx, guest::Arg(ctx, 0), ctx.eax, guest::Arg(ctx, 1)};
  walk(ctx, v, ctx.edx);
  guest::Return(ctx);
}

}  // namespace

// These three entries differ only in the walk they pass on; each must stay paired with the Enter
// function that names its address.
GUEST_FUNCTION(00011380) {
  RecordWalk(ctx, WalkKind2Node);
}
GUEST_FUNCTION(00011330) {
  RecordWalk(ctx, WalkKind12Node);
}
GUEST_FUNCTION(00011540) {
  RecordWalk(ctx, WalkKind8Node);
}
// The chain entries serve the walks that start no sub-walk of their own.
GUEST_FUNCTION(00011290) {
  ChainWalk(ctx, WalkKind11List);
}
GUEST_FUNCTION(000112E0) {
  ChainWalk(ctx, WalkKind10List);
}
GUEST_FUNCTION(000114F0) {
  ChainWalk(ctx, WalkKind9List);
}
