// Text measuring and the boxes of the display-list pause menus.
#include "game/pause_menus/pause_menus.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace pause_menus {

namespace {

// Sizes and places a menu box from its text: the format is expanded into a temporary guest buffer,
// its characters are counted and its width measured, and both numbers feed a single draw call.
constexpr uint32_t kBoxMargin = 0x141960;  // float
constexpr uint32_t kTextRoom = 256;

uint32_t Length(uint32_t text) {
  uint32_t n = 0;
  while (guest::Read8(text + n) != 0) ++n;
  return n;
}

}  // namespace

// The value travels on the x87 stack instead of as an argument, so the push must come directly
// before the call.
int32_t Truncate(X86Context& ctx, x87::Real v) {
  x87::Push(ctx, v.value());
  return static_cast<int32_t>(guest::Call(ctx, sub_000E3930));
}

uint32_t FormatText(X86Context& ctx, uint32_t buffer, uint32_t format) {
  guest::Call(ctx, sub_000E3B06, {buffer, format});
  return Length(buffer);
}

x87::Real MeasureText(X86Context& ctx, uint32_t text, uint32_t w, uint32_t h, double* written) {
  game::render_device::Locals out(ctx, 4);
  const double width = guest::CallFloat(ctx, sub_000B48E0, {text, w, h, 0, 0, out.at()});
  if (written) *written = guest::ReadF32(out.at());
  return x87::Real(ctx, width);
}

void DrawBox(X86Context& ctx, uint32_t format, uint32_t y, uint32_t height) {
  game::render_device::Locals text(ctx, kTextRoom);
  const uint32_t n = FormatText(ctx, text.at(), format);
  const x87::Real width = MeasureText(ctx, text.at(), 18, 18, nullptr);
  const int32_t x = Truncate(ctx, width - x87::Real(ctx, guest::ReadF32(kBoxMargin)));
  // The box allows one 18-unit cell more than the text has characters: 5 characters give 18 * 5 +
  // 18 = 108.
  guest::Call(ctx, sub_000B47B0, {0, static_cast<uint32_t>(x), y, 160, 18 * n + 18, height, 0});
}

}  // namespace pause_menus
