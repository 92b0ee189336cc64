// Reading texture bundles and their pages, the picture records a registry
// id resolves to (layout at the top of sprite_bind.cpp).
#pragma once

#include <cstdint>

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_memory.h"

namespace game::overlay {

constexpr uint32_t kTextureObjectBytes = 20, kPaletteObjectBytes = 12;

struct Page {
  uint32_t at;
  uint32_t TextureCount() const { return guest::Read32(at); }
  int32_t Width() const { return guest::Read16(at + 12); }
  int32_t Height() const { return guest::Read16(at + 16); }
  uint32_t Texture(uint32_t i) const { return at + 24 + kTextureObjectBytes * i; }
  uint32_t Palette(uint32_t i) const { return Texture(TextureCount()) + kPaletteObjectBytes * i; }
  // The first texture object's format code is the 8-bit palettised one.
  bool Palettised() const { return guest::Read8(Texture(0) + 13) == kPaletteFormat; }
};

struct Bundle {
  uint32_t at;
  // Page `page`, or page 0 when the bundle has fewer pages.
  uint32_t PageAddress(uint32_t page) const {
    return guest::Read32(at + 4 + 4 * (page < guest::Read32(at) ? page : 0));
  }
};

}  // namespace game::overlay
