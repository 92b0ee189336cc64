// The viewer's state entry: its four text pages on menu selection records,
// page switching on port 0's shoulder buttons, the model placement page,
// the camera target that follows a chosen scene node, and the draw routine
// that sets the render states for its markers.
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/model/model_instance.h"
#include "game/pause_menus/pause_block.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/system/empty_routine.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace mode_nine;
using game::render_device::Locals;
using guest::Read16;
using guest::Read32;

namespace {

// Sets up one entry with an update routine, 0008EC20, and a draw routine, 0008EED0, which share
// the state block reached through the entry's data word. The update changes the page, runs that
// page's record or the model placement, then moves the camera target to the followed node. The
// draw routine reads the resulting page, node and resource fields and changes none of them.
// 0008F580 must fill the block before either routine uses it.
constexpr uint8_t kStateList = 20, kPriority = 128, kDrawLayer = 30;
constexpr uint32_t kPageCount = 6;
constexpr uint32_t kPageBodies[] = {0x8ECA4, 0x8ECB2, 0x8ECC3, 0x8ECD4, 0x8ECE5};
constexpr guest::JumpTable kPages{"viewer pages", 0x8EEB4, kPageBodies};
constexpr uint32_t kPlacementTitle = 0x148818;
constexpr uint32_t kMarkerShade = 128;

// `record` is an offset inside the state block, not an address; 0008F580 adds the block's base
// before it passes the record on.
struct Procedure {
  uint32_t record, procedure, items;
};
constexpr Procedure kRecords[] = {{state::kNodeRecord, 0x8DFE0, 6},
                                  {state::kMotionRecord, 0x8EFA0, 6},
                                  {state::kItemRecord, 0x8C340, 1},
                                  {state::kResourceRecord, 0x8C840, 4}};

int16_t Page(uint32_t b) {
  return static_cast<int16_t>(Read16(b + state::kPage));
}

void SwitchPage(uint32_t b) {
  // The page is locked when the first option is zero or the viewer argument is 3 or more, so the
  // page 4 that argument 3 starts on stays put.
  if (Read16(kFirstOption) == 0 || Read32(kViewerArgument) >= 3) return;
  const uint8_t buttons = guest::Read8(kPortButtons);
  int32_t page = Page(b);
  if (buttons & 1) --page;
  if (buttons & 2) ++page;
  // Pages wrap both ways: 0 stepped down gives -1 and becomes 5, while 5 stepped up gives 6 and
  // becomes 0. Both buttons together cancel out.
  if (page < 0) page = kPageCount - 1;
  if (page >= static_cast<int32_t>(kPageCount)) page = 0;
  guest::Write16(b + state::kPage, static_cast<uint16_t>(page));
}

// Moves and turns the current model by the held pad bits and prints where
// it stands.
void PlaceModel(X86Context& ctx, uint32_t b) {
  const uint32_t n = guest::Call(ctx, sub_00072820);
  if (n == 0) {
    guest::Write16(b + state::kModel, 0);
    guest::Write16(b + state::kNode, 0xFFFF);
    return;
  }
  // The model count can shrink between frames, so an index past the end returns to 0: with 3
  // models left, index 3 becomes 0.
  if (static_cast<int16_t>(Read16(b + state::kModel)) >= static_cast<int32_t>(n)) {
    guest::Write16(b + state::kModel, 0);
  }
  const uint32_t inst = guest::Call(
      ctx, sub_00072830, {static_cast<uint32_t>(static_cast<int16_t>(Read16(b + state::kModel)))});
  if (Read32(inst + game::model::kInstanceNodeCount) == 0) return;

  const uint32_t held = Read32(kHeldWord);
  const Locals v(ctx, 16);
  guest::Fill(v.at(), 0, 12);
  struct Move {
    uint32_t bit, component;
    float amount;
  };
  constexpr Move kMoves[] = {
      {0x10000, 8, -0.5f}, {0x20000, 8, 0.5f}, {0x40000, 0, -0.5f}, {0x80000, 0, 0.5f}};
  // The vector keeps components set by earlier moves. With 0x10000 and 0x40000 held, the first
  // call gets (0, 0, -0.5) and the second (-0.5, 0, -0.5). For opposite bits the later one
  // overwrites the same component.
  for (const Move& m : kMoves) {
    if ((held & m.bit) == 0) continue;
    guest::WriteF32(v.at() + m.component, m.amount);
    guest::Call(ctx, sub_0006EE60, {inst, v.at()});
  }
  constexpr uint32_t kTurn = 910;
  if (held & 0x4000) guest::Call(ctx, sub_0006EC50, {inst, kTurn});
  // Unsigned subtraction wraps to 0xFFFFFC72, the 32-bit pattern of -910, for a turn the other
  // way.
  if (held & 0x8000) guest::Call(ctx, sub_0006EC50, {inst, 0u - kTurn});
  PrintLabel(ctx, kPlacementTitle);
  PrintPlacement(ctx, inst);
}

// The node's world position, its transform brought up to date first.
void FollowNode(X86Context& ctx, uint32_t b) {
  const uint32_t node = Read32(b + state::kFollowedNode);
  if (node == 0 || Read16(b + state::kFollow) == 0) return;
  const uint32_t c = CameraBlock();
  const uint32_t flags = Read32(node + game::scene::kFlags);
  // The world matrix is read below, so a dirty node must be recomputed first or the target would
  // trail behind it. This happens even when there is no camera block.
  if ((flags & game::scene::kDirty) && !(flags & game::scene::kManagedOutside)) {
    guest::Call(ctx, sub_00018CA0, {node});
  }
  if (c == 0) return;
  const uint32_t world = node + game::scene::kWorld;
  // The matrix has three rows of four words, and the position is the last word of each row, hence
  // offsets 12, 28 and 44.
  guest::Write32(c + cam::kTarget, Read32(world + 12));
  guest::Write32(c + cam::kTarget + 4, Read32(world + 28));
  guest::Write32(c + cam::kTarget + 8, Read32(world + 44));
}

}  // namespace

