// The gauge meters: a bar in two levels of 7680 units and two indicators
// whose looks follow level 1, the full gauge and the two states that spend
// it. A's bar grows leftward from x 143 (120 wide when full), B's is
// mirrored about x 497. The looks are restarts of the elements on tracks the
// script stored in the record; the flags remember which look is on.
#include "game/actors/actor_record.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

namespace frontend::match {
namespace {

using namespace frontend::ui_anim;
using game::actors::kActorGauge;
using game::actors::kActorState;
using x87::Real;

// Guest addresses of the factors SizeBar uses. They are read as 32-bit floats except kFB, which is
// read as a double.
constexpr uint32_t kL0 = 0x142A04, kL1 = 0x142A00, kLS = 0x142A08, kK1 = 0x140EB8;
constexpr uint32_t kKA = 0x142690, kKB = 0x1429FC, kFA = 0x13FD18, kFB = 0x13FD38;
// Full is one unit short of two whole levels: 2 * 7680 - 1 = 15359.
constexpr int32_t kLevel = 7680, kFull = 15359;
constexpr int32_t kOriginA = 143, kOriginB = 497;
// The full positions follow from the origins: 143 - 120 = 23 and 497 + 120 = 617.
constexpr int32_t kFullWidth = 120, kFullXA = 23, kFullXB = 617;
constexpr int32_t kState33 = 33, kState49 = 49;
constexpr uint32_t kKeepsHidden = 5;  // selecting word under which the first indicator stays hidden
constexpr uint32_t kRatio1 = field::kCoords, kRatio2 = field::kCoords + 24;

// Lets one routine serve both sides: the address moves the element and track offsets to the side's
// part of the record, and the shift moves the look bits within the flags word both sides share.
struct Side {
  uint32_t at;     // record + the side's offset
  uint32_t shift;  // of the look flags
  bool mirrored;
  uint32_t Element(uint32_t offset) const { return guest::Read32(at + offset); }
  uint32_t Value(uint32_t offset) const { return guest::Read32(at + offset); }
};

// The scaled amount gives both the texture ratio, as its distance from a base value, and the width
// in pixels. The caller passes the units within the current level and the scale belonging to it.
void SizeBar(X86Context& ctx, const Side& side, int32_t amount, uint32_t scale) {
  const Real s = Real(ctx, amount) * Real(ctx, guest::ReadF32(scale));
  const Real k = Real(ctx, side.mirrored ? guest::ReadF32(kKB) : guest::ReadF32(kKA));
  const Real t = Real(ctx, guest::ReadF32(kK1)) * s * k;
  const Real f(ctx, side.mirrored ? guest::ReadF64(kFB) : guest::ReadF32(kFA));
  const uint32_t bar = side.Element(gauge::kBar);
  const float ratio = (f - s).f32();
  guest::WriteF32(bar + kRatio1, ratio);
  guest::WriteF32(bar + kRatio2, ratio);
  // The width is cut to whole pixels before the position is derived from it, so the bar stays
  // attached to its origin. Width 60 puts A at 143 - 60 = 83; side B works with negative widths,
  // so -60 puts it at 497 + 60 = 557.
  const int32_t w = crt::TruncateToSigned(ctx, t.value());
  Set(bar, field::kWidth, static_cast<uint32_t>(w));
  // Multiplying by 65536 turns the pixel position into 16.16.
  Set(bar, field::kX, static_cast<uint32_t>(((side.mirrored ? kOriginB : kOriginA) - w) * 65536));
}

void RestartWith(const Side& side, uint32_t element, uint32_t value) {
  Restart(side.Element(element), side.Value(value));
}

void ShowFirst(const Side& side) {
  if (Selector() != kKeepsHidden)
    ClearBits(side.Element(gauge::kFirst), field::kFlags, flag::kHidden);
}

void Gauge(X86Context& ctx, uint32_t record, const Side& side) {
  const uint32_t flags_at = record + kFlags;
  // The flags are read from memory each time, so changes made by set and clear are seen at once.
  // Given several looks, it is true when at least one of them is on.
  auto has = [&](uint32_t look) { return (guest::Read32(flags_at) & (look << side.shift)) != 0; };
  auto set = [&](uint32_t look) {
    guest::Write32(flags_at, guest::Read32(flags_at) | (look << side.shift));
  };
  auto clear = [&](uint32_t looks) {
    guest::Write32(flags_at, guest::Read32(flags_at) & ~(looks << side.shift));
  };
  if (has(look::kSkip)) return;

  const uint32_t actor = guest::Read32(record + (side.mirrored ? kActorB : kActorA));
  const int32_t g = static_cast<int32_t>(guest::Read32(actor + kActorGauge));
  const int32_t state = static_cast<int32_t>(guest::Read32(actor + kActorState));

  // In any nonzero state the bar only follows the amount, and the return below keeps the level
  // looks from being applied. States 33 and 49 also restart their elements, once each, guarded by
  // their flags.
  if (state != 0) {
    SizeBar(ctx, side, g, kLS);
    if (state == kState33 && !has(look::kState33)) {
      RestartWith(side, gauge::kFirst, gauge::kFirstSpecial);
      RestartWith(side, gauge::kSecond, gauge::kSecondState33);
      RestartWith(side, gauge::kBar, gauge::kBarState33);
      set(look::kState33);
    } else if (state == kState49 && !has(look::kState49)) {
      RestartWith(side, gauge::kFirst, gauge::kFirstSpecial);
      RestartWith(side, gauge::kBar, gauge::kBarState49);
      set(look::kState49);
    }
    return;
  }

  // Exactly 7680 still counts as level 0, shown as a filled first level.
  if (g <= kLevel) {
    SizeBar(ctx, side, g, kL0);
    if (has(look::kLevel1 | look::kFull)) {
      RestartWith(side, gauge::kFirst, gauge::kFirstLevel0);
      RestartWith(side, gauge::kBar, gauge::kBarLevel0);
      clear(look::kLevel1 | look::kFull);
    }
  } else if (g < kFull) {
    // The second level measures from its own start: 9000 units give an amount of 1320.
    SizeBar(ctx, side, g - kLevel, kL1);
    if (!has(look::kLevel1)) {
      RestartWith(side, gauge::kFirst, gauge::kFirstLevel1);
      ShowFirst(side);
      RestartWith(side, gauge::kSecond, gauge::kSecondLevel1);
      RestartWith(side, gauge::kBar, gauge::kBarLevel1);
      set(look::kLevel1);
    }
    // Handles a drop from the full gauge. Reaching full leaves the level 1 flag on, so the block
    // above is usually skipped and the second indicator is not restarted.
    if (has(look::kFull)) {
      RestartWith(side, gauge::kFirst, gauge::kFirstLevel1);
      RestartWith(side, gauge::kBar, gauge::kBarLevel1);
      clear(look::kFull);
      set(look::kLevel1);
    }
  } else if (!has(look::kFull)) {
    RestartWith(side, gauge::kFirst, gauge::kFirstFull);
    Set(side.Element(gauge::kFirst), field::kWait, 0);
    ShowFirst(side);
    RestartWith(side, gauge::kSecond, gauge::kSecondFull);
    RestartWith(side, gauge::kBar, gauge::kBarFull);
    const uint32_t bar = side.Element(gauge::kBar);
    guest::WriteF32(bar + kRatio1, 0.0f);
    guest::WriteF32(bar + kRatio2, 0.0f);
    // Side B's width is negative, matching what SizeBar gives it.
    Set(bar, field::kWidth, static_cast<uint32_t>(side.mirrored ? -kFullWidth : kFullWidth));
    Set(bar, field::kX, static_cast<uint32_t>((side.mirrored ? kFullXB : kFullXA) * 65536));
    set(look::kFull);
  }
  // Back from a spending state: the bar starts again from level 0 and every
  // look is applied afresh next frame.
  if (has(look::kState33 | look::kState49)) {
    RestartWith(side, gauge::kBar, gauge::kBarLevel0);
    // Only reached with the state back at 0. With 9000 units, the next frame finds no level 1 flag
    // and restarts both indicators and the bar on their level 1 tracks.
    clear(look::kLevel1 | look::kFull | look::kState33 | look::kState49);
  }
}

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// Takes the record in esi. Side A uses the record's own address and unshifted flags; side B has
// its own offset and shift.
GUEST_FUNCTION(00048330) {
  const uint32_t record = ctx.esi;
  Gauge(ctx, record, {record, 0, false});
  Gauge(ctx, record, {record + gauge::kSideB, look::kShiftB, true});
  ctx.eax = 0;
  guest::Return(ctx);
}
