// The recursive walks over SceneNode trees. Null nodes end a branch; a node
// with kSharedChildren borrows its children from another tree, so no walk
// descends below it (the draw walk draws the borrowed subtree in place).
#include "game/scene/scene_walks.h"

#include "game/draw_lists/draw_list.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/matrix_product.h"
#include "game/meshes/mesh.h"
#include "game/model/model.h"
#include "game/render_device/camera_view.h"
#include "game/scene/animated_values.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using namespace game::scene::walks;

namespace {

// The guest address of the setter in slot 10, kept as a number because UpdateNode hands it to
// guest code as an argument.
constexpr uint32_t kPropertySetter = 0x18160;
// Bit n of a draw mask matches node flag 18 + n for the node itself and flag 28 + n for what lies
// below it. Mask 4 tests 0x100000 and 0x40000000. A mask above 7 would run into the kind bits: 8
// << 18 is kAimKind.
constexpr uint32_t kPassFlagsShift = 18, kPassSummaryShift = 28;
constexpr uint32_t kMatrixBytes = 48;

uint32_t Flags(uint32_t node) {
  return guest::Read32(node + kFlags);
}
// Sixteen bits suffice, as kSharedAttached is 0x4020. A node with nothing attached can pass too,
// so callers may still meet a null object.
bool OwnsAttached(uint32_t node) {
  return (guest::Read16(node + kFlags) & kSharedAttached) == 0;
}
bool Descends(uint32_t node) {
  return (Flags(node) & kSharedChildren) == 0;
}
// A null record reads as 0, which lets Apply keep walking after a record tree has run out.
uint32_t Word(uint32_t record, uint32_t field) {
  return record != 0 ? guest::Read32(record + field) : 0;
}

// Parents come before children. A null callback still walks the tree. The flags and first child
// are read after the callback, so its changes to them count; each next link is read after that
// child's whole visit, so a callback must leave it usable.
void Visit(X86Context& ctx, uint32_t node, uint32_t callback, uint32_t argument,
           uint32_t position) {
  if (node == 0) return;
  if (callback != 0) guest::CallAddress(ctx, callback, {node, argument, position});
  if (!Descends(node)) return;
  // The step for a child tells a first child (position 1) from the others.
  for (uint32_t k = guest::Read32(node + kFirstChild); k != 0; k = guest::Read32(k + kNext)) {
    guest::Call(ctx, sub_00016E10, {k, callback, argument});
  }
}

void RestartNode(X86Context& ctx, uint32_t node, uint32_t t, uint32_t mask) {
  // The mask gates the value node here, while the attached object and the controllers are handed
  // the mask itself.
  if (mask & kRestartValueNode)
    guest::Call(ctx, sub_00011070, {guest::Read32(node + kValueNode), t});
  if (OwnsAttached(node)) {
    guest::Call(ctx, sub_00015520, {guest::Read32(node + kAttached), t, mask});
  }
  guest::Call(ctx, sub_0001DAA0, {guest::Read32(node + kControllers), t, mask});
}

void Restart(X86Context& ctx, uint32_t node, uint32_t t, uint32_t mask) {
  if (node == 0) return;
  guest::Call(ctx, sub_00016EC0, {node, t, mask});
  if (!Descends(node)) return;
  for (uint32_t k = guest::Read32(node + kFirstChild); k != 0; k = guest::Read32(k + kNext)) {
    guest::Call(ctx, sub_00016F20, {k, t, mask});
  }
}

// The first track of the root channel leads the chain.
void TrackToHead(uint32_t value_node) {
  if (value_node == 0) return;
  const uint32_t head = value_node + values::kTracks;
  // At first, link is the address of the head field, not a track, so link + kNext means nothing
  // until the loop has advanced. The return on link == head covers that case, where the track
  // already leads.
  uint32_t link = head;
  for (uint32_t t = guest::Read32(link); t != 0; link = t, t = guest::Read32(t + values::kNext)) {
    if (guest::Read8(t + values::kChannel) != kTrackChannelRoot) continue;
    if (link == head) return;
    // Unlink first: the track's next link is overwritten on the following line. With R the
    // root-channel track, A, B, R, C becomes R, A, B, C.
    guest::Write32(link + values::kNext, guest::Read32(t + values::kNext));
    guest::Write32(t + values::kNext, guest::Read32(head));
    guest::Write32(head, t);
    return;
  }
}

void ApplyNode(X86Context& ctx, uint32_t node, uint32_t s, uint32_t d1, uint32_t d2) {
  // Without s the node keeps its value node, controllers and scale flag; the attached object is
  // still given d1 and d2, either of which may be null.
  if (s != 0) {
    guest::Call(ctx, sub_000119C0, {guest::Read32(node + kValueNode)});
    const uint32_t value_node = guest::Call(ctx, sub_00011900, {guest::Read32(s + kRecordData)});
    guest::Write32(node + kValueNode, value_node);
    // The argument travels in eax. A null value node is harmless, since TrackToHead returns on it.
    guest::Call(ctx, sub_00016F90, {}, {.eax = value_node});
    guest::Call(ctx, sub_0001DB10,
                {guest::Read32(node + kControllers), guest::Read32(s + kRecordControllers)});
    // Option bit 0 decides both ways: set turns kInheritScale on, clear turns it off, so an
    // earlier setting does not linger.
    const bool inherit = (guest::Read8(s + kRecordOptions) & 1) != 0;
    guest::Call(ctx, inherit ? sub_00017EE0 : sub_00017F80, {node, kInheritScale});
  }
  if (OwnsAttached(node)) {
    guest::Call(ctx, sub_000154C0,
                {guest::Read32(node + kAttached), Word(d1, kRecordData), Word(d2, kRecordData)});
  }
}

// Walks the node tree and three record trees in step, pairing children by position. With three
// children and two records under s, the third child gets s = 0 and keeps its value node, while d1
// and d2 may still supply records. Surplus records are ignored.
void Apply(X86Context& ctx, uint32_t node, uint32_t s, uint32_t d1, uint32_t d2) {
  if (node == 0) return;
  guest::Call(ctx, sub_00018020, {node, s, d1, d2});
  if (!Descends(node)) return;
  uint32_t sk = Word(s, kRecordFirstChild), e1 = Word(d1, kRecordFirstChild),
           e2 = Word(d2, kRecordFirstChild);
  for (uint32_t k = guest::Read32(node + kFirstChild); k != 0; k = guest::Read32(k + kNext)) {
    guest::Call(ctx, sub_000180D0, {k, sk, e1, e2});
    sk = Word(sk, kRecordNext);
    e1 = Word(e1, kRecordNext);
    e2 = Word(e2, kRecordNext);
  }
}

void UpdateNode(X86Context& ctx, uint32_t node) {
  guest::Call(ctx, sub_00017270, {node});
  // The value node's step receives the node and the setter's address, and comes before the
  // controllers' step.
  guest::Call(ctx, sub_000110D0, {guest::Read32(node + kValueNode), node, kPropertySetter});
  guest::Call(ctx, sub_0001DA70, {guest::Read32(node + kControllers)});
  if (!OwnsAttached(node)) return;
  // Attached objects form a list linked at +4; a null head ends the loop at once.
  for (uint32_t m = guest::Read32(node + kAttached); m != 0; m = guest::Read32(m + 4)) {
    guest::Call(ctx, sub_0001C660, {guest::Read32(m + kDrawListMeshes)});
    guest::Call(ctx, sub_0001AA60, {guest::Read32(m + kDrawListModel)});
  }
}

void Update(X86Context& ctx, uint32_t node) {
  if (node == 0) return;
  guest::Call(ctx, sub_000185D0, {node});
  if (!Descends(node)) return;
  for (uint32_t k = guest::Read32(node + kFirstChild); k != 0; k = guest::Read32(k + kNext)) {
    guest::Call(ctx, sub_00018620, {k});
  }
}

// out = view · node.world · (first child's world)⁻¹: the borrowed subtree
// drawn as if its root sat at the node.
void Placement(X86Context& ctx, uint32_t node, uint32_t view, uint32_t out) {
  // The first child must exist, which Draw checks beforehand. With the node at x = 10, the child
  // at x = 3 and no view, out shifts by 7, taking the child's origin to 10.
  const uint32_t first = guest::Read32(node + kFirstChild);
  guest::Call(ctx, sub_00014B80, {node});
  guest::Call(ctx, sub_00014B80, {first});
  // out holds the inverse first, then serves as both right operand and destination of the
  // products, so their order matters.
  guest::Call(ctx, sub_000329C0, {first + kWorld, out});
  guest::Call(ctx, sub_00032870, {node + kWorld, out, out});
  // A null view falls back to the current camera's; if there is none either, out stays a placement
  // in world space.
  if (view == 0) {
    const uint32_t current = guest::Call(ctx, sub_000135D0);
    if (current != 0) view = current + kViewMatrix;
  }
  if (view != 0) guest::Call(ctx, sub_00032870, {view, out, out});
}

void Draw(X86Context& ctx, uint32_t node, uint32_t view, uint32_t mask, uint32_t param) {
  if (node == 0) return;
  const uint32_t flags = Flags(node);
  if (flags & kSharedChildren) {
    const uint32_t first = guest::Read32(node + kFirstChild);
    // A shared subtree without a child has nothing to place or draw.
    if ((flags & kHidden) || first == 0) return;
    const uint32_t saved = ctx.esp;
    // Rounding down to 16 bytes can take more than 48, so esp is restored from saved rather than
    // by adding. From 0x1008 the matrix lands at 0xFD0. It must stay reserved while the borrowed
    // subtree is drawn, which uses it as its view.
    ctx.esp = (ctx.esp - kMatrixBytes) & ~15u;
    const uint32_t local = ctx.esp;
    guest::Call(ctx, sub_00018EE0, {view}, {.eax = node, .edi = local});
    // Just the first child is drawn, not its siblings. A borrowing node further down composes its
    // placement onto local.
    Draw(ctx, first, local, mask, param);
    ctx.esp = saved;
    return;
  }
  // The two tests are independent: a node outside the pass can still lead to children in it, but a
  // missing summary bit skips the whole branch.
  if ((mask << kPassFlagsShift) & flags) guest::Call(ctx, sub_000153F0, {node, view, mask, param});
  if ((mask << kPassSummaryShift) & flags) {
    for (uint32_t k = guest::Read32(node + kFirstChild); k != 0; k = guest::Read32(k + kNext)) {
      Draw(ctx, k, view, mask, param);
    }
  }
}

}  // namespace

