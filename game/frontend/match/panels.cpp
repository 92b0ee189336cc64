// The statistics panels (five labelled figures per combatant, from the combo
// blocks) and the prompt line along the bottom of the screen, written afresh
// every frame.
#include <algorithm>

#include "game/frontend/match/hud_drawing.h"
#include "game/frontend/match/match_hud.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

namespace frontend::match {
namespace {

constexpr uint32_t kLabels = 0x14D3E0;  // ten text addresses, left column first
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kFiveDigits = 37;  // width 5, clamped to nines
constexpr int32_t kRows[] = {135, 167, 199, 231, 263};
constexpr int32_t kFigureOffset = 16;  // figures sit below their labels
constexpr int32_t kDamageLimit = 99999, kHitLimit = 99;

void Figures(X86Context& ctx, uint32_t record) {
  struct Column {
    uint32_t block;
    int32_t x;
  };
  for (const Column& col : {Column{kComboA, 48}, Column{kComboB, 512}}) {
    const uint32_t b = record + col.block;
    auto get = [&](uint32_t f) { return static_cast<int32_t>(guest::Read32(b + f)); };
    const int32_t values[] = {get(combo::kLastDamage),
                              std::min(get(combo::kComboDamage), kDamageLimit),
                              std::min(get(combo::kBestComboDamage), kDamageLimit),
                              std::min(get(combo::kTotalDamage), kDamageLimit),
                              std::min(get(combo::kBestHits), kHitLimit)};
    for (size_t row = 0; row < 5; ++row) {
      TextHead(ctx, col.x, kRows[row] + kFigureOffset, 16, 16, kWhite);
      guest::Call(ctx, sub_000B3B40, {static_cast<uint32_t>(values[row]), kFiveDigits});
    }
  }
}

void Panels(X86Context& ctx, uint32_t record) {
  for (int32_t x : {10, 462}) DrawSprite(ctx, {0, 0, 0, 0, x, 127, 168, 176, 0x00000080});
  uint32_t label = 0;
  for (int32_t x : {16, 468}) {
    for (int32_t y : kRows) {
      TextHead(ctx, x, y, 12, 16, kWhite);
      guest::Call(ctx, sub_000B3A50, {guest::Read32(kLabels + 4 * label++)});
    }
  }
  Figures(ctx, record);
}

struct Prompt {
  int32_t x, y;
  uint32_t size, colour, text;
};
constexpr Prompt kPrompts[] = {
    {96, 410, 16, 0xFFFF80FF, 0x14293C},  {200, 410, 16, 0x40FF40FF, 0x142938},
    {224, 414, 12, 0x40FF40FF, 0x1414B0}, {328, 410, 16, 0xFFFF80FF, 0x142930},
    {448, 410, 16, 0xFF4040FF, 0x141398}, {472, 414, 12, 0xFF4040FF, 0x1414B0}};

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// A record of 0 (no display task) draws nothing.
GUEST_FUNCTION(00049320) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (record != 0) Panels(ctx, record);
  ctx.eax = 0;
  guest::Return(ctx);
}

// The figure loop, entered with the panels' own argument.
GUEST_FUNCTION(000493EA) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (record != 0) Figures(ctx, record);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047080) {
  for (const Prompt& p : kPrompts) {
    TextHead(ctx, p.x, p.y, p.size, p.size, p.colour);
    guest::Call(ctx, sub_000B3A50, {p.text});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
