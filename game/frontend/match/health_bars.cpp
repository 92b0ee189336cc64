// The health bars: per combatant a current bar, a trailing bar and a
// catch-up bar that follows the current health once the opponent's combo is
// over. A's bars grow leftward from x 263, B's are mirrored about x 377.
#include "game/actors/actor_record.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

namespace frontend::match {
namespace {

using namespace frontend::ui_anim;
using game::actors::kActorChain;
using game::actors::kActorChain2;
using game::actors::kActorDamage;
using game::actors::kActorDamageLimit;
using game::actors::kActorPermanentDamage;
using x87::Real;

// These are guest addresses of floats, not the values themselves; Measure reads them afresh on
// every call.
constexpr uint32_t kK1 = 0x140EB8, kK2 = 0x141AA0, kK3 = 0x1429F4, kK4 = 0x1429F8;
constexpr int32_t kOriginA = 263, kOriginB = 377;
constexpr int32_t kAbsent = -1;
// The y is 16.16 fixed point like the x from Placement: 0x460000 is 70 * 65536, so 70 pixels.
constexpr uint32_t kCatchUpY = 0x460000, kCatchUpHeight = 16;
constexpr uint32_t kCatchUpChannels = 0x62;
constexpr float kOne = 1.0f;
// The bar's length ratio goes into two of its eight coordinates, and for the
// catch-up move into the same two of its target coordinates.
constexpr uint32_t kRatio1 = field::kCoords, kRatio2 = field::kCoords + 24;
constexpr uint32_t kTargetRatio1 = field::kTargetCoords, kTargetRatio2 = field::kTargetCoords + 24;

struct Side {
  // Added to A's field offsets: 0 for A, 16 for B, which puts B's cached health at 28 + 16 = 44.
  uint32_t bars;  // offset of the side's four words
  bool mirrored;  // B
};

struct Size {
  float r;
  int32_t w;
};

int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

// Scales a damage word by the actor's damage limit into the ratio r, then derives the pixel width
// from r before it is narrowed to float. B's formula is A's with the sign turned, so equal damage
// gives widths of opposite sign.
Size Measure(X86Context& ctx, const Side& side, uint32_t actor, int32_t value) {
  const Real k1(ctx, guest::ReadF32(kK1));
  const Real m(ctx, Signed(actor + kActorDamageLimit));
  const Real r = k1 / m * Real(ctx, guest::ReadF32(kK2)) * Real(ctx, value);
  const Real k3(ctx, guest::ReadF32(kK3)), k4(ctx, guest::ReadF32(kK4));
  const Real z = side.mirrored ? k1 * r * k4 - k3 : k3 - k1 * r * k4;
  return {r.f32(), crt::TruncateToSigned(ctx, z.value())};
}

// Subtracting the signed width serves both sides: A with w 100 starts at 263 - 100 = 163, B with w
// -100 at 377 + 100 = 477. The result is 16.16 fixed point.
uint32_t Placement(const Side& side, int32_t w) {
  return static_cast<uint32_t>(((side.mirrored ? kOriginB : kOriginA) - w) * 65536);
}

void SizeAtOnce(X86Context& ctx, const Side& side, uint32_t actor, uint32_t element,
                int32_t value) {
  const Size s = Measure(ctx, side, actor, value);
  guest::WriteF32(element + kRatio1, s.r);
  guest::WriteF32(element + kRatio2, s.r);
  Set(element, field::kWidth, static_cast<uint32_t>(s.w));
  Set(element, field::kX, Placement(side, s.w));
}

// The catch-up bar shrinks toward the new width over half the pixels it has
// to travel, in frames.
void StartCatchUp(X86Context& ctx, const Side& side, uint32_t actor, uint32_t element) {
  const Size s = Measure(ctx, side, actor, Signed(actor + kActorDamage));
  guest::WriteF32(element + kTargetRatio2, s.r);
  guest::WriteF32(element + kTargetRatio1, s.r);
  // With the ratio in coordinates 0 and 6, these two loops fill the other six, so no target
  // coordinate keeps an old value.
  for (uint32_t i : {2u, 4u, 5u, 7u}) guest::WriteF32(element + field::kTargetCoords + 4 * i, kOne);
  for (uint32_t i : {1u, 3u}) guest::WriteF32(element + field::kTargetCoords + 4 * i, 0.0f);
  // B's widths are negative and stored as their unsigned bits; the cast restores the sign for the
  // subtraction below.
  const int32_t old = static_cast<int32_t>(Get(element, field::kWidth));
  Set(element, field::kTargetWidth, static_cast<uint32_t>(s.w));
  // The operands swap for B so that shrinking counts positive on both sides: A from 100 to 80 and
  // B from -100 to -80 both give 20 >> 1 = 10 frames.
  const uint32_t frames = static_cast<uint32_t>((side.mirrored ? s.w - old : old - s.w) >> 1);
  for (uint32_t f : {field::kMoveFrames, field::kSizeFrames, field::kCoordFrames})
    Set(element, f, frames);
  Set(element, field::kTargetX, Placement(side, s.w));
  Set(element, field::kTargetY, kCatchUpY);
  Set(element, field::kTargetHeight, kCatchUpHeight);
  SetBits(element, field::kChannels, kCatchUpChannels);
}

// Both words are widened from signed 16 bits before adding; only a sum of zero means no combo.
bool ComboInProgress(uint32_t attacker) {
  return static_cast<int16_t>(guest::Read16(attacker + kActorChain)) +
             static_cast<int16_t>(guest::Read16(attacker + kActorChain2)) !=
         0;
}

void Bars(X86Context& ctx, uint32_t record, const Side& side, uint32_t actor, uint32_t opponent) {
  const uint32_t at = record + side.bars;
  const uint32_t current = guest::Read32(at + kCurrentBar);
  const uint32_t catch_up = guest::Read32(at + kCatchUpBar);
  const uint32_t trailing = guest::Read32(at + kTrailingBar);
  const int32_t health = Signed(actor + kActorDamage);
  // Returns before anything is measured, so the -1 marker is never scaled as if it were damage.
  if (health == kAbsent) {
    for (uint32_t element : {current, catch_up, trailing}) {
      Set(element, field::kWidth, 0);
      Set(element, field::kChannels, 0);
    }
    return;
  }
  // The current bar is rewritten only when the damage word differs from the cached one; the
  // trailing bar below has no such check.
  if (health != Signed(at + kCachedHealth)) {
    SizeAtOnce(ctx, side, actor, current, health);
    guest::Write32(at + kCachedHealth, static_cast<uint32_t>(health));
  }
  SizeAtOnce(ctx, side, actor, trailing, Signed(actor + kActorPermanentDamage));
  // During the opponent's combo the catch-up bar gets no new size or target; afterwards it is
  // measured from the damage word as it then stands.
  if (ComboInProgress(opponent)) return;
  if (Selector() == 1) {
    SizeAtOnce(ctx, side, actor, catch_up, health);
  } else {
    StartCatchUp(ctx, side, actor, catch_up);
  }
}

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// The record arrives in ebp, not as an argument. Each side is passed the other actor as opponent,
// since that one's combo holds back its catch-up bar.
GUEST_FUNCTION(00047F50) {
  const uint32_t record = ctx.ebp;
  const uint32_t a = guest::Read32(record + kActorA), b = guest::Read32(record + kActorB);
  Bars(ctx, record, {0, false}, a, b);
  Bars(ctx, record, {kBarsB, true}, b, a);
  ctx.eax = 0;
  guest::Return(ctx);
}
