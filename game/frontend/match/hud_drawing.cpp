/*
 * Turns a sprite or the start of a text into a fixed run of guest calls, each passing one group of
 * values, with signed positions handed over as their unsigned bits.
 */
#include "game/frontend/match/hud_drawing.h"

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

namespace frontend::match {

void DrawSprite(X86Context& ctx, const HudSprite& s) {
  guest::Call(ctx, sub_000B3300, {s.texture, kHudLayer});
  guest::Call(ctx, sub_000B3360, {s.a, s.b, s.c});
  guest::Call(ctx, sub_000B3400, {static_cast<uint32_t>(s.x), static_cast<uint32_t>(s.y)});
  guest::Call(ctx, sub_000B3440, {static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height)});
  guest::Call(ctx, sub_000B3460, {s.colour});
  // Takes no arguments and comes last, once all the sprite's values are passed.
  guest::Call(ctx, sub_000B3590);
}

void TextHead(X86Context& ctx, int32_t x, int32_t y, uint32_t width, uint32_t height,
              uint32_t colour) {
  guest::Call(ctx, sub_000B3FA0, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
  guest::Call(ctx, sub_000B3C40, {width, height, 0});
  guest::Call(ctx, sub_000B3DE0, {colour});
}

}  // namespace frontend::match
