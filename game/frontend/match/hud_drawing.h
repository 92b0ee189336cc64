// What the match display's strips and panels draw: sprite items of layer 4
// and positioned texts in the current command stream.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace frontend::match {

constexpr uint32_t kHudLayer = 4;

// One sprite item: texture, bytes (a, b, c) for +30, +29, +28, position,
// size and colour.
struct HudSprite {
  uint32_t texture, a, b, c;
  int32_t x, y;
  int32_t width, height;
  uint32_t colour;
};
void DrawSprite(X86Context& ctx, const HudSprite& s);

// Position, character size (spacing 0) and colour records that every text
// and number of the panels starts with.
void TextHead(X86Context& ctx, int32_t x, int32_t y, uint32_t width, uint32_t height,
              uint32_t colour);

}  // namespace frontend::match
