#include "game/effects/effect_vertex_scratch.h"

#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/d3d8/draw_hooks.h"
#include "runtime/kernel/memory.h"

namespace game::effects {

namespace {

std::atomic<uint32_t> s_too_long{0};

uint32_t Block() {
  // Guest code runs on one thread at a time here, but the first draw may
  // come from any guest thread: the static's guard keeps it single.
  static const uint32_t s_block = [] {
    uint32_t base = 0, size = kVertexScratchBytes;
    if (mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                             mem::PAGE_READWRITE) != 0) {
      logx::Write(logx::kError, "effects: no guest memory for the vertex scratch");
      return uint32_t{0};
    }
    return base;
  }();
  return s_block;
}

}  // namespace

uint32_t VertexScratch(uint64_t bytes) {
  if (bytes > kVertexScratchBytes) {
    if (logx::FirstFew(s_too_long, 4))
      logx::Write(logx::kError, "effects: a draw of %llu vertex bytes does not fit the scratch",
                  static_cast<unsigned long long>(bytes));
    return 0;
  }
  return Block();
}

void DrawScratch(X86Context& ctx, uint32_t primitive, uint32_t count, uint32_t stride) {
  const uint32_t at = VertexScratch(uint64_t{count} * stride);
  if (at == 0) return;
  guest::Call(ctx, sub_000EC970, {primitive, count, at, stride}, {}, guest::Convention::kStdcall);
}

}  // namespace game::effects
