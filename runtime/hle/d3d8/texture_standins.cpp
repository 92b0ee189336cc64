// The graphics library's texture creation, lock and release as the game
// calls them directly. Textures are two-dimensional: a linear format gets a
// size word and one level with rows padded to 64 bytes; a swizzled or
// compressed one power-of-two sides and its levels. The header's common
// word holds the reference count in its low 16 bits and the texture type.
#include <mutex>
#include <set>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/hle/d3d8/texture_standins.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kHeaderBytes = 20;
constexpr uint32_t kTextureType = 0x40000, kDimensions2 = 0x20, kOneReference = 1;
constexpr uint32_t kResourceTexture = 3;
constexpr uint32_t kTexelAlignment = 4096, kAnyPhysical = 0xFFFFFFFF;
constexpr uint32_t kRowAlignment = 64, kMaxSide = 4096;

// The headers this stand-in made, so a release frees only those.
std::mutex g_made_lock;
std::set<uint32_t> g_made;

uint32_t Log2Ceil(uint32_t v) {
  uint32_t l = 0;
  while ((1u << l) < v) ++l;
  return l;
}

uint32_t FullChain(uint32_t log2_width, uint32_t log2_height) {
  return 1 + (log2_width > log2_height ? log2_width : log2_height);
}

// The header's format and size words for the request, false when the
// request is outside what the stand-in makes.
bool Words(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t type,
           uint32_t& format_word, uint32_t& size_word) {
  if (type != kResourceTexture || width == 0 || height == 0 || width > kMaxSide ||
      height > kMaxSide || format > 0xFF) {
    return false;
  }
  const gpu::FormatInfo& info = gpu::Format(format);
  if (info.bits == 0) return false;
  format_word = kDimensions2 | format << 8;
  if (!info.swizzled && !info.compressed) {
    const uint32_t pitch = (width * info.bits / 8 + kRowAlignment - 1) & ~(kRowAlignment - 1);
    size_word = (width - 1) | (height - 1) << 12 | (pitch / kRowAlignment - 1) << 24;
    format_word |= 1u << 16;
    return true;
  }
  const uint32_t lw = Log2Ceil(width), lh = Log2Ceil(height);
  const uint32_t chain = FullChain(lw, lh);
  if (levels == 0 || levels > chain) levels = chain;
  format_word |= levels << 16 | lw << 20 | lh << 24;
  size_word = 0;
  return true;
}

}  // namespace

GUEST_FUNCTION(000F0060) {
  const kernel::Args args(ctx);
  uint32_t format_word = 0, size_word = 0, texture = 0;
  if (Words(args[0], args[1], args[3], args[5], args[6], format_word, size_word)) {
    texture = mem::AllocSystem(kHeaderBytes, 16);
    if (texture != 0) {
      guest::Write32(texture, kTextureType | kOneReference);
      guest::Write32(texture + 8, 0);
      guest::Write32(texture + 12, format_word);
      guest::Write32(texture + 16, size_word);
      gpu::TextureDesc desc;
      gpu::Describe(texture, desc);
      const uint32_t texels =
          mem::AllocContiguous(gpu::TotalSize(desc), 0, kAnyPhysical, kTexelAlignment);
      if (texels != 0) {
        guest::Write32(texture + 4, mem::PhysicalFromVirtual(texels));
        std::lock_guard<std::mutex> lock(g_made_lock);
        g_made.insert(texture);
      } else {
        mem::FreeSystem(texture);
        texture = 0;
      }
    }
  } else {
    logx::Write(3, "d3d: texture %ux%u format %02X type %u is not made", args[0], args[1], args[5],
                args[6]);
  }
  kernel::ReturnStdcall(ctx, 7, texture);
}

GUEST_FUNCTION(000F0170) {
  const kernel::Args args(ctx);
  const uint32_t texture = args[0], level = args[1], record = args[2], rect = args[3];
  gpu::TextureDesc desc;
  uint32_t result = 0x8876086C;  // invalid call: nothing to lock
  if (gpu::Describe(texture, desc) && level < desc.levels) {
    const uint32_t pitch = desc.linear ? desc.pitch : (desc.pitch >> level);
    uint32_t at = desc.data + gpu::LevelOffset(desc, level);
    if (rect != 0 && desc.linear) {
      const uint32_t left = guest::Read32(rect), top = guest::Read32(rect + 4);
      at += top * pitch + left * (gpu::Format(desc.format).bits / 8);
    }
    guest::Write32(record, pitch);
    guest::Write32(record + 4, at);
    result = 0;
  }
  kernel::ReturnStdcall(ctx, 5, result);
}

// The stand-in's textures are linear or have their first level first, so
// level 0's surface is the texture's own header, which describes exactly that
// level; it holds a reference of its own, which the caller releases.
GUEST_FUNCTION(000F0120) {
  const kernel::Args args(ctx);
  const uint32_t texture = args[0], level = args[1];
  gpu::TextureDesc desc;
  uint32_t surface = 0;
  if (level == 0 && gpu::Describe(texture, desc)) {
    const uint32_t common = guest::Read32(texture);
    guest::Write32(texture, (common & 0xFFFF0000) | ((common + 1) & 0xFFFF));
    surface = texture;
  } else {
    logx::Write(3, "d3d: no surface for level %u of texture %08X", level, texture);
  }
  kernel::ReturnStdcall(ctx, 2, surface);
}

bool d3d::FreeMadeTexture(uint32_t resource) {
  {
    std::lock_guard<std::mutex> lock(g_made_lock);
    if (g_made.erase(resource) == 0) return false;
  }
  mem::FreeContiguous(mem::VirtualFromPhysical(guest::Read32(resource + 4)));
  mem::FreeSystem(resource);
  return true;
}

GUEST_FUNCTION(000ED040) {
  const kernel::Args args(ctx);
  const uint32_t resource = args[0];
  if (resource != 0) {
    const uint32_t common = guest::Read32(resource);
    const uint32_t count = (common - 1) & 0xFFFF;
    guest::Write32(resource, (common & 0xFFFF0000) | count);
    if (count == 0) d3d::FreeMadeTexture(resource);
  }
  kernel::ReturnStdcall(ctx, 1, 0);
}
