// Sprite items: 48-byte records from the frame pool appended to one of the
// eight layer lists or to the pass record's own list, in creation order.
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kPassHead = 12, kPassTail = 16;

uint32_t Layer(uint32_t layer) {
  return layer > kLayers - 1 ? kLayers - 1 : layer;
}

// A new item linked at the end of the list whose head and tail words are
// given, or 0 while drawing is suppressed or the pool is full.
uint32_t NewItem(X86Context& ctx, uint32_t head, uint32_t tail, bool keep) {
  if (guest::Read32(kDisplaySuppress) != 0) return 0;
  const uint32_t item = guest::Call(ctx, sub_000B2FC0, {kSpriteBytes, 1});
  if (item == 0) return 0;
  if (const uint32_t last = guest::Read32(tail)) {
    guest::Write32(last + sprite::kNext, item);
  } else {
    guest::Write32(head, item);
  }
  guest::Write32(tail, item);
  guest::Write32(item + sprite::kNext, 0);
  guest::Write16(item + sprite::kFlags, 0);
  guest::Write8(item + sprite::kHidden, 0);
  if (!keep) {
    guest::Fill(item + sprite::kBlend, 0, sprite::kColour - sprite::kBlend);
    guest::Write32(item + sprite::kColour, kWhite);
    guest::Write32(item + sprite::kUvRecord, 0);
    guest::Fill(item + sprite::kPalette, 0, 3);
    guest::WriteF32(item + sprite::kScale, 1.0f);
    guest::Fill(item + sprite::kAngleX, 0, 12);
  }
  return item;
}

uint32_t NewLayerItem(X86Context& ctx, uint32_t layer, bool keep) {
  layer = Layer(layer);
  return NewItem(ctx, kLayerHeads + 4 * layer, kLayerTails + 4 * layer, keep);
}

uint32_t NewPassItem(X86Context& ctx, bool keep) {
  const uint32_t pass = guest::Read32(kPassRecord);
  return pass != 0 ? NewItem(ctx, pass + kPassHead, pass + kPassTail, keep) : 0;
}

// Makes `item` current and, when there is one, gives it the picture and flags.
void MakeCurrent(X86Context& ctx, uint32_t item, uint32_t texture_id, uint16_t flags) {
  guest::Write32(kSpriteCurrent, item);
  if (item != 0) {
    guest::Write16(item + sprite::kTextureId, static_cast<uint16_t>(texture_id));
    guest::Write16(item + sprite::kFlags, flags);
  }
  ctx.eax = item;
  guest::Return(ctx);
}

}  // namespace

// (layer, keep): layers above 7, taken as unsigned, are layer 7.
GUEST_FUNCTION(000B3010) {
  ctx.eax = NewLayerItem(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1) != 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3300) {
  MakeCurrent(ctx, NewLayerItem(ctx, guest::Arg(ctx, 1), false), guest::Arg(ctx, 0), 0);
}

GUEST_FUNCTION(000B3330) {
  MakeCurrent(ctx, NewLayerItem(ctx, guest::Arg(ctx, 1), false), guest::Arg(ctx, 0),
              sprite::kCentred);
}

GUEST_FUNCTION(000B4B20) {
  ctx.eax = NewPassItem(ctx, guest::Arg(ctx, 0) != 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B4C10) {
  MakeCurrent(ctx, NewPassItem(ctx, false), guest::Arg(ctx, 0), 0);
}

GUEST_FUNCTION(000B4C40) {
  MakeCurrent(ctx, NewPassItem(ctx, false), guest::Arg(ctx, 0), sprite::kCentred);
}

GUEST_FUNCTION(000B3110) {
  const uint32_t layer = Layer(guest::Arg(ctx, 0));
  guest::Write32(kLayerHeads + 4 * layer, 0);
  guest::Write32(kLayerTails + 4 * layer, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B3130) {
  guest::Fill(kLayerHeads, 0, 2 * 4 * kLayers);
  guest::Return(ctx);
}

GUEST_FUNCTION(000B4D00) {
  guest::Write32(kPassRecord, 0);
  guest::Return(ctx);
}

// (record): the release routine of a pass entry.
GUEST_FUNCTION(000B4B00) {
  guest::Write32(kPassRecord, 0);
  guest::Call(ctx, sub_00079FA0, {kGameHeap, guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
