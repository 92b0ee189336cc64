// The table of the camera views the overlay start-up makes for its view
// slots, and the vector quantizer of the node programs.
#include "game/maths/vector_helpers.h"
#include "game/overlay/overlay.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

GUEST_FUNCTION(000C0F80) {
  guest::Fill(kViewTable, 0, 4 * kViewTableWords);
  guest::Write32(kViewTableCount, 0);
  guest::Write32(kViewTableExtra, 0);
  guest::Return(ctx);
}

// (entry, a, b) -> the entry's new view, recorded while the table has room.
GUEST_FUNCTION(000C0FA0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::Write32(entry + 24, guest::Arg(ctx, 1));
  guest::Write32(entry + 28, guest::Arg(ctx, 2));
  const uint32_t view = guest::Call(ctx, sub_00013600, {entry});
  const uint16_t count = guest::Read16(kViewTableCount);
  if (count < kViewsRecorded) {
    guest::Write32(kViewTable + 4 * count, view);
    guest::Write16(kViewTableCount, static_cast<uint16_t>(count + 1));
  }
  ctx.eax = view;
  guest::Return(ctx);
}

// (in, code, out): each component through the scalar quantizer, whose
// levels above 8 use the last step.
GUEST_FUNCTION(000C0FE0) {
  const uint32_t in = guest::Arg(ctx, 0), code = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  float q[3];
  for (uint32_t i = 0; i < 3; ++i) {
    q[i] =
        static_cast<float>(guest::CallFloat(ctx, sub_000C00E0, {guest::Read32(in + 4 * i), code}));
  }
  guest::WriteBytes(out, q, sizeof q);
  guest::Return(ctx);
}
