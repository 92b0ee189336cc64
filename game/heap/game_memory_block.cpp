#include "game/heap/game_memory_block.h"

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/physical_alloc.h"

using namespace game::memory_block;

// GameMemoryReserve: takes the block once. Without it the game cannot run, so
// a failed reservation stops here rather than handing out guest address 0.
GUEST_FUNCTION(00033AA0) {
  if (guest::Read32(kReserved) == 0) {
    const uint32_t block =
        guest::Call(ctx, sub_000DDB17, {kSize, 0xFFFFFFFF, 0, 4}, {}, guest::Convention::kStdcall);
    if (block == 0) {
      logx::Write(logx::kError, "game memory: the %X-byte block could not be reserved", kSize);
      x86_trap(ctx, guest::Read32(ctx.esp), "game memory block not reserved");
    }
    guest::Write32(kCursor, block);
    guest::Write32(kEnd, block + kSize);
    guest::Write32(kReserved, 1);
  }
  guest::Return(ctx);
}

// GameMemoryTake(size, alignment): plain bump allocation; the alignment is
// not used and the end is not checked.
GUEST_FUNCTION(00034060) {
  const uint32_t cursor = guest::Read32(kCursor);
  guest::Write32(kCursor, cursor + guest::Arg(ctx, 0));
  ctx.eax = cursor;
  guest::Return(ctx);
}

GUEST_FUNCTION(00033A60) {
  ctx.eax = guest::Arg(ctx, 0);
  guest::Write32(kCursor, ctx.eax);
  guest::Return(ctx);
}

GUEST_FUNCTION(00033A80) {
  ctx.eax = guest::Read32(kCursor);
  guest::Return(ctx);
}

GUEST_FUNCTION(00033A70) {
  ctx.eax = guest::Read32(kEnd);
  guest::Return(ctx);
}

GUEST_FUNCTION(00033A90) {
  ctx.eax = kSize;
  guest::Return(ctx);
}
