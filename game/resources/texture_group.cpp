// Texture groups: preparing their graphics headers in place, checking that
// they lie inside their block, and the image size rule.
#include "game/resources/texture_group.h"

#include "game/resources/resource_cache.h"
#include "runtime/cpu/disjoint_ranges.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/d3d8/resource_registration.h"
#include "runtime/hle/xgraphics/resource_headers.h"

using namespace game::resources;
namespace ts = game::resources::texture_set;

namespace {

// The five size rules, in the order of their bodies in the routine.
constexpr guest::JumpTable kSizeRules =
    guest::JumpTable::Ranked("texture size rules", 0x75A54, 5, 0x759D0, 0x75A54);
// One byte per format below kKnownFormats, giving the number of the size rule that format uses.
constexpr uint32_t kSizeRuleBytes = 0x75A68;
constexpr uint32_t kKnownFormats = 15;

// `unit` must not be zero; 10 rounded up to a unit of 8 gives 17 / 8 * 8 = 16.
uint32_t RoundUp(uint32_t value, uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

namespace game::resources {

bool TextureGroupFits(uint32_t group, uint32_t bytes) {
  // Sums are taken in 64 bits so that a huge count cannot wrap: 0x40000000 sets need 2^32 table
  // bytes, which would be 0 in 32 bits.
  auto inside = [&](uint64_t offset, uint64_t size) { return offset + size <= bytes; };
  if (!inside(0, 4)) return false;
  const uint32_t sets = guest::Read32(group);
  if (!inside(4, 4ull * sets)) return false;
  // Preparation turns the set table into addresses and rewrites every
  // header, reading each set's counts as it comes to it: those parts must
  // not overlap.
  guest::DisjointRanges rewritten;
  rewritten.Add(0, 4 + 4ull * sets);
  for (uint32_t i = 0; i < sets; ++i) {
    const uint32_t offset = guest::Read32(group + 4 + 4 * i);
    // The fixed fields must be inside before the two counts are read from them.
    if (!inside(offset, ts::kHeaders)) return false;
    const uint32_t set = group + offset;
    // Two textures and one palette take 2 * 20 + 12 = 52 bytes after the 24 fixed ones.
    const uint64_t headers =
        uint64_t{guest::Read32(set + ts::kHeaderCount)} * ts::kTextureHeaderSize +
        uint64_t{guest::Read16(set + ts::kPaletteCount)} * ts::kPaletteHeaderSize;
    if (!inside(uint64_t{offset} + ts::kHeaders, headers)) return false;
    rewritten.Add(offset, ts::kHeaders + headers);
  }
  return rewritten.Disjoint();
}

void RegisterTextureSet(X86Context& ctx, uint32_t set) {
  const uint32_t textures = guest::Read32(set + ts::kHeaderCount);
  const uint32_t palettes = guest::Read16(set + ts::kPaletteCount);
  uint32_t header = set + ts::kHeaders;
  for (uint32_t t = 0; t < textures; ++t, header += ts::kTextureHeaderSize)
    guest::Call(ctx, sub_000ED090, {header, set}, {}, guest::Convention::kStdcall);
  // `header` runs on from the texture loop, since the palette headers follow the last texture
  // header directly.
  for (uint32_t p = 0; p < palettes; ++p, header += ts::kPaletteHeaderSize) {
    // The word at +4 is read before the call and passed to it, and the rebuilt header is then
    // registered like a texture's.
    guest::Call(ctx, sub_000FCB00, {0, header, guest::Read32(header + 4)}, {},
                guest::Convention::kStdcall);
    guest::Call(ctx, sub_000ED090, {header, set}, {}, guest::Convention::kStdcall);
  }
}

}  // namespace game::resources

// Must run once per loaded group: a second run would add the group's address to words that are
// already addresses.
GUEST_FUNCTION(00075CD0) {
  const uint32_t group = guest::Arg(ctx, 0);
  const uint32_t sets = guest::Read32(group);
  for (uint32_t i = 0; i < sets; ++i) {
    const uint32_t word = group + 4 + 4 * i;
    guest::Write32(word, guest::Read32(word) + group);
  }
  for (uint32_t i = 0; i < sets; ++i) RegisterTextureSet(ctx, guest::Read32(group + 4 + 4 * i));
  guest::Return(ctx);
}

GUEST_FUNCTION(000759D0) {
  const uint32_t format = guest::Arg(ctx, 0);
  const uint32_t width = guest::Arg(ctx, 1), height = guest::Arg(ctx, 2);
  // Larger formats have no byte in the rule table, so they get size 0 before it is read.
  if (format >= kKnownFormats) {
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const uint32_t entry = guest::ByteTableEntry(kSizeRuleBytes, format);
  switch (kSizeRules.Case(entry)) {
    case 0:
      // 32 bytes for each 8x8 block, partial blocks counted whole: 10x5 gives 2 * 1 * 32 = 64.
      ctx.eax = (width + 7) / 8 * ((height + 7) / 8) * 32;
      break;
    case 1:
      ctx.eax = RoundUp(height, 4) * RoundUp(width, 8);
      break;
    case 2:
      // Two bytes a pixel with both sides rounded up to 4: 10x5 gives 8 * 2 * 12 = 192.
      ctx.eax = RoundUp(height, 4) * 2 * RoundUp(width, 4);
      break;
    case 3:
      ctx.eax = RoundUp(height, 4) * 4 * RoundUp(width, 4);
      break;
    case 4:
      ctx.eax = 0;
      break;
    default:
      return kSizeRules.Jump(ctx, entry);
  }
  guest::Return(ctx);
}
