// Playing one display-list op: the op byte selects its case through the
// game image's byte and jump tables, the case acts on the list's drawing
// state, the view slots or the screen, and the next record's address is
// returned. Operands are big-endian as the writers store them.
#include <optional>

#include "game/overlay/overlay.h"
#include "game/overlay/overlay_viewport.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;

namespace {

// Decodes one display-list record and carries it out. Play first lets Prepare settle the page font
// and buffers, then turns op byte plus base into a case through two tables, and PlayCase acts on
// it and answers the address after the record. That address is how a caller moves through the
// list, so each case must return its exact record length even when it had nothing to do. State
// between ops lives in the list's stream fields and in the view slots' state blocks, and the small
// routines at the end are the calls through which the slot and viewport ops reach them.
constexpr uint32_t kBodies[] = {0xB93E2, 0xB944E, 0xB9495, 0xB94BC, 0xB94DD, 0xB94F8, 0xB954E,
                                0xB957C, 0xB95A3, 0xB95BE, 0xB95D9, 0xB9642, 0xB9661, 0xB9680,
                                0xB969D, 0xB96CB, 0xB96FA, 0xB972A, 0xB975C, 0xB9826, 0xB98AF,
                                0xB990F, 0xB996F, 0xB99CF, 0xB9A4D, 0xB9ACD, 0xB9BA2, 0xB9C5F,
                                0xB9C60, 0xB9C6A, 0xB9DA5, 0xB9DC7, 0xB9DFF};
// The position of a body in kBodies is its value in Case, 33 of each, so both lists must change
// together.
constexpr guest::JumpTable kCases{"display list ops", kListOpCases, kBodies};
enum Case {
  kText,
  kNumber,
  kSize3,
  kSize2,
  kDepth,
  kFontSlot,
  kColour,
  kRgb,
  kAlpha,
  kSelectSlot,
  kMoveTo,
  kStepX,
  kStepY,
  kPassMode,
  kSetFlags,
  kAndFlags,
  kOrFlags,
  kBinding,
  kSlotViewports,
  kSlotOffsets,
  kSlotSet,
  kSlotOr,
  kSlotAnd,
  kViewport,
  kIgnoredRect,
  kSave,
  kRestore,
  kSkip,
  kEnd,
  kSprite,
  kSkipString,
  kCursorX,
  kCursorY
};
constexpr uint32_t kLastOp = 159;
constexpr uint32_t kPageFontBits = 0x30, kReleaseBuffers = 0x80;
constexpr uint32_t kSaveAreaBytes = 20;

// Read byte by byte, so operands need no alignment: 0x12 0x34 gives 0x1234. S16 sign-extends the
// result, turning 0xFFFE into -2.
uint32_t U16(uint32_t at) {
  return guest::Read8(at) << 8 | guest::Read8(at + 1);
}
int32_t S16(uint32_t at) {
  return static_cast<int16_t>(U16(at));
}
uint32_t U32(uint32_t at) {
  return U16(at) << 16 | U16(at + 2);
}
int32_t S8(uint32_t at) {
  return static_cast<int8_t>(guest::Read8(at));
}
// The inverse of U32, used by Save so that Restore can read the words back.
void PutU32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) guest::Write8(at + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

void AddToFloat(uint32_t at, int32_t step) {
  guest::WriteF32(at, guest::ReadF32(at) + static_cast<float>(step));
}

// The text at `string` drawn by the drawer of the list's font kind.
void DrawText(X86Context& ctx, uint32_t list, uint32_t string, uint32_t view) {
  // Either of the two page font bits is enough. The other drawer takes the view in ecx and the
  // list in esi.
  if ((guest::Read32(list + stream::kFlags) & kPageFontBits) != 0) {
    guest::Call(ctx, sub_000B8FC0, {list, string, view});
  } else {
    guest::Call(ctx, sub_000B6490, {string}, {.ecx = view, .esi = list});
  }
}

// Each view-slot entry in order, with its slot state.
template <class F>
void ForEachSlot(F f) {
  // Empty slots are passed over, so f gets an entry that is not null.
  for (uint32_t i = 0; i < 4; ++i) {
    if (const uint32_t entry = guest::Read32(kViewSlots + 4 * i))
      f(entry, guest::Read32(entry + kSlotState));
  }
}

// The immediate sprite: drawn alone, linked into no layer. A full pool
// leaves nothing to draw.
void Sprite(X86Context& ctx, uint32_t list, uint32_t at, uint32_t view) {
  const uint32_t item = guest::Call(ctx, sub_000B2FC0, {kSpriteBytes, 1});
  // PlayCase still steps over the 18-byte record, so the list goes on with the next op.
  if (item == 0) return;
  // The record fills only some of the fields; the rest must start at zero.
  guest::Fill(item, 0, kSpriteBytes);
  guest::Write32(item + sprite::kColour, U32(at + 7));
  guest::WriteF32(item + sprite::kScale, 1.0f);
  guest::Write16(item + sprite::kTextureId, static_cast<uint16_t>(U16(at + 1)));
  guest::Call(ctx, sub_000B31B0,
              {item, static_cast<uint32_t>(S16(at + 3)), static_cast<uint32_t>(S16(at + 5))});
  guest::Call(ctx, sub_000B31D0,
              {item, static_cast<uint32_t>(S16(at + 11)), static_cast<uint32_t>(S16(at + 13))});
  guest::Call(ctx, sub_000B3190,
              {item, guest::Read8(at + 15), guest::Read8(at + 16), guest::Read8(at + 17)});
  guest::Call(ctx, sub_000B29D0, {guest::Read32(list + stream::kPassSetup)});
  guest::Call(ctx, sub_000B5DC0, {view}, {.esi = item});
  guest::Call(ctx, sub_000B29D0, {guest::Read32(list + stream::kPassSetup)});
  // The sprite bound its own texture, so the list's font slot is bound again for text that
  // follows.
  guest::Call(ctx, sub_000B6440, {guest::Read8(list + stream::kFontSlot)});
}

// The save area is part of the op's own record, behind its two operands, so the list memory must
// be writable and stay in place until the restore. The old save pointer goes in as the fifth word,
// which chains nested saves: with records at 0x1000 and 0x1100 the areas are 0x1005 and 0x1105,
// and the second holds 0x1005 at 0x1115.
void Save(uint32_t list, uint32_t at) {
  const uint32_t area = at + 5;
  const uint32_t fields[] = {stream::kCursorX, stream::kCursorY, stream::kLineX, stream::kLineY,
                             stream::kSaveArea};
  for (uint32_t i = 0; i < 5; ++i) PutU32(area + 4 * i, guest::Read32(list + fields[i]));
  // Set after the loop, which still has to store the outer pointer.
  guest::Write32(list + stream::kSaveArea, area);
}

void Restore(uint32_t list) {
  const uint32_t area = guest::Read32(list + stream::kSaveArea);
  // A restore without a matching save changes nothing.
  if (area == 0) return;
  const uint32_t fields[] = {stream::kCursorX, stream::kCursorY, stream::kLineX, stream::kLineY,
                             stream::kSaveArea};
  // The fifth word puts back the outer save area, so the next restore undoes the save before this
  // one.
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(list + fields[i], U32(area + 4 * i));
}

// Sets the line start along with the cursor; the step and single-axis cursor ops move the cursor
// alone.
void MoveTo(uint32_t list, int32_t x, int32_t y) {
  guest::WriteF32(list + stream::kCursorX, static_cast<float>(x));
  guest::WriteF32(list + stream::kLineX, static_cast<float>(x));
  guest::WriteF32(list + stream::kCursorY, static_cast<float>(y));
  guest::WriteF32(list + stream::kLineY, static_cast<float>(y));
}

// The page font made when a list first asks for it, and the overlay buffers
// released when a list asks for that.
void Prepare(X86Context& ctx, uint32_t list) {
  const uint32_t flags = guest::Read32(list + stream::kFlags);
  const uint32_t overlay = guest::Read32(kOverlayFlags);
  if ((flags & kPageFontBits) != 0 && (overlay & kPageFontBits) == 0)
    guest::Call(ctx, sub_000B5770, {0});
  // The overlay flags are read again because the call above may have changed them.
  if ((flags & kReleaseBuffers) != 0 && (guest::Read32(kOverlayFlags) & kPageFontBits) != 0) {
    const bool kept = guest::Call(ctx, sub_000B57F0) == 1;
    // A kept font loses only the request bit, otherwise the page font bits go too: 0xB1 becomes
    // 0x31 or 0x01. The write bypasses SetFlags, so no font slot is rebound here.
    guest::At<uint32_t>(list + stream::kFlags) &= kept ? ~kReleaseBuffers : ~0xF0u;
  }
}

// The op at `at` played by its case `c`.
uint32_t PlayCase(X86Context& ctx, int c, uint32_t list, uint32_t view, uint32_t at) {
  const auto call = [&](X86Function fn, std::initializer_list<uint32_t> args) {
    guest::Call(ctx, fn, args);
  };
  const auto word = [](int32_t v) { return static_cast<uint32_t>(v); };
  switch (c) {
    case kText:
      DrawText(ctx, list, U32(at + 1), view);
      return at + 5;
    case kNumber:
      DrawText(ctx, list, at + 2, view);
      // The text is inside the record: op, length byte, characters and one closing byte. Length 4
      // makes 7 bytes.
      return at + guest::Read8(at + 1) + 3;
    case kSize3:
      call(sub_000B3640, {guest::Read8(at + 1), guest::Read8(at + 2), word(S8(at + 3))});
      return at + 4;
    case kSize2:
      call(sub_000B3680, {guest::Read8(at + 1), guest::Read8(at + 2)});
      return at + 3;
    case kDepth:
      call(sub_000B36C0, {word(S8(at + 1))});
      return at + 2;
    case kFontSlot:
      // The word at +6 is read in the guest's own byte order, unlike the big-endian words on
      // either side.
      call(sub_000B35A0, {guest::Read8(at + 1), U32(at + 2), guest::Read32(at + 6), U32(at + 10)});
      return at + 14;
    case kColour:
      call(sub_000B36E0, {U32(at + 1)});
      return at + 5;
    case kRgb:
      call(sub_000B3700, {guest::Read8(at + 1), guest::Read8(at + 2), guest::Read8(at + 3)});
      return at + 4;
    case kAlpha:
      call(sub_000B3740, {guest::Read8(at + 1)});
      return at + 2;
    case kSelectSlot:
      call(sub_000B6440, {guest::Read8(at + 1)});
      return at + 2;
    case kMoveTo:
      MoveTo(list, S16(at + 1), S16(at + 3));
      return at + 5;
    case kStepX:
      AddToFloat(list + stream::kCursorX, S8(at + 1));
      return at + 2;
    case kStepY:
      AddToFloat(list + stream::kCursorY, S8(at + 1));
      return at + 2;
    case kPassMode:
      call(sub_000B2B70, {guest::Read8(at + 1), 0xFFFFFFFF});
      return at + 2;
    case kSetFlags:
      call(sub_000B92F0, {U32(at + 1)});
      return at + 5;
    case kAndFlags:
      call(sub_000B9320, {U32(at + 1)});
      return at + 5;
    case kOrFlags:
      call(sub_000B3620, {U32(at + 1)});
      return at + 5;
    case kBinding:
      call(sub_000B3770, {guest::Read8(at + 1), guest::Read8(at + 2), guest::Read8(at + 3)});
      call(sub_000B6440, {guest::Read8(list + stream::kFontSlot)});
      return at + 4;
    case kSlotViewports:
      ForEachSlot([&](uint32_t e, uint32_t s) {
        // The slot's offsets are stored in guest order, not as big-endian operands. They shift the
        // rectangle: left 10 and right 300 with an x offset of -4 become 6 and 296.
        const int32_t x = static_cast<int16_t>(guest::Read16(s + slot_state::kX));
        const int32_t y = static_cast<int16_t>(guest::Read16(s + slot_state::kY));
        call(sub_000B66F0, {e, word(S16(at + 1) + x), word(S16(at + 3) + x), word(S16(at + 5) + y),
                            word(S16(at + 7) + y)});
      });
      return at + 9;
    case kSlotOffsets:
      // Each slot is offered the change, and the id check in MatchingState decides which of them
      // take it.
      ForEachSlot([&](uint32_t e, uint32_t) {
        call(sub_000B66C0, {e, U32(at + 1), word(S16(at + 5)), word(S16(at + 7))});
      });
      return at + 9;
    case kSlotSet:
    case kSlotOr:
    case kSlotAnd: {
      const X86Function fn = c == kSlotSet  ? sub_000B6660
                             : c == kSlotOr ? sub_000B6680
                                            : sub_000B66A0;
      ForEachSlot([&](uint32_t e, uint32_t) { call(fn, {e, U32(at + 1), U32(at + 5)}); });
      return at + 9;
    }
    case kViewport:
      call(sub_000B6750,
           {word(S16(at + 1)), word(S16(at + 3)), word(S16(at + 5)), word(S16(at + 7))});
      return at + 9;
    // The routine called does nothing with the rectangle, but its 9 bytes must still be stepped
    // over.
    case kIgnoredRect:
      call(sub_000B6840,
           {word(S16(at + 1)), word(S16(at + 3)), word(S16(at + 5)), word(S16(at + 7))});
      return at + 9;
    case kSave:
      // Save comes first, or it would store the new position instead of the one to return to. The
      // record is 1 op byte, 4 operand bytes and the 20-byte area.
      Save(list, at);
      MoveTo(list, S16(at + 1), S16(at + 3));
      return at + 25;
    case kRestore:
      Restore(list);
      return at + 1;
    case kSkip:
      return at + 1;
    case kEnd:
      // The position does not advance, so playing from the answer meets the same end op again.
      return at;
    case kSprite:
      Sprite(ctx, list, at, view);
      return at + 18;
    case kSkipString: {
      // Steps past the closing zero as well; an empty string makes a record of 2 bytes.
      uint32_t end = at + 1;
      while (guest::Read8(end) != 0) ++end;
      return end + 1;
    }
    case kCursorX:
      guest::WriteF32(list + stream::kCursorX, static_cast<float>(S16(at + 1)));
      return at + 3;
    case kCursorY:
      guest::WriteF32(list + stream::kCursorY, static_cast<float>(S16(at + 1)));
      return at + 3;
  }
  return at + 1;
}

uint32_t Play(X86Context& ctx, uint32_t list, uint32_t op_base, uint32_t view, uint32_t at) {
  Prepare(ctx, list);
  // The sum is not cut back to a byte, so it can pass 255 and is caught by the test below. Op 3
  // with base 16 gives index 19.
  const uint32_t index = guest::Read8(at) + (op_base & 0xFF);
  // Must come before the table read; an op out of range costs one byte and has no other effect.
  if (index > kLastOp) return at + 1;
  const uint32_t entry = guest::ByteTableEntry(kListOpBytes, index);
  return PlayCase(ctx, kCases.CaseOrTrap(ctx, entry), list, view, at);
}

// The entries into the middle of three ops' cases: they finish that op on
// the record at ecx, with the player's arguments, and answer the next record.
void PlayTail(X86Context& ctx, int c) {
  // Goes straight to the case, without Prepare or the table lookup that Play does.
  ctx.eax = PlayCase(ctx, c, guest::Arg(ctx, 0), ctx.eax, ctx.ecx);
  guest::Return(ctx);
}

// Words of a view slot's state through the entry, when its id matches.
uint32_t MatchingState(X86Context& ctx) {
  // Zero for another id makes the four routines that use this leave the slot untouched.
  const uint32_t state = guest::Read32(guest::Arg(ctx, 0) + kSlotState);
  return guest::Read32(state + slot_state::kId) == guest::Arg(ctx, 1) ? state : 0;
}

}  // namespace

