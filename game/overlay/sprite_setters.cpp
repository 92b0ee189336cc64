// Setters of sprite items: with the item given, or on the current item
// (g_sprite_current). Each does nothing without an item.
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;

namespace {

// The axis letter's four actions in the routine's order: store at +36, at
// +40, at +44, nothing. The image's table knows them only by their place
// in the routine's code.
const guest::JumpTable kAxisTable =
    guest::JumpTable::Ranked("sprite axis letters", kAxisCases, 4, 0xB31F0, 0xB3260);
constexpr uint32_t kFirstLetter = 'X', kLastLetter = 'z';
constexpr uint32_t kAxisOffsets[] = {sprite::kAngleX, sprite::kAngleY, sprite::kAngleZ};

uint32_t Current() {
  return guest::Read32(kSpriteCurrent);
}

template <class T>
void SetField(uint32_t item, uint32_t offset, uint32_t value) {
  if (item != 0) guest::Write<T>(item + offset, static_cast<T>(value));
}

void SetBinding(uint32_t item, uint32_t page, uint32_t texture, uint32_t palette) {
  SetField<uint8_t>(item, sprite::kPage, page);
  SetField<uint8_t>(item, sprite::kTexture, texture);
  SetField<uint8_t>(item, sprite::kPalette, palette);
}

void SetPair(uint32_t item, uint32_t offset, uint32_t a, uint32_t b) {
  SetField<uint16_t>(item, offset, a);
  SetField<uint16_t>(item, offset + 2, b);
}

void CallAxis(X86Context& ctx, uint32_t item, uint32_t value, uint32_t letter) {
  guest::Call(ctx, sub_000B31F0, {item, value, letter});
}

}  // namespace

GUEST_FUNCTION(000B3190) {
  SetBinding(guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B31B0) {
  SetPair(guest::Arg(ctx, 0), sprite::kX, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B31D0) {
  SetPair(guest::Arg(ctx, 0), sprite::kWidth, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (item, value, axis letter): the image's tables map the letter to a field.
GUEST_FUNCTION(000B31F0) {
  const uint32_t item = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  const uint32_t letter = guest::Arg(ctx, 2);
  if (item != 0 && letter >= kFirstLetter && letter <= kLastLetter) {
    const uint32_t entry = guest::ByteTableEntry(kAxisBytes, letter - kFirstLetter);
    const int action = kAxisTable.Case(entry);
    if (action == guest::JumpTable::kUnknown) kAxisTable.Trap(ctx, entry);
    if (action < 3) guest::Write32(item + kAxisOffsets[action], value);
  }
  guest::Return(ctx);
}

// (item, record): the item points at the caller's record, or with flag
// 0x2000 at a copy in the frame pool (0 when the pool is full).
GUEST_FUNCTION(000B3260) {
  const uint32_t item = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  if (item != 0) {
    uint32_t uv = record;
    if ((guest::Read16(item + sprite::kFlags) & sprite::kCopyUv) != 0) {
      uv = guest::Call(ctx, sub_000B2FC0, {kUvRecordBytes, 0});
      if (uv != 0) {
        uint8_t words[kUvRecordBytes];
        guest::ReadBytes(record, words, sizeof words);
        guest::WriteBytes(uv, words, sizeof words);
      }
    }
    guest::Write32(item + sprite::kUvRecord, uv);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3360) {
  SetBinding(Current(), guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3380) {
  SetField<uint16_t>(Current(), sprite::kFlags, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B33A0) {
  if (const uint32_t item = Current())
    guest::At<uint16_t>(item + sprite::kFlags) &= guest::Arg(ctx, 0);
  guest::Return(ctx);
}
GUEST_FUNCTION(000B33C0) {
  if (const uint32_t item = Current())
    guest::At<uint16_t>(item + sprite::kFlags) |= guest::Arg(ctx, 0);
  guest::Return(ctx);
}
GUEST_FUNCTION(000B33E0) {
  SetField<uint8_t>(Current(), sprite::kBlend, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3400) {
  SetPair(Current(), sprite::kX, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3420) {
  SetField<uint16_t>(Current(), sprite::kZ, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3440) {
  SetPair(Current(), sprite::kWidth, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3460) {
  SetField<uint32_t>(Current(), sprite::kColour, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B3480) {
  if (const uint32_t item = Current()) {
    const uint32_t r = guest::Arg(ctx, 0) & 0xFF, g = guest::Arg(ctx, 1) & 0xFF,
                   b = guest::Arg(ctx, 2) & 0xFF;
    const uint32_t old = guest::Read32(item + sprite::kColour);
    guest::Write32(item + sprite::kColour, r << 24 | g << 16 | b << 8 | (old & 0xFF));
  }
  guest::Return(ctx);
}
GUEST_FUNCTION(000B34B0) {
  SetField<uint8_t>(Current(), sprite::kColour, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B34D0) {
  SetField<uint32_t>(Current(), sprite::kScale, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
GUEST_FUNCTION(000B34F0) {
  if (const uint32_t item = Current()) {
    CallAxis(ctx, item, guest::Arg(ctx, 0), 'z');
    guest::At<uint16_t>(item + sprite::kFlags) |= sprite::kRotateZ;
  }
  guest::Return(ctx);
}

// (angle, flags): the flags are ORed in, then every axis they name gets the
// same angle, x before y before z.
GUEST_FUNCTION(000B3520) {
  if (const uint32_t item = Current()) {
    const uint32_t angle = guest::Arg(ctx, 0), flags = guest::Arg(ctx, 1);
    guest::At<uint16_t>(item + sprite::kFlags) |= static_cast<uint16_t>(flags);
    if (flags & sprite::kRotateX) CallAxis(ctx, item, angle, 'x');
    if (flags & sprite::kRotateY) CallAxis(ctx, item, angle, 'y');
    if (flags & sprite::kRotateZ) CallAxis(ctx, item, angle, 'z');
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3570) {
  guest::Call(ctx, sub_000B3260, {Current(), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3590) {
  guest::Write32(kSpriteCurrent, 0);
  guest::Return(ctx);
}