GUEST_FUNCTION(00016E70) {
  Visit(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), 0);
  guest::Return(ctx);
}

// The position comes from the parent link: 1 for the parent's first child, otherwise 2, which
// includes a node without a parent. The entry for a root passes 0.
GUEST_FUNCTION(00016E10) {
  const uint32_t node = guest::Arg(ctx, 0);
  const uint32_t parent = node != 0 ? guest::Read32(node + kParent) : 0;
  const bool first = parent != 0 && guest::Read32(parent + kFirstChild) == node;
  Visit(ctx, node, guest::Arg(ctx, 1), guest::Arg(ctx, 2), first ? 1 : 2);
  guest::Return(ctx);
}

GUEST_FUNCTION(00016F70) {
  guest::Call(ctx, sub_00016F20, {guest::Arg(ctx, 0), guest::Arg(ctx, 1), kRestartAll});
  guest::Return(ctx);
}

GUEST_FUNCTION(00016F20) {
  Restart(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// Restarts one node without its children; RestartNode itself does not test for null.
GUEST_FUNCTION(00016EC0) {
  if (const uint32_t node = guest::Arg(ctx, 0)) {
    RestartNode(ctx, node, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000180D0) {
  Apply(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(00018020) {
  if (const uint32_t node = guest::Arg(ctx, 0)) {
    ApplyNode(ctx, node, guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00016F90) {
  TrackToHead(ctx.eax);
  guest::Return(ctx);
}
GUEST_FUNCTION(00016F88) {
  TrackToHead(ctx.eax);
  guest::Return(ctx);
}

GUEST_FUNCTION(00018660) {
  const uint32_t root = guest::Arg(ctx, 0);
  // A null root skips the finished handlers as well as the walk.
  if (root == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00011030);
  Update(ctx, root);
  // Handlers wait until something has finished and nothing still runs: two finished and one
  // running calls none.
  if (guest::Read32(values::kNodesFinished) != 0 && guest::Read32(values::kNodesRunning) == 0) {
    for (uint32_t r = guest::Read32(values::kFinishedHandlers); r != 0;) {
      // Read before the call, so a handler may unlink its own record.
      const uint32_t next = guest::Read32(r);
      guest::CallAddress(ctx, guest::Read32(r + 4));
      r = next;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00018620) {
  Update(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000185D0) {
  if (const uint32_t node = guest::Arg(ctx, 0)) UpdateNode(ctx, node);
  guest::Return(ctx);
}

GUEST_FUNCTION(00018F70) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// Takes the node in eax, the view on the stack and the output in edi, which must point to 48
// writable bytes.
GUEST_FUNCTION(00018EE0) {
  Placement(ctx, ctx.eax, guest::Arg(ctx, 0), ctx.edi);
  guest::Return(ctx);
}
