// The node-tree traversal family: TreeVisit picks one of nine walks by the
// structure its root is, each walk hands every enabled, present object to
// VisitDispatch, which calls the caller's callback in the form it asked for.
// Kind k is enabled by mask bit k - 1.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::traversal {

// Case tables and data of the image.
constexpr uint32_t kFormCases = 0x11258;      // 12 entries: VisitDispatch's calling forms
constexpr uint32_t kValueCases = 0x118AC;     // 4 entries: how TreeVisit prepares the value
constexpr uint32_t kValueOfForm = 0x118BC;    // 12 bytes: form -> value case
constexpr uint32_t kSelectorCases = 0x118C8;  // 11 entries: selector - 2 -> walk
constexpr uint32_t kFormCount = 12;
constexpr uint32_t kSelectorCount = 11;

// AssertFail's texts: the family's source file and one message per check.
constexpr uint32_t kAssertFile = 0x13FC14;
constexpr uint32_t kFormText = 0x13FC40;
constexpr uint32_t kSelectorText = 0x13FBF8;
constexpr uint32_t kFormLine = 831;
constexpr uint32_t kSelectorLine = 867;

// Scene node fields the walks follow.
constexpr uint32_t kSkipChildren = 0x1000;
constexpr uint32_t kSkipAttached = 0x4020;

// What every walk hands down unchanged.
struct Visit {
  uint32_t mask, callback, form, value;  // value: the address of the prepared value
};

void WalkSceneNode(X86Context& ctx, const Visit& v, uint32_t node);
void WalkKind3List(X86Context& ctx, const Visit& v, uint32_t first);
void WalkKind7List(X86Context& ctx, const Visit& v, uint32_t first);
void WalkKind2Node(X86Context& ctx, const Visit& v, uint32_t record);
void WalkKind12Node(X86Context& ctx, const Visit& v, uint32_t record);
void WalkKind8Node(X86Context& ctx, const Visit& v, uint32_t record);
void WalkKind11List(X86Context& ctx, const Visit& v, uint32_t first);
void WalkKind10List(X86Context& ctx, const Visit& v, uint32_t first);
void WalkKind9List(X86Context& ctx, const Visit& v, uint32_t first);

// The same walks started through their guest entries.
void EnterSceneNode(X86Context& ctx, const Visit& v, uint32_t node);
void EnterKind3List(X86Context& ctx, const Visit& v, uint32_t first);
void EnterKind7List(X86Context& ctx, const Visit& v, uint32_t first);
void EnterKind2Node(X86Context& ctx, const Visit& v, uint32_t record);
void EnterKind12Node(X86Context& ctx, const Visit& v, uint32_t record);
void EnterKind8Node(X86Context& ctx, const Visit& v, uint32_t record);
void EnterKind11List(X86Context& ctx, const Visit& v, uint32_t first);
void EnterKind10List(X86Context& ctx, const Visit& v, uint32_t first);
void EnterKind9List(X86Context& ctx, const Visit& v, uint32_t first);

// One object of kind `kind` held by `owner`, when its kind is enabled and
// the object is present.
void Dispatch(X86Context& ctx, const Visit& v, uint32_t object, uint32_t owner, uint32_t kind);

// The walks put their arguments in ebx, esi and edi for VisitDispatch; a
// guest caller of the family keeps those registers, as its calling
// convention promises.
class KeepCalleeSaved {
 public:
  explicit KeepCalleeSaved(X86Context& ctx)
      : ctx_(ctx), ebx_(ctx.ebx), esi_(ctx.esi), edi_(ctx.edi) {}
  ~KeepCalleeSaved() {
    ctx_.ebx = ebx_;
    ctx_.esi = esi_;
    ctx_.edi = edi_;
  }

 private:
  X86Context& ctx_;
  uint32_t ebx_, esi_, edi_;
};

}  // namespace game::traversal

GUEST_DECLARE(000116F0);  // TreeVisit(root, selector, mask, callback, form, value)
GUEST_DECLARE(00011210);  // VisitDispatch: ebx form, eax callback, edx value address,
                          // esi owner, edi kind; stack: object
GUEST_DECLARE(00011650);  // WalkSceneNode(node, mask, callback, form, value address)
GUEST_DECLARE(00011590);  // WalkKind3List(first, mask, callback, form, value address)
GUEST_DECLARE(000113F0);  // WalkKind7List: eax form; (first, mask, callback, value address)
GUEST_DECLARE(00011380);  // WalkKind2Node: eax form, ecx record; (mask, callback, value address)
GUEST_DECLARE(00011330);  // WalkKind12Node: as WalkKind2Node
GUEST_DECLARE(00011540);  // WalkKind8Node: as WalkKind2Node
GUEST_DECLARE(
    00011290);  // WalkKind11List: eax form, ecx mask, edx first; (callback, value address)
GUEST_DECLARE(000112E0);  // WalkKind10List: as WalkKind11List
GUEST_DECLARE(000114F0);  // WalkKind9List: as WalkKind11List
