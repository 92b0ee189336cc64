// Primitive items: lines, polylines, textured quads, circles and textured
// discs from the frame pool, appended to list A or B of the current group.
// Arrays are either the caller's (kept alive by it until the frame is drawn)
// or copied into the pool; an item that lost a copy stays disabled and
// unlinked.
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/overlay/pool_copy.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

// Builds primitive items and chains them into two singly linked lists held by the current group.
// Each builder takes a block through 000B4D60, fills in its fields, copies the caller's arrays
// into the pool where the flags ask for it, and appends the item through 000B4DF0 last, so it is
// complete before it is linked. With no group, or while display is suppressed, a builder gets 0
// and returns 0. The two arrays below run in parallel: the case found for a kind indexes its size
// in bytes, so they must change together.
constexpr uint32_t kSizeBodies[] = {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E, 0xB4DA4, 0xB4DAA};
constexpr uint32_t kSizes[] = {40, 20, 48, 36, 32, 44};
constexpr guest::JumpTable kSizeTable{"primitive item sizes", kPrimitiveSizeCases, kSizeBodies};
constexpr uint32_t kFirstKind = 1, kLastKind = 7;

uint32_t Group() {
  return guest::Read32(kPrimitiveGroup);
}

uint32_t NewItem(X86Context& ctx, uint32_t kind) {
  return guest::Call(ctx, sub_000B4D60, {kind});
}

void Link(X86Context& ctx, uint32_t item) {
  guest::Call(ctx, sub_000B4DF0, {item});
}

void CopyVec3(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 12; i += 4) guest::Write32(to + i, guest::Read32(from + i));
}

// Kind 0 lies outside the range 000B4D60 accepts, so it marks a dead item. The block itself is not
// handed back to the pool here.
void Disable(uint32_t item) {
  guest::Write8(item + prim::kKind, 0);
}

// The low 16 bits are the texture id and the top byte is the blend; bits 16 to 23 are dropped. For
// example, 0x05000012 gives id 0x12 and blend 5.
void SetTexture(uint32_t item, uint32_t id_at, uint32_t texture_word) {
  guest::Write16(item + id_at, static_cast<uint16_t>(texture_word));
  guest::Write8(item + prim::kBlend, static_cast<uint8_t>(texture_word >> 24));
}

uint32_t Finish(X86Context& ctx, uint32_t item) {
  ctx.eax = item;
  guest::Return(ctx);
  return item;
}

}  // namespace

// Empties the group's lists without touching the items, and makes list A the target of later
// links. With no group there is nothing to do.
GUEST_FUNCTION(000B4D40) {
  if (const uint32_t g = Group()) {
    guest::At<uint8_t>(g + group::kBits) &= ~group::kListB;
    guest::Fill(g + group::kHeadA, 0, 16);
  }
  guest::Return(ctx);
}