GUEST_FUNCTION(0008F580) {
  const uint32_t e = guest::Call(ctx, sub_00027E60, {kStateId, kStateList, kPriority});
  guest::Call(ctx, sub_000283B0, {e, 0x8EC20, 0});
  guest::Call(ctx, sub_00027710, {e, 0x8EED0, kDrawLayer, kPriority});
  const uint32_t b = guest::Call(ctx, sub_00079FF0, {kGameHeap, state::kSize});
  if (b == 0) {
    // Without its block the entry has nothing to show: it is left out.
    logx::Write(logx::kInfo, "viewer: no room for the state block; the state entry is left out");
    guest::Call(ctx, sub_00028000, {e});
    guest::Return(ctx);
    return;
  }
  // From here the block is tied to the entry along with its release routine, so the code below no
  // longer has to free it.
  guest::Call(ctx, sub_00028510, {e, 0, kBlockRelease, b});
  guest::Write32(b + state::kUnread168, 0);
  guest::Write16(b + state::kPage, Read32(kViewerArgument) == 3 ? 4 : 0);
  guest::Write32(b + state::kFollowedNode, 0);
  guest::Write32(b + state::kChosenNode, 0);
  for (const Procedure& r : kRecords) {
    guest::Call(ctx, sub_0007A450, {b + r.record, r.procedure, r.items});
    guest::Write8(b + r.record + kRecordNavigation, 1);
    guest::Write32(b + r.record + kRecordOwner, b);
  }
  guest::Write32(b + state::kItem, 0);
  guest::Write32(b + state::kResourceData, 0);
  // Each pair is an offset and a 16-bit value. The node starts at 0xFFFF, the same value
  // PlaceModel writes when no model is left.
  constexpr uint16_t kInitial[][2] = {
      {state::kModel, 0},        {state::kNode, 0xFFFF},    {state::kKind, 0},
      {state::kFollow, 0},       {state::kMotion, 0},       {state::kSwitches, 1},
      {state::kSwitches + 2, 0}, {state::kSwitches + 4, 0}, {state::kSwitches + 6, 1},
      {state::kSpeed, 100},      {state::kItemNumber, 0},   {state::kResource, 0},
      {state::kEntry, 0},        {state::kSubEntry, 0},     {state::kFourth, 0}};
  for (const auto& f : kInitial) guest::Write16(b + f[0], f[1]);
  ctx.eax = e;
  guest::Return(ctx);
}

