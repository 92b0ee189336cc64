#include "tests/game-core/fake_heap.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace fake_heap {

std::vector<Request> g_allocs;
std::vector<uint32_t> g_freed;
std::vector<Request> g_pools;
bool g_full = false;

namespace {
uint32_t s_next = 0, s_end = 0;

uint32_t Take(uint32_t size) {
  const uint32_t at = s_next;
  const uint32_t rounded = (size + 31) & ~31u;
  if (g_full || s_end - s_next < rounded) return 0;
  s_next += rounded;
  return at;
}
}  // namespace

void Reset(uint32_t base, uint32_t size) {
  s_next = base;
  s_end = base + size;
  g_allocs.clear();
  g_freed.clear();
  g_pools.clear();
  g_full = false;
}

}  // namespace fake_heap

using namespace fake_heap;

// GameHeapAlloc (heap, size).
extern "C" void sub_00079FF0(X86Context& ctx, uint8_t*) {
  g_allocs.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  ctx.eax = Take(guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// GameHeapFree (heap, block).
extern "C" void sub_00079FA0(X86Context& ctx, uint8_t*) {
  g_freed.push_back(guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// FreeListPoolCreate (count, element size): a 16-byte header whose first
// word heads the free list, then the elements, each a link and the element.
extern "C" void sub_0007A410(X86Context& ctx, uint8_t*) {
  const uint32_t count = guest::Arg(ctx, 0), size = guest::Arg(ctx, 1);
  g_pools.push_back({count, size});
  const uint32_t stride = 4 + ((size + 31) & ~31u);
  const uint32_t pool = Take(16 + count * stride);
  if (pool) {
    uint32_t link = 0;
    for (uint32_t i = count; i-- > 0;) {
      const uint32_t e = pool + 16 + i * stride;
      guest::Write32(e, link);
      link = e;
    }
    guest::Write32(pool, link);
  }
  ctx.eax = pool;
  guest::Return(ctx);
}
