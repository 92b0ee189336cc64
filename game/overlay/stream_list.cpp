// Display lists: making and freeing a CommandStream, and the setters that
// change the drawing state of the current list at once (the interpreter
// calls the same setters when it performs the matching records).
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

constexpr uint8_t kDefaultCharSize = 16;
constexpr uint32_t kWhite = 0xFFFFFFFF;

uint32_t Current() {
  return guest::Read32(kStreamCurrent);
}

// The style the current list points at, or 0.
uint32_t CurrentStyle() {
  const uint32_t list = Current();
  return list != 0 ? guest::Read32(list + stream::kStyle) : 0;
}

void SetStyleSize(uint32_t style, uint8_t width, uint8_t height) {
  guest::Write8(style + style::kCorner1X, width);
  guest::Write8(style + style::kCorner2X, width);
  guest::Write8(style + style::kCorner2Y, height);
  guest::Write8(style + style::kCorner3Y, height);
}

// The character size of the current list, and of its style when it has one.
void SetSize(uint8_t width, uint8_t height) {
  const uint32_t list = Current();
  if (const uint32_t style = CurrentStyle()) SetStyleSize(style, width, height);
  guest::Write8(list + stream::kCharWidth, width);
  guest::Write8(list + stream::kCharHeight, height);
}

void SetColour(uint32_t colour) {
  if (const uint32_t style = CurrentStyle()) guest::Write32(style + style::kColour, colour);
}

uint32_t Colour() {
  return guest::Read32(CurrentStyle() + style::kColour);
}

}  // namespace

// esi list; (size): the list becomes current with an empty buffer of `size`
// bytes, or with none when `size` is 0 or the heap has no block.
GUEST_FUNCTION(000B3950) {
  const uint32_t list = ctx.esi, size = guest::Arg(ctx, 0);
  guest::Write32(kStreamCurrent, list);
  uint32_t buffer = 0;
  if (size != 0) {
    buffer = guest::Call(ctx, sub_00079FF0, {kGameHeap, size});
    if (buffer != 0) guest::Fill(buffer, 0, size);
  }
  guest::Write32(list + stream::kBuffer, buffer);
  guest::Write32(list + stream::kSize, buffer != 0 ? size : 0);
  guest::Write32(list + stream::kStart, buffer);
  guest::Write32(list + stream::kCursor, buffer);
  guest::Fill(list + stream::kFlags, 0, stream::kStyle - stream::kFlags);
  guest::Write32(list + stream::kStyle, kDefaultStyle);
  guest::Write32(list + stream::kPassSetup, kDefaultPassSetup);
  guest::Fill(list + stream::kFontSlot, 0, stream::kPage + 1 - stream::kFontSlot);
  SetStyleSize(kDefaultStyle, kDefaultCharSize, kDefaultCharSize);
  guest::Write32(kDefaultStyle + style::kColour, kWhite);
  guest::Write8(list + stream::kCharWidth, kDefaultCharSize);
  guest::Write8(list + stream::kCharHeight, kDefaultCharSize);
  guest::Write8(list + stream::kDepth, 0);
  guest::Return(ctx);
}

// (list): no list is current afterwards, whichever was; the buffer and the
// record go back to the heap.
GUEST_FUNCTION(000B3A10) {
  const uint32_t list = guest::Arg(ctx, 0);
  guest::Write32(kStreamCurrent, 0);
  if (const uint32_t buffer = guest::Read32(list + stream::kBuffer))
    guest::Call(ctx, sub_00079FA0, {kGameHeap, buffer});
  guest::Call(ctx, sub_00079FA0, {kGameHeap, list});
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3620) {
  if (const uint32_t list = Current())
    guest::At<uint32_t>(list + stream::kFlags) |= guest::Arg(ctx, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3640) {
  if (const uint32_t list = Current()) {
    SetSize(static_cast<uint8_t>(guest::Arg(ctx, 0)), static_cast<uint8_t>(guest::Arg(ctx, 1)));
    guest::Write8(list + stream::kDepth, static_cast<uint8_t>(guest::Arg(ctx, 2)));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3680) {
  if (Current() != 0)
    SetSize(static_cast<uint8_t>(guest::Arg(ctx, 0)), static_cast<uint8_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000B36C0) {
  if (const uint32_t list = Current())
    guest::Write8(list + stream::kDepth, static_cast<uint8_t>(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000B36E0) {
  SetColour(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3700) {
  if (CurrentStyle() != 0) {
    const uint32_t r = guest::Arg(ctx, 0) & 0xFF, g = guest::Arg(ctx, 1) & 0xFF,
                   b = guest::Arg(ctx, 2) & 0xFF;
    SetColour(r << 24 | g << 16 | b << 8 | (Colour() & 0xFF));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3740) {
  if (CurrentStyle() != 0) SetColour((Colour() & ~0xFFu) | (guest::Arg(ctx, 0) & 0xFF));
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3770) {
  if (const uint32_t list = Current()) {
    guest::Write8(list + stream::kPage, static_cast<uint8_t>(guest::Arg(ctx, 0)));
    guest::Write8(list + stream::kTexture, static_cast<uint8_t>(guest::Arg(ctx, 1)));
    guest::Write8(list + stream::kPalette, static_cast<uint8_t>(guest::Arg(ctx, 2)));
  }
  guest::Return(ctx);
}
