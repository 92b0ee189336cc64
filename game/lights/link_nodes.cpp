// LinkNodes: 8-byte {next, value} list cells from a fixed pool, shared by the
// light list and other subsystems' lists.
#include <atomic>

#include "game/lights/lights.h"
#include "game/pools/fixed_pool.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::lights;

namespace {

constexpr uint32_t kLinkBytes = 8, kSpareBytes = 12, kAlignment = 4;

std::atomic<uint32_t> s_pool_empty{0};

// A node {next, value} from the pool, or 0 (logged once) when the pool
// cannot give one: the caller then links nothing.
uint32_t TakeNode(X86Context& ctx, uint32_t next, uint32_t value) {
  const uint32_t node = guest::Call(ctx, sub_0001C460, {kLinkPool});
  if (node == 0) {
    if (logx::FirstFew(s_pool_empty, 1)) logx::Write(logx::kError, "lights: link node pool empty");
    return 0;
  }
  guest::Write32(node, next);
  guest::Write32(node + 4, value);
  return node;
}

}  // namespace

GUEST_FUNCTION(00019090) {
  guest::Call(ctx, sub_0001C520, {kLinkPool, kLinkBytes, kAlignment});
  guest::Call(ctx, sub_0001C520, {kSparePool, kSpareBytes, kAlignment});
  guest::Return(ctx);
}

GUEST_FUNCTION(000190B0) {
  ctx.eax = kLinkPool;
  guest::Return(ctx);
}

GUEST_FUNCTION(000190C0) {
  ctx.eax = kSparePool;
  guest::Return(ctx);
}

GUEST_FUNCTION(000190D0) {
  ctx.eax = TakeNode(ctx, 0, 0);
  guest::Return(ctx);
}

// (head, value): the new node goes right after head; without a head it is
// a list of its own.
GUEST_FUNCTION(000190F0) {
  const uint32_t head = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  const uint32_t node = TakeNode(ctx, 0, value);
  if (head == 0) {
    ctx.eax = node;
  } else {
    if (node != 0) {
      guest::Write32(node, guest::Read32(head));
      guest::Write32(head, node);
    }
    ctx.eax = head;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00019130) {
  ctx.eax = TakeNode(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00019160) {
  const uint32_t node = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (node != 0) {
    const uint32_t next = guest::Read32(node);
    guest::Call(ctx, sub_0001C500, {kLinkPool, node});
    ctx.eax = next;
  }
  guest::Return(ctx);
}
