// The deferred draw: objects the scene pass registered are drawn after the
// opaque scene, the first list in depth order when asked, then both lists
// are emptied.
#include <atomic>

#include "game/classes/class_registry.h"
#include "game/draw_lists/draw_list.h"
#include "game/render_device/camera_view.h"
#include "game/scene/node_draw.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::draw_lists;

namespace {

std::atomic<uint32_t> s_no_view{0};

void Sort(X86Context& ctx, uint32_t head, uint32_t count, uint32_t link) {
  guest::Write32(head,
                 guest::Call(ctx, sub_000149B0, {guest::Read32(head), guest::Read32(count), link}));
}

// An entry without a matrix record uses the view's; without a current view
// there is none, and the entry is left out.
void DrawList(X86Context& ctx, uint32_t head, uint32_t link, uint32_t view_matrix, uint32_t pass) {
  for (uint32_t e = guest::Read32(head); e != 0;) {
    uint32_t matrix = guest::Read32(e + kEntryMatrix);
    if (matrix == 0) matrix = view_matrix;
    const uint32_t object = guest::Read32(e + kEntryObject);
    if (matrix == 0) {
      if (logx::FirstFew(s_no_view, 1)) {
        logx::Write(logx::kError,
                    "deferred draw: no current view; objects without a matrix are left out");
      }
    } else {
      const game::classes::Descriptor d{guest::Read32(object)};
      guest::CallAddress(ctx, d.slot(kObjectDrawSlot),
                         {object, matrix, e, pass, guest::Read32(e + kEntryParameter)});
    }
    e = guest::Read32(e + link);
  }
}

}  // namespace

GUEST_FUNCTION(00014A70) {
  if (guest::Read32(kSortRequest) != 0) {
    Sort(ctx, kFirstHead, kFirstCount, kFirstLink);
    Sort(ctx, kSecondHead, kSecondCount, kSecondLink);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00013320) {
  guest::Call(ctx, sub_00014A70);
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  const uint32_t view_matrix = view != 0 ? view + kViewMatrixOffset : 0;
  DrawList(ctx, kFirstHead, kFirstLink, view_matrix, kFirstPass);
  DrawList(ctx, kSecondHead, kSecondLink, view_matrix, kSecondPass);
  guest::Call(ctx, sub_00014AB0);
  guest::Return(ctx);
}
