// The sprite-item commands (sub_000D0540, also entered two bytes earlier at
// sub_000D053E): scripts create the overlay's sprite items in a layer, set the
// current item's fields, end it, clear layers, create the display-list entry
// and pick the current primitive list. One command builds a whole item from
// a record in the program image. Every 16-bit value is zero-extended. Nothing
// ends the thread's turn.
#include <atomic>

#include "game/overlay/overlay.h"
#include "game/script/families/primitive_state.h"
#include "game/script/families/stack_words.h"
#include "game/script/family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xD055F, 0xD059A, 0xD05D5, 0xD0622, 0xD0650, 0xD067C, 0xD06A8,
                                0xD06D4, 0xD0712, 0xD0741, 0xD077F, 0xD07AB, 0xD07F8, 0xD0826,
                                0xD0852, 0xD087E, 0xD08B6, 0xD0906, 0xD0942, 0xD096E, 0xD097C,
                                0xD09CC, 0xD09DA, 0xD0A09, 0xD0A38, 0xD0B01};
constexpr guest::JumpTable kCases{"sprite-item commands", 0xD0B10, kBodies};
constexpr Family kFamily{"sprite item", 0xD0540, 26, &kCases};

// The texture coordinates the scripts fill before handing them to the
// current item: the primitive block's four pairs.
constexpr uint32_t kTexCoords = prim::kPairs;
constexpr uint32_t kTexCoordEntries = 4, kTexCoordBytes = prim::kPairsBytes;

// Sprite record in the program image.
namespace sprite {
constexpr uint32_t kLayer = 0, kTexture = 4, kByte30 = 8, kByte29 = 12, kByte28 = 16, kX = 20,
                   kY = 24, kWidth = 28, kHeight = 32, kColour = 36, kScale = 40, kRect = 44,
                   kFlags = 48, kCoords = 52;
constexpr uint32_t kHasCoords = 0x1000;
}  // namespace sprite

void WarnEntryBeyondTable(uint32_t n) {
  static std::atomic<bool> s_warned{false};
  if (!s_warned.exchange(true))
    logx::Write(logx::kError,
                "script: texture coordinate %u is beyond the table of %u; written past it", n,
                kTexCoordEntries);
}

uint32_t WholeItem(Command& c, const Operands& o) {
  X86Context& ctx = c.ctx;
  const uint32_t r = ImageBase(c.env) + guest::Read32(o.end);
  const auto w = [r](uint32_t offset) { return guest::Read32(r + offset); };
  const auto h = [r](uint32_t offset) { return uint32_t{guest::Read16(r + offset)}; };
  guest::Call(ctx, o.B() != 0 ? sub_000B3330 : sub_000B3300,
              {h(sprite::kLayer), w(sprite::kTexture)});
  guest::Call(ctx, sub_000B3360,
              {guest::Read8(r + sprite::kByte30), guest::Read8(r + sprite::kByte29),
               guest::Read8(r + sprite::kByte28)});
  guest::Call(ctx, sub_000B3400, {h(sprite::kX), h(sprite::kY)});
  guest::Call(ctx, sub_000B3440, {h(sprite::kWidth), h(sprite::kHeight)});
  guest::Call(ctx, sub_000B3460, {w(sprite::kColour)});
  guest::Call(ctx, sub_000B34D0, {w(sprite::kScale)});
  guest::Call(ctx, sub_000B34F0, {w(sprite::kRect)});
  guest::Call(ctx, sub_000B3380, {w(sprite::kFlags)});
  if (w(sprite::kFlags) & sprite::kHasCoords) guest::Call(ctx, sub_000B3570, {r + sprite::kCoords});
  guest::Call(ctx, sub_000B3590);
  return o.end + 4;
}

// Bodies that pass nothing and go on at ip + 4.
X86Function NoValues(uint32_t body) {
  switch (body) {
    case 0xD096E:
      return sub_000B3130;
    case 0xD09CC:
      return sub_000B4D00;
    case 0xD0B01:
      return sub_000B3590;
  }
  return nullptr;
}
// Bodies that pass B alone, masked to the width the setter takes.
struct OneValue {
  uint32_t body;
  X86Function call;
  uint32_t mask;
};
const OneValue kOneValue[] = {
    {0xD0622, sub_000B33E0, 0xFF},       {0xD0650, sub_000B3380, 0xFFFFFFFF},
    {0xD067C, sub_000B33C0, 0xFFFFFFFF}, {0xD06A8, sub_000B33A0, 0xFFFFFFFF},
    {0xD0712, sub_000B3420, 0xFFFF},     {0xD077F, sub_000B3460, 0xFFFFFFFF},
    {0xD07F8, sub_000B34B0, 0xFF},       {0xD0826, sub_000B34D0, 0xFFFFFFFF},
    {0xD0852, sub_000B34F0, 0xFFFFFFFF}, {0xD0942, sub_000B3110, 0xFFFFFFFF},
    {0xD09DA, sub_000B4C10, 0xFFFF},     {0xD0A09, sub_000B4C40, 0xFFFF},
};

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (X86Function f = NoValues(body)) {
    guest::Call(ctx, f);
    return c.ip + 4;
  }
  for (const OneValue& v : kOneValue) {
    if (v.body != body) continue;
    const Operands o = Operands::B(c);
    guest::Call(ctx, v.call, {o.B() & v.mask});
    return o.end;
  }
  if (body == 0xD0906) {
    const Operands o = Operands::B(c);
    for (uint32_t i = 0; i < kTexCoordBytes; i += 4)
      guest::Write32(kTexCoords + i, guest::Read32(o.b + i));
    guest::Call(ctx, sub_000B3570, {kTexCoords});
    return o.end;
  }
  if (body == 0xD0A38) return WholeItem(c, Operands::B(c));
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xD055F:
      guest::Call(ctx, sub_000B3300, {Low16(o.A()), o.B()});
      return o.end;
    case 0xD059A:
      guest::Call(ctx, sub_000B3330, {Low16(o.A()), o.B()});
      return o.end;
    case 0xD05D5:
    case 0xD07AB:
      guest::Call(ctx, body == 0xD05D5 ? sub_000B3360 : sub_000B3480,
                  {Low8(o.A()), Low8(o.B()), Low8(StackWord(c, 0))});
      DropWords(c, 1);
      return o.end;
    case 0xD06D4:
      guest::Call(ctx, sub_000B3400, {Low16(o.A()), Low16(o.B())});
      return o.end;
    case 0xD0741:
      guest::Call(ctx, sub_000B3440, {Low16(o.A()), Low16(o.B())});
      return o.end;
    case 0xD087E:
      guest::Call(ctx, sub_000B3520, {o.A(), o.B()});
      return o.end;
    case 0xD08B6: {
      // The index is not bounded: an entry past the table lands where the
      // scripts always put it.
      const uint32_t n = guest::Read32(o.end);
      if (n >= kTexCoordEntries) WarnEntryBeyondTable(n);
      const uint32_t entry = kTexCoords + 8 * n;
      guest::Write32(entry, o.A());
      guest::Write32(entry + 4, o.B());
      guest::Call(ctx, sub_000B3570, {kTexCoords});
      return o.end + 4;
    }
    case 0xD097C:
      guest::Call(ctx, sub_000B6C00,
                  {Low8(o.A()), Low8(o.B()), StackWord(c, 1), Low16(StackWord(c, 0))});
      DropWords(c, 2);
      return o.end;
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D0540) {
  RunFamily(ctx, kFamily, Body);
}
// Two bytes earlier: the same family.
GUEST_FUNCTION(000D053E) {
  RunFamily(ctx, kFamily, Body);
}
