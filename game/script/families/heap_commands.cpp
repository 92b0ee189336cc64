// The game heap commands (sub_000C9CA0): allocate at the bottom or the top,
// the largest block, resize, free, byte copies and fills, and the heap's
// debug entries, all on the GameHeap object. Results go to r19 and r21.
// Nothing ends the thread's turn.
//
// Copies run ascending, a dword at a time and then bytes, as scripts have
// always seen them: a destination just above its source repeats the
// source's first bytes. A copy or fill that would run past the top of the
// guest space does nothing.
#include "game/heap/game_heap.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"

using namespace game::script;
using game::heap::kGameHeap;

namespace {

constexpr uint32_t kBodies[] = {0xC9CC2, 0xC9CFB, 0xC9D34, 0xC9D71, 0xC9DB6,
                                0xC9DF4, 0xC9E43, 0xC9E99, 0xC9EFD, 0xC9F42};
constexpr guest::JumpTable kCases{"script heap commands", 0xC9F5C, kBodies};
constexpr Family kFamily{"heap", 0xC9CA0, 10, &kCases};

void CopyAscending(uint32_t to, uint32_t from, uint32_t n) {
  if (!guest::CheckRange(from, n, "script heap copy source") ||
      !guest::CheckRange(to, n, "script heap copy destination"))
    return;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) guest::Write32(to + i, guest::Read32(from + i));
  for (; i < n; ++i) guest::Write8(to + i, guest::Read8(from + i));
}

void FillBytes(uint32_t to, uint8_t v, uint32_t n) {
  if (!guest::CheckRange(to, n, "script heap fill")) return;
  guest::Fill(to, v, n);
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0xC9F42) {
    guest::Call(ctx, sub_0007A170, {kGameHeap});
    return c.ip + 4;
  }
  if (body == 0xC9CC2 || body == 0xC9CFB || body == 0xC9D34 || body == 0xC9DB6 || body == 0xC9E99) {
    const Operands o = Operands::B(c);
    switch (body) {
      case 0xC9CC2:
        SetResult(c.bank, guest::Call(ctx, sub_00079FF0, {kGameHeap, o.B()}));
        break;
      case 0xC9CFB:
        SetResult(c.bank, guest::Call(ctx, sub_0007A060, {kGameHeap, o.B()}));
        break;
      case 0xC9D34: {
        const uint32_t largest = guest::Call(ctx, sub_0007A140, {kGameHeap});
        SetResult(c.bank, guest::Call(ctx, sub_00079FF0, {kGameHeap, largest}));
        break;
      }
      case 0xC9DB6:
        if (o.B() != 0) guest::Call(ctx, sub_00079FA0, {kGameHeap, o.B()});
        break;
      case 0xC9E99:
        SetResult(c.bank, guest::Call(ctx, sub_0007A230, {kGameHeap, o.B(), o.end}));
        return SkipString(o.end);
    }
    return o.end;
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xC9D71:
      SetResult(c.bank, guest::Call(ctx, sub_0007A0E0, {kGameHeap, o.A(), o.B()}));
      break;
    case 0xC9DF4:
      CopyAscending(o.A(), o.B(), Pop(c.bank));
      break;
    case 0xC9E43:
      FillBytes(o.A(), static_cast<uint8_t>(o.B()), Pop(c.bank));
      break;
    case 0xC9EFD:
      SetResult(c.bank, guest::Call(ctx, sub_0007A230, {kGameHeap, o.A(), o.B()}));
      break;
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C9CA0) {
  RunFamily(ctx, kFamily, Body);
}
