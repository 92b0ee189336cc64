// The walks over the ring and the messages to tasks. Handlers run as
// handler(data, message) with the caller popping; sentinels are never called.
//
// Walks that read a node's next link before its handler runs (run-all and
// broadcast) pass over a node that a handler has deleted meanwhile, rather
// than call a task that no longer exists; walks that read the link after the
// call (priority range and segment) continue from the node just run even when
// its handler deleted it, since a deleted node keeps its links.
#include "game/tasks/task_ring.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace tasks;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t Run(X86Context& ctx, uint32_t node, uint32_t message) {
  return guest::CallAddress(ctx, Handler(node), {DataOf(node), message});
}

bool LimitReached(uint32_t limit) {
  return limit != 0 &&
         static_cast<int32_t>(guest::Read32(kConsumedCounter)) >= static_cast<int32_t>(limit);
}

}  // namespace

// Run-all walk: every task once with message 0.
GUEST_FUNCTION(0007BE50) {
  const uint32_t s0 = Sentinel(0);
  uint32_t n = s0;
  do {
    const uint32_t next = Next(n);
    if (Handler(n) != 0 && Linked(n)) Run(ctx, n, 0);
    n = next;
  } while (n != s0);
  guest::Return(ctx);
}

// Priority-range walk (first, last): priorities first .. last - 1 with
// message 0; nothing unless first < last.
GUEST_FUNCTION(0007BE80) {
  const int32_t first = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t last = static_cast<int32_t>(guest::Arg(ctx, 1));
  for (int32_t p = first; p < last; ++p) {
    for (uint32_t n = Next(Sentinel(p)); Handler(n) != 0; n = Next(n)) {
      if (Linked(n)) Run(ctx, n, 0);
    }
  }
  guest::Return(ctx);
}

// One task once (data) with message 0 → the handler's eax, or 0 without a handler.
GUEST_FUNCTION(0007BED0) {
  const uint32_t n = NodeOf(guest::Arg(ctx, 0));
  ctx.eax = Handler(n) != 0 ? Run(ctx, n, 0) : 0;
  guest::Return(ctx);
}

// () → the consumed-message counter after adding 1.
GUEST_FUNCTION(0007BEF0) {
  ctx.eax = guest::Read32(kConsumedCounter) + 1;
  guest::Write32(kConsumedCounter, ctx.eax);
  guest::Return(ctx);
}

// Broadcast core (start node, message, limit) → the last handler's eax, or
// -1 when none ran. Goes round the ring from the start node back to it; a
// non-zero limit stops the walk once that many handlers have counted
// themselves in.
GUEST_FUNCTION(0007BF00) {
  const uint32_t start = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  const uint32_t limit = guest::Arg(ctx, 2);
  uint32_t result = kNone;
  guest::Write32(kConsumedCounter, 0);
  uint32_t n = start;
  do {
    const uint32_t next = Next(n);
    if (Handler(n) != 0 && Linked(n)) result = Run(ctx, n, message);
    if (LimitReached(limit)) break;
    n = next;
  } while (n != start);
  ctx.eax = result;
  guest::Return(ctx);
}

// (message) to every task.
GUEST_FUNCTION(0007BF50) {
  guest::Call(ctx, sub_0007BF00, {Sentinel(0), guest::Arg(ctx, 0), 0});
  guest::Return(ctx);
}

// (message, limit) to the tasks of the ring until the limit.
GUEST_FUNCTION(0007BF70) {
  guest::Call(ctx, sub_0007BF00, {Sentinel(0), guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// (data, message) to one task: the handler runs on the caller's own
// arguments and returns to the caller; -1 without a handler.
GUEST_FUNCTION(0007BF90) {
  if (const uint32_t handler = Handler(NodeOf(guest::Arg(ctx, 0)))) {
    x86_icall(ctx, base, handler);
    return;
  }
  ctx.eax = kNone;
  guest::Return(ctx);
}

// Segment walk: ecx = sentinel, ebx = message, edi = limit → the last
// handler's eax, or -1. Runs the nodes after the sentinel up to the next node
// without a handler.
GUEST_FUNCTION(0007BFB0) {
  const uint32_t message = ctx.ebx, limit = ctx.edi;
  uint32_t result = kNone;
  guest::Write32(kConsumedCounter, 0);
  for (uint32_t n = Next(ctx.ecx); Handler(n) != 0; n = Next(n)) {
    if (Linked(n)) result = Run(ctx, n, message);
    if (LimitReached(limit)) break;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// (priority, message, limit): the segment walk over one priority.
GUEST_FUNCTION(0007BFF0) {
  const uint32_t ebx = ctx.ebx, edi = ctx.edi;
  guest::Call(ctx, sub_0007BFB0, {},
              {.ecx = Sentinel(static_cast<int32_t>(guest::Arg(ctx, 0))),
               .ebx = guest::Arg(ctx, 1),
               .edi = guest::Arg(ctx, 2)});
  ctx.ebx = ebx;
  ctx.edi = edi;
  guest::Return(ctx);
}