// (list, op base), eax view, ecx read position -> the next record.
GUEST_FUNCTION(000B9360) {
  ctx.eax = Play(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), ctx.eax, ctx.ecx);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B99ED) {
  PlayTail(ctx, kViewport);
}
GUEST_FUNCTION(000B9DAD) {
  PlayTail(ctx, kSkipString);
}
GUEST_FUNCTION(000B9DCD) {
  PlayTail(ctx, kCursorX);
}

// (entry, left, right, top, bottom): the entry's view's viewport rectangle.
GUEST_FUNCTION(000B66F0) {
  const uint32_t view = guest::Read32(guest::Arg(ctx, 0) + kSlotView);
  int16_t rect[4];
  for (int i = 0; i < 4; ++i) rect[i] = static_cast<int16_t>(guest::Arg(ctx, 1 + i));
  // Both calls get the rectangle by guest address, so it stays on the guest stack until the second
  // has returned.
  ctx.esp -= sizeof rect;
  guest::WriteBytes(ctx.esp, rect, sizeof rect);
  guest::Call(ctx, sub_000134D0, {view, ctx.esp});
  guest::Call(ctx, sub_00013450, {view, ctx.esp});
  ctx.esp += sizeof rect;
  guest::Return(ctx);
}

// (entry, id, x, y)
GUEST_FUNCTION(000B66C0) {
  if (const uint32_t s = MatchingState(ctx)) {
    // The low 16 bits keep the sign for kSlotViewports, which sign-extends them: -4 is stored as
    // 0xFFFC and read as -4.
    guest::Write16(s + slot_state::kX, static_cast<uint16_t>(guest::Arg(ctx, 2)));
    guest::Write16(s + slot_state::kY, static_cast<uint16_t>(guest::Arg(ctx, 3)));
  }
  guest::Return(ctx);
}
GUEST_FUNCTION(000B6660) {
  // The word set here, and combined by the next two routines, is the first of the slot's state.
  if (const uint32_t s = MatchingState(ctx)) guest::Write32(s, guest::Arg(ctx, 2));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B6680) {
  if (const uint32_t s = MatchingState(ctx)) guest::At<uint32_t>(s) |= guest::Arg(ctx, 2);
  guest::Return(ctx);
}
GUEST_FUNCTION(000B66A0) {
  if (const uint32_t s = MatchingState(ctx)) guest::At<uint32_t>(s) &= guest::Arg(ctx, 2);
  guest::Return(ctx);
}

// (left, right, top, bottom) in overlay units: the hardware viewport,
// unless the present parameters leave it alone.
GUEST_FUNCTION(000B6750) {
  const auto arg = [&](int i) {
    // Taken as signed before the conversion; an edge of -1 would otherwise become about 4.29
    // billion.
    return static_cast<float>(static_cast<int32_t>(guest::Arg(ctx, i)));
  };
  SetOverlayViewport(ctx, arg(0), arg(1), arg(2), arg(3));
  guest::Return(ctx);
}

GUEST_FUNCTION(000B6840) {
  guest::Return(ctx);
}