// The group pointer is the first word cleared, before the block passed in is freed, so Group()
// then returns 0 and later builders stop early.
GUEST_FUNCTION(000B4D10) {
  guest::Fill(kPrimitiveGroup, 0, 20);
  guest::Call(ctx, sub_00079FA0, {kGameHeap, guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

// Appends at the tail, so items keep the order they were added in. The item's own next word is not
// written here: it must already be 0, as 000B4D60 leaves it. Linking the tail item a second time
// would make it point to itself.
GUEST_FUNCTION(000B4DF0) {
  const uint32_t item = guest::Arg(ctx, 0), g = Group();
  if (item != 0 && g != 0) {
    const bool b = (guest::Read8(g + group::kBits) & group::kListB) != 0;
    const uint32_t head = g + (b ? group::kHeadB : group::kHeadA);
    const uint32_t tail = g + (b ? group::kTailB : group::kTailA);
    if (const uint32_t last = guest::Read32(tail)) {
      guest::Write32(last + prim::kNext, item);
    } else {
      guest::Write32(head, item);
    }
    guest::Write32(tail, item);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000B4D60) {
  const uint32_t kind = guest::Arg(ctx, 0);
  ctx.eax = 0;
  // Any of these conditions returns 0, the same answer as a full pool, so callers need just one
  // test.
  if (guest::Read32(kDisplaySuppress) != 0 || Group() == 0 || kind < kFirstKind || kind > kLastKind)
    return guest::Return(ctx);
  const uint32_t entry = kind - 1;
  const int size_case = kSizeTable.Case(entry);
  if (size_case == guest::JumpTable::kUnknown) kSizeTable.Trap(ctx, entry);
  const uint32_t item = guest::Call(ctx, sub_000B2FC0, {kSizes[size_case], 1});
  if (item != 0) {
    // Only these header fields are set here; each builder must write the rest of its item itself.
    guest::Write32(item + prim::kNext, 0);
    guest::Write16(item + prim::kFlags, 0);
    guest::Write8(item + prim::kKind, static_cast<uint8_t>(kind));
    guest::Write8(item + prim::kWidth, 0);
  }
  ctx.eax = item;
  guest::Return(ctx);
}

// (a, b, colour a, colour b, width, flags)
GUEST_FUNCTION(000B4E40) {
  const uint32_t item = NewItem(ctx, 1);
  if (item != 0) {
    // Both end points are copied into the item, so the caller may reuse its vectors as soon as
    // this returns.
    CopyVec3(item + prim::kLineA, guest::Arg(ctx, 0));
    CopyVec3(item + prim::kLineB, guest::Arg(ctx, 1));
    guest::Write32(item + prim::kLineColourA, guest::Arg(ctx, 2));
    guest::Write32(item + prim::kLineColourB, guest::Arg(ctx, 3));
    guest::Write8(item + prim::kWidth, static_cast<uint8_t>(guest::Arg(ctx, 4)));
    // A line holds no array addresses, and bits 8 and 9 are cleared before storing: 0x317 becomes
    // 0x17.
    guest::Write16(item + prim::kFlags, static_cast<uint16_t>(guest::Arg(ctx, 5) & ~0x300u));
    Link(ctx, item);
  }
  Finish(ctx, item);
}

// (points, colours, count, width, flags)
GUEST_FUNCTION(000B4EB0) {
  const uint32_t points = guest::Arg(ctx, 0), colours = guest::Arg(ctx, 1);
  const uint32_t count = guest::Arg(ctx, 2), flags = guest::Arg(ctx, 4) & 0xFFFF;
  const uint32_t item = NewItem(ctx, 2);
  if (item == 0) return (void)Finish(ctx, 0);
  guest::Write8(item + prim::kWidth, static_cast<uint8_t>(guest::Arg(ctx, 3)));
  guest::Write16(item + prim::kFlags, static_cast<uint16_t>(flags));
  guest::Write16(item + prim::kPolyCount, static_cast<uint16_t>(count));
  // Without the copy flag these words go into the item as given, and the caller's arrays must
  // outlive the drawing.
  uint32_t point_words = points, colour_word = colours;
  bool lost = false;
  if ((flags & prim::kCopyArrays) != 0) {
    // The count is masked to the 16 bits stored in the item, so the copy and the stored count
    // agree. Four points take 48 bytes, and their colours 16.
    point_words = PoolCopy(ctx, points, (count & 0xFFFF) * 12);
    lost = point_words == 0;
    // With one colour the argument is the colour itself, not an address, so there is nothing to
    // copy.
    if (!lost && (flags & prim::kOneColour) == 0) {
      colour_word = PoolCopy(ctx, colours, (count & 0xFFFF) * 4);
      lost = colour_word == 0;
    }
  }
  guest::Write32(item + prim::kPolyPoints, point_words);
  guest::Write32(item + prim::kPolyColours, colour_word);
  // A lost copy still returns the item's address, so a nonzero result does not prove that the item
  // was linked.
  if (lost) {
    Disable(item);
  } else {
    Link(ctx, item);
  }
  Finish(ctx, item);
}

// (shape flags, position, size, colour, texture word, binding word, angle,
// uv, flags)
GUEST_FUNCTION(000B5030) {
  const uint32_t item = NewItem(ctx, 3);
  if (item == 0) return (void)Finish(ctx, 0);
  const uint32_t size = guest::Arg(ctx, 2), uv = guest::Arg(ctx, 7);
  const uint32_t flags = guest::Arg(ctx, 8);
  guest::Write16(item + prim::kQuadShape, static_cast<uint16_t>(guest::Arg(ctx, 0)));
  CopyVec3(item + prim::kQuadPosition, guest::Arg(ctx, 1));
  guest::Write32(item + prim::kQuadWidth, guest::Read32(size));
  guest::Write32(item + prim::kQuadHeight, guest::Read32(size + 4));
  guest::Write32(item + prim::kQuadColour, guest::Arg(ctx, 3));
  SetTexture(item, prim::kQuadTexture, guest::Arg(ctx, 4));
  guest::Write32(item + prim::kQuadBinding, guest::Arg(ctx, 5));
  guest::Write32(item + prim::kQuadAngle, guest::Arg(ctx, 6));
  // Bit 8 is cleared only in the stored flags; the tests below still read the caller's value.
  guest::Write16(item + prim::kFlags, static_cast<uint16_t>(flags & ~0x100u));
  uint32_t pairs = 0;
  if ((flags & prim::kCopyArrays) != 0 && uv != 0) {
    // A pair is 8 bytes, so this copies either one pair or four, one for each corner.
    pairs = PoolCopy(ctx, uv, (flags & prim::kOnePair) != 0 ? 8 : 32);
    if (pairs == 0) {
      Disable(item);
      guest::Write32(item + prim::kQuadUv, 0);
      return (void)Finish(ctx, item);
    }
  }
  guest::Write32(item + prim::kQuadUv, pairs);
  Link(ctx, item);
  Finish(ctx, item);
}

// (centre, colour, radius, segments, width, flags)
GUEST_FUNCTION(000B5260) {
  const uint32_t item = NewItem(ctx, 6);
  if (item != 0) {
    CopyVec3(item + prim::kCircleCentre, guest::Arg(ctx, 0));
    guest::Write32(item + prim::kCircleColour, guest::Arg(ctx, 1));
    guest::Write32(item + prim::kCircleRadius, guest::Arg(ctx, 2));
    // Only the low byte of the segment count is kept, so 256 becomes 0. The three bytes after it
    // are cleared, so the field reads the same as a byte or as a word.
    guest::Write8(item + prim::kCircleSegments, static_cast<uint8_t>(guest::Arg(ctx, 3)));
    guest::Write8(item + prim::kCircleSegments + 1, 0);
    guest::Write16(item + prim::kCircleSegments + 2, 0);
    guest::Write8(item + prim::kWidth, static_cast<uint8_t>(guest::Arg(ctx, 4)));
    guest::Write16(item + prim::kFlags, static_cast<uint16_t>(guest::Arg(ctx, 5)));
    Link(ctx, item);
  }
  Finish(ctx, item);
}

// (centre, colours, uv, radius, start angle, count, texture word, binding
// word, flags): a fan of count segments needs count + 2 colours and pairs.
GUEST_FUNCTION(000B52D0) {
  const uint32_t item = NewItem(ctx, 7);
  if (item == 0) return (void)Finish(ctx, 0);
  const uint32_t colours = guest::Arg(ctx, 1), uv = guest::Arg(ctx, 2);
  const uint32_t count = guest::Arg(ctx, 5), flags = guest::Arg(ctx, 8) & 0xFFFF;
  CopyVec3(item + prim::kDiscCentre, guest::Arg(ctx, 0));
  guest::Write32(item + prim::kDiscRadius, guest::Arg(ctx, 3));
  guest::Write32(item + prim::kDiscStart, guest::Arg(ctx, 4));
  guest::Write8(item + prim::kDiscCount, static_cast<uint8_t>(count));
  SetTexture(item, prim::kDiscTexture, guest::Arg(ctx, 6));
  guest::Write32(item + prim::kDiscBinding, guest::Arg(ctx, 7));
  guest::Write16(item + prim::kFlags, static_cast<uint16_t>(flags));
  uint32_t colour_word = colours, pairs = uv;
  bool lost = false;
  if ((flags & prim::kCopyArrays) != 0) {
    // Uses the same low byte as the stored count. A count of 16 gives 18 entries: 72 bytes of
    // colours and 144 of pairs, or 8 when one pair serves all.
    const uint32_t entries = (count & 0xFF) + 2;
    if ((flags & prim::kOneColour) == 0) {
      colour_word = PoolCopy(ctx, colours, entries * 4);
      lost = colour_word == 0;
    }
    // After a failed colour copy no more pool space is taken, and a null uv is stored as 0 without
    // counting as a loss.
    if (!lost && uv != 0) {
      pairs = PoolCopy(ctx, uv, ((flags & prim::kOnePair) != 0 ? 1 : entries) * 8);
      lost = pairs == 0;
    }
  }
  guest::Write32(item + prim::kDiscColours, colour_word);
  guest::Write32(item + prim::kDiscUv, pairs);
  if (lost) {
    Disable(item);
  } else {
    Link(ctx, item);
  }
  Finish(ctx, item);
}
