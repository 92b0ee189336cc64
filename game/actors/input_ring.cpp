// The input ring keeps a fighter's recent presses and direction changes for
// the debug page; the reset clears it with the rest of the input and the
// command results.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/button_input.h"
#include "game/actors/command_matcher.h"
#include "game/actors/command_matching.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Call;
using guest::Read16;
using guest::Write16;

constexpr uint32_t kRingButtons = 0x27F, kDirections = 0xF;
constexpr uint16_t kIdleLimit = 60;

// Debug page: the direction character by the entry's low nibble, chosen
// through the game's jump table; its ten bodies in the order of the code.
constexpr guest::JumpTable kDirectionCases =
    guest::JumpTable::Ranked("input ring directions", 0x537B4, 10, 0x53680, 0x537B4);
constexpr char kDirectionChars[] = {'-', '6', '4', '8', '2', '9', '3', '7', '1', 'X'};
constexpr uint32_t kLastDirection = 10;
struct Mark {
  uint16_t bit;
  char c;
};
constexpr Mark kMarks[] = {{0x10, 'P'}, {0x20, 'K'}, {0x40, 'B'}, {0x200, 'G'}};
constexpr uint32_t kWordsFormat = 0x14320C, kBreakText = 0x1417F0;

void ClearRing(uint32_t actor) {
  for (uint32_t i = 0; i < kRingEntries; ++i) Write16(actor + kRing + 2 * i, 0);
  Write16(actor + kRingOldest, 0);
  Write16(actor + kRingNewest, 0);
  Write16(actor + kRingIdle, 0);
}

}  // namespace

GUEST_FUNCTION(000533A0) {
  const uint32_t actor = Arg(ctx, 0);
  const uint16_t held = Read16(actor + kHeld) & kRingButtons;
  const uint16_t pressed = Read16(actor + kPressed) & kRingButtons;
  const uint16_t idle = Read16(actor + kRingIdle);
  if (idle < kIdleLimit) {
    Write16(actor + kRingIdle, pressed == 0 ? idle + 1 : 0);
  } else if (pressed != 0) {
    // A press after a long pause starts a fresh ring.
    ClearRing(actor);
  } else if (idle == kIdleLimit) {
    Write16(actor + kRingIdle, kIdleLimit + 1);
  }
  uint16_t r = Read16(actor + kRingOldest) % kRingEntries;
  uint16_t w = Read16(actor + kRingNewest) % kRingEntries;
  Write16(actor + kRingOldest, r);
  Write16(actor + kRingNewest, w);
  const uint16_t direction = held & kDirections;
  const uint16_t newest = Read16(actor + kRing + 2 * w);
  if (pressed != 0 || (direction != 0 && direction != (newest & kDirections))) {
    w = (w + 1) % kRingEntries;
    if (w == r) r = (r + 1) % kRingEntries;
    Write16(actor + kRing + 2 * w, held);
    Write16(actor + kRingNewest, w);
    Write16(actor + kRingOldest, r);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00053120) {
  const uint32_t actor = Arg(ctx, 0);
  Call(ctx, sub_000530E0, {actor});
  Call(ctx, sub_000530A0, {actor + kInputBlock});
  ClearRing(actor);
  guest::Call(ctx, sub_0003F340, {actor});
  guest::Call(ctx, sub_0003F310, {actor + 1288});
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_00069890, {actor + kProgressEntries});
  Call(ctx, sub_00069900, {actor});
  Call(ctx, sub_00069930, {actor});
  guest::Return(ctx);
}

GUEST_FUNCTION(00053630) {
  const uint32_t actor = Arg(ctx, 0);
  Call(ctx, sub_00075ED0,
       {kWordsFormat, Read16(actor + kHeld), Read16(actor + kPressed), Read16(actor + kReleased),
        Read16(actor + kRecent), Read16(actor + kDouble), Read16(actor + kLongHold)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00053680) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t oldest = Read16(actor + kRingOldest);
  // The slot's text lives on the guest stack while it is printed.
  constexpr uint32_t kTextRoom = 16;
  ctx.esp -= kTextRoom;
  const uint32_t text = ctx.esp;
  for (uint32_t k = 0; k < kRingEntries; ++k) {
    const uint16_t entry = Read16(actor + kRing + 2 * ((oldest + 1 + k) % kRingEntries));
    const uint32_t nibble = entry & kDirections;
    char c = 'X';
    if (nibble <= kLastDirection) {
      const int body = kDirectionCases.Case(nibble);
      if (body == guest::JumpTable::kUnknown) {
        ctx.esp += kTextRoom;
        kDirectionCases.Jump(ctx, nibble);
        return;
      }
      c = kDirectionChars[body];
    }
    char chars[7] = {c, '-', '-', '-', '-', ' ', 0};
    for (uint32_t m = 0; m < 4; ++m) {
      if (entry & kMarks[m].bit) chars[1 + m] = kMarks[m].c;
    }
    guest::WriteBytes(text, chars, sizeof chars);
    Call(ctx, sub_00075ED0, {text});
    if (k == 7 || k == 15) Call(ctx, sub_00075ED0, {kBreakText});
  }
  ctx.esp += kTextRoom;
  guest::Return(ctx);
}