GUEST_FUNCTION(0008EC20) {
  const uint32_t b = Read32(guest::Arg(ctx, 0) + kEntryData);
  SwitchPage(b);
  const int32_t page = Page(b);
  // Page 0 has no body and goes straight to FollowNode. The table counts from zero, so page 3
  // selects case 2, the item record.
  if (page >= 1 && page <= 5) {
    switch (kPages.Case(page - 1)) {
      case 0:
        guest::Call(ctx, sub_0007AA00, {b + state::kNodeRecord});
        break;
      case 1:
        guest::Call(ctx, sub_0007AA00, {b + state::kMotionRecord});
        break;
      case 2:
        guest::Call(ctx, sub_0007AA00, {b + state::kItemRecord});
        break;
      case 3:
        guest::Call(ctx, sub_0007AA00, {b + state::kResourceRecord});
        break;
      case 4:
        PlaceModel(ctx, b);
        break;
      default:
        // A target outside the known bodies leaves through the jump itself, skipping both
        // FollowNode and the return below.
        return kPages.Jump(ctx, page - 1);
    }
  }
  FollowNode(ctx, b);
  guest::Return(ctx);
}

GUEST_FUNCTION(0008EED0) {
  const uint32_t entry = guest::Arg(ctx, 0), pass = guest::Arg(ctx, 1);
  // Drawing happens in pass 0 alone; later passes return before the state block is read.
  if (pass != 0 || Read32(kViewerArgument) > 3) {
    guest::Return(ctx);
    return;
  }
  const uint32_t b = Read32(entry + kEntryData);
  const uint32_t camera = guest::Call(ctx, sub_000284C0, {kCameraId});
  const Locals target(ctx, 16);
  // With no camera entry the marker is placed at the origin.
  guest::Fill(target.at(), 0, 12);
  if (camera != 0) {
    guest::Call(ctx, sub_00013330, {Read32(camera + kEntryObject), target.at()});
  }
  guest::Call(ctx, sub_0008D040,
              {target.at(), kMarkerShade, kMarkerShade, kMarkerShade, kMarkerShade});
  if (const uint32_t node = Read32(b + state::kFollowedNode)) {
    guest::Call(ctx, sub_0008CF90, {}, {.eax = node});
  }
  if (guest::Read8(kDrawOptions) & 2) {
    guest::Call(ctx, sub_0008D0F0);
    guest::Call(ctx, sub_0008D0A0);
  }
  if (Page(b) == 4 && Read32(b + state::kResourceData) != 0) {
    guest::Call(ctx, sub_0005A1F0,
                {Read32(b + state::kResourceData), Read16(b + state::kEntry),
                 Read16(b + state::kSubEntry), Read16(b + state::kFourth), 0});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C180) {
  guest::Call(ctx, sub_00079FA0, {kGameHeap, guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C1A0) {
  const uint32_t block = guest::Arg(ctx, 0);
  // The player's address is stored in the block, so the player is freed first, while that word can
  // still be read.
  if (const uint32_t player = Read32(block + model::kPlayer)) {
    guest::Call(ctx, sub_00079FA0, {kGameHeap, player});
  }
  guest::Call(ctx, sub_00079FA0, {kGameHeap, block});
  guest::Return(ctx);
}
