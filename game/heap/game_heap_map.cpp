// GameHeapDrawMap(heap, x, y): a debug view of the heap as one line of 600
// units, with a yellow stroke over every free block.
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

using namespace game::heap;

namespace {
constexpr uint32_t kDrawUserMemory = 0xEC970;  // stdcall (type, count, vertices, stride)

constexpr uint32_t kMapWidth = 600;
constexpr uint32_t kLineColour = 0xFFFFFF00;
constexpr uint32_t kMatrixBytes = 48;
constexpr uint32_t kVertexBytes = 16;

}  // namespace

GUEST_FUNCTION(0007A2B0) {
  const uint32_t heap = guest::Arg(ctx, 0);
  const int32_t x = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t y = static_cast<int32_t>(guest::Arg(ctx, 2));

  // The matrix and both vertices live on the guest stack so that guest routines can take their
  // addresses. The same 80 bytes must come off again before the return, or esp no longer points at
  // the return address.
  ctx.esp -= kMatrixBytes + 2 * kVertexBytes;
  const uint32_t matrix = ctx.esp;
  const uint32_t vertices = matrix + kMatrixBytes;

  guest::Call(ctx, sub_0001C810);
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00014600, {view, matrix});
  guest::Call(ctx, sub_00035360, {matrix, 0});
  guest::Call(ctx, sub_0001FDF0, {0x68000002});
  guest::Call(ctx, sub_0001F570, {16, 5});
  guest::Call(ctx, sub_0001F6A0, {32, 5});

  // Bytes per map unit, rounded down: a heap of 6,000,000 bytes gives 10,000. A total below 600
  // gives 0 and must trap before the divisions in the loop.
  const uint32_t scale = Total(heap) / kMapWidth;
  if (scale == 0)
    x86_trap(ctx, guest::Read32(ctx.esp + kMatrixBytes + 2 * kVertexBytes), "divide error");
  const uint32_t sentinel = Sentinel(heap);
  const uint32_t lowest = Block{sentinel}.next();
  for (uint32_t at = lowest; at != sentinel; at = Block{at}.next()) {
    Block b{at};
    if (b.used() != 0) continue;
    // Offset and length are each rounded down to whole units. At 10,000 bytes a unit, a free block
    // at offset 25,000 with 39,999 bytes runs from x + 2 to x + 5, and one under 10,000 bytes gets
    // a stroke of no length.
    const float x0 = static_cast<float>(x) + static_cast<float>((at - lowest) / scale);
    const float x1 = x0 + static_cast<float>(b.size() / scale);
    const float fy = static_cast<float>(y);
    const float ends[2] = {x0, x1};
    for (int i = 0; i < 2; ++i) {
      const uint32_t v = vertices + kVertexBytes * i;
      guest::WriteF32(v, ends[i]);
      guest::WriteF32(v + 4, fy);
      guest::WriteF32(v + 8, 0.0f);
      guest::Write32(v + 12, kLineColour);
    }
    guest::Call(ctx, sub_000DCE30, {0});
    // The callee pops its own arguments under stdcall, so the convention must be named for esp to
    // stay level from block to block.
    guest::CallAddress(ctx, kDrawUserMemory, {2, 2, vertices, kVertexBytes}, {},
                       guest::Convention::kStdcall);
  }
  ctx.esp += kMatrixBytes + 2 * kVertexBytes;
  guest::Return(ctx);
}
