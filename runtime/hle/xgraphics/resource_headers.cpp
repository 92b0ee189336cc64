// The graphics-header helpers the game calls to describe textures and
// palettes that live in its own data: each fills a Direct3D resource header
// {common, data, lock, format, size} as the graphics library reads it.
#include "runtime/hle/xgraphics/resource_headers.h"

#include <bit>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/args.h"

namespace {

constexpr uint32_t kTextureCommon = 0x00040001;  // texture, one reference
constexpr uint32_t kPaletteCommon = 0x00030001;  // palette, one reference
constexpr uint32_t kDmaChannel = 1;
constexpr uint32_t kTwoDimensions = 2 << 4;

void WriteHeader(uint32_t header, uint32_t common, uint32_t data, uint32_t format, uint32_t size) {
  guest::Write32(header, common);
  guest::Write32(header + 4, data);
  guest::Write32(header + 8, 0);
  guest::Write32(header + 12, format);
  guest::Write32(header + 16, size);
}

}  // namespace

// stdcall (width, height, levels, usage, format, pool, header, data, pitch).
// Power-of-two sizes are described by their logarithms; any other size as a
// linear surface with the given pitch (at least one 64-byte unit).
GUEST_FUNCTION(000FCAA6) {
  const kernel::Args args(ctx);
  const uint32_t w = args[0], h = args[1], levels = args[2], format = args[4];
  const uint32_t header = args[6], data = args[7], pitch = args[8];
  uint32_t word = kDmaChannel | kTwoDimensions | (format & 0xFF) << 8 | (levels & 0xF) << 16;
  uint32_t size = 0;
  if (w != 0 && h != 0 && std::has_single_bit(w) && std::has_single_bit(h)) {
    word |= static_cast<uint32_t>(std::countr_zero(w)) << 20 |
            static_cast<uint32_t>(std::countr_zero(h)) << 24;
  } else {
    const uint32_t units = pitch >= 64 ? pitch / 64 : 1;
    size = ((w - 1) & 0xFFF) | ((h - 1) & 0xFFF) << 12 | ((units - 1) & 0xFF) << 24;
  }
  WriteHeader(header, kTextureCommon, data, word, size);
  kernel::ReturnStdcall(ctx, 9, 0);
}

// stdcall (size code, header, data).
GUEST_FUNCTION(000FCB00) {
  const kernel::Args args(ctx);
  const uint32_t header = args[1];
  guest::Write32(header, args[0] << 30 | kPaletteCommon);
  guest::Write32(header + 4, args[2]);
  guest::Write32(header + 8, 0);
  kernel::ReturnStdcall(ctx, 3, 0);
}
