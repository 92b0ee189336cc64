// The two walks over layers of the order list. Each entry's successor is read
// after its handler returns: an entry the handler moves continues the walk at
// its new successor, one it unlinks ends that layer's walk. A walk may nest
// inside a handler, so each restores its running-entry word after each call.
#include "game/entries/entry_lists.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

namespace {

void WalkLayer(X86Context& ctx, uint32_t layer, uint32_t pass, uint32_t running_word) {
  const uint32_t saved = guest::Read32(running_word);
  for (Entry e{Slot(kLayerHeads, layer)}; e.at != 0; e = Entry{e.next_in_layer()}) {
    if (const uint32_t handler = e.order_handler()) {
      guest::Write32(running_word, e.at);
      guest::CallAddress(ctx, handler, {e.at, pass});
      guest::Write32(running_word, saved);
    }
  }
}

}  // namespace

// (view, pass mask): for each pass bit, the layers of the view's 64-bit
// mask in ascending order. Mask bits above the topmost layer name no layer
// and are passed over.
GUEST_FUNCTION(000273A0) {
  const uint32_t view = guest::Arg(ctx, 0);
  const uint32_t passes = guest::Arg(ctx, 1);
  for (uint32_t pass = 0; pass < 32; ++pass) {
    if ((passes >> pass & 1) == 0) continue;
    const uint64_t layers = Entry{view}.owner_data();
    const uint32_t top = TopLayer();
    for (uint32_t layer = 0; layer <= top && layer < 64; ++layer) {
      if (layers >> layer & 1) WalkLayer(ctx, layer, pass, kMaskWalkEntry);
    }
  }
  guest::Return(ctx);
}

// (): the topmost layer, pass 0.
GUEST_FUNCTION(00027460) {
  WalkLayer(ctx, TopLayer(), 0, kTopWalkEntry);
  guest::Return(ctx);
}
