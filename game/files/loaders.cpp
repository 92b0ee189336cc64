// Loaders: a block of the file's size from the heap the routine names,
// filled by FileRead. The unaligned forms leave 32 to 63 spare bytes after
// the data; the aligned ones return the heap block itself, whose data begins
// at its first 128-byte boundary.
#include "game/files/files.h"
#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::files;

namespace {

enum class Heap { kNext, kTop, kEngine };

uint32_t Load(X86Context& ctx, Heap heap, bool aligned) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t n = guest::Call(ctx, sub_00077520, {name});
  if (n == 0) return 0;
  const uint64_t wanted = aligned ? uint64_t{n} + 127 : (uint64_t{n} + 63) & ~uint64_t{31};
  if (wanted > 0xFFFFFFFFu) return 0;
  const uint32_t bytes = static_cast<uint32_t>(wanted);
  uint32_t block = 0;
  switch (heap) {
    case Heap::kNext:
      block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, bytes});
      break;
    case Heap::kTop:
      block = guest::Call(ctx, sub_0007A060, {game::heap::kGameHeap, bytes});
      break;
    case Heap::kEngine:
      block = guest::Call(ctx, sub_00076F70, {bytes});
      break;
  }
  if (block == 0) return 0;
  guest::Call(ctx, sub_000775B0, {name, aligned ? RoundUp(block, 128) : block});
  return block;
}

}  // namespace

GUEST_FUNCTION(00077720) {
  ctx.eax = Load(ctx, Heap::kNext, false);
  guest::Return(ctx);
}

GUEST_FUNCTION(00077770) {
  ctx.eax = Load(ctx, Heap::kNext, true);
  guest::Return(ctx);
}

GUEST_FUNCTION(000777C0) {
  ctx.eax = Load(ctx, Heap::kTop, true);
  guest::Return(ctx);
}

GUEST_FUNCTION(00077810) {
  ctx.eax = Load(ctx, Heap::kTop, false);
  guest::Return(ctx);
}

GUEST_FUNCTION(00077860) {
  ctx.eax = Load(ctx, Heap::kEngine, false);
  guest::Return(ctx);
}
