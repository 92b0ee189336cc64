// The combo counters and the damage figures the statistics panels show. A
// block per attacker: the counter (two digits and a label, up to 99) while
// the defender is held in the attacker's combo, and the figures of every
// damaging hit. In mode 4 a defender left alone for 60 frames loses health.
#include <algorithm>

#include "game/actors/actor_record.h"
#include "game/actors/meters.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_call.h"

namespace frontend::match {
namespace {

using namespace frontend::ui_anim;
using game::actors::kActorChain;
using game::actors::kActorChain2;
using game::actors::kActorMoveFlags;
using game::actors::kActorPendingHit;
using game::actors::kActorStatus;

constexpr uint32_t kHeldInCombo = 0x20000000;  // defender's status bit
constexpr uint32_t kKeepsTimer = 0x40000000;   // attacker's move-flags bit
constexpr int32_t kShownLimit = 99;
constexpr uint32_t kTimerFrames = 60;
constexpr uint32_t kDrainMode = 4, kDrain = 200;
// Written as a single byte, so the rest of the texture field is left alone.
constexpr uint32_t kGlyph = field::kTexture;  // the digit shown
constexpr uint32_t kOpaque = 0xFFFFFFFF;

// One attacker's view of the record. The address selects the block, the flag is that block's bit
// in the record's shared flags word, and swapping attacker and defender gives the other side.
struct Block {
  uint32_t at;
  uint32_t shown_flag;
  uint32_t attacker, defender;
  uint32_t Element(uint32_t f) const { return guest::Read32(at + f); }
  int32_t Get(uint32_t f) const { return static_cast<int32_t>(guest::Read32(at + f)); }
  void Put(uint32_t f, int32_t v) const { guest::Write32(at + f, static_cast<uint32_t>(v)); }
};

// Both parameters are offsets into the block, one holding the element and the other the track it
// restarts on.
void RestartOn(const Block& b, uint32_t element, uint32_t track) {
  Restart(b.Element(element), guest::Read32(b.at + track));
}

// The first hit replaces the running sum and later hits add to it; the best sum only grows. Hits
// of 30, 20 and 10 leave a sum of 60.
void AddComboDamage(const Block& b, int32_t damage, bool first_hit) {
  const int32_t sum = first_hit ? damage : b.Get(combo::kComboDamage) + damage;
  b.Put(combo::kComboDamage, sum);
  b.Put(combo::kBestComboDamage, std::max(b.Get(combo::kBestComboDamage), sum));
}

void Count(const Block& b, uint32_t flags_at, int32_t hits, int32_t damage) {
  auto shown = [&] { return (guest::Read32(flags_at) & b.shown_flag) != 0; };
  const int32_t previous = b.Get(combo::kPreviousHits);
  // Only the digits are limited: 105 hits show as 99, while the best count below records 105.
  const int32_t m = std::min(hits, kShownLimit);
  if (hits != previous) {
    guest::Write8(b.Element(combo::kUnits) + kGlyph, static_cast<uint8_t>(m % 10));
    RestartOn(b, combo::kUnits, combo::kUnitsTrack);
  }
  const int32_t tens = m / 10;
  // The tens digit is touched only when it changes: 12 to 13 leaves it alone, 19 to 20 restarts
  // it. A stored 0 means no tens digit is up, which Hide relies on.
  if (tens != 0 && tens != b.Get(combo::kShownTens)) {
    guest::Write8(b.Element(combo::kTens) + kGlyph, static_cast<uint8_t>(tens));
    RestartOn(b, combo::kTens, combo::kTensTrack);
    b.Put(combo::kShownTens, tens);
  }
  const int32_t step = hits - previous;
  // The label restarts when the count reaches 2 or moves by anything but one. Going from 2 to 3
  // leaves it running, from 1 to 4 restarts it.
  if ((hits == 2 && previous != 2) || (step != 0 && step != 1)) {
    RestartOn(b, combo::kLabel, combo::kLabelTrack);
    guest::Write32(flags_at, guest::Read32(flags_at) | b.shown_flag);
  }
  // Reached when the shown bit was cleared elsewhere while the count stood still or rose by one,
  // as the kind 0 display task does when it withholds the counters. The elements are made visible
  // again without restarting the label.
  if (!shown()) {
    Set(b.Element(combo::kLabel), field::kColour, kOpaque);
    for (uint32_t e : {combo::kLabel, combo::kUnits, combo::kTens})
      ClearBits(b.Element(e), field::kFlags, flag::kHidden);
    guest::Write32(flags_at, guest::Read32(flags_at) | b.shown_flag);
  }
  b.Put(combo::kBestHits, std::max(b.Get(combo::kBestHits), hits));
  if (damage > 0) AddComboDamage(b, damage, false);
}

void Hide(const Block& b, uint32_t flags_at) {
  RestartOn(b, combo::kUnits, combo::kHideTrack);
  if (b.Get(combo::kShownTens) != 0) {
    RestartOn(b, combo::kTens, combo::kHideTrack);
    b.Put(combo::kShownTens, 0);
  }
  RestartOn(b, combo::kLabel, combo::kHideTrack);
  guest::Write32(flags_at, guest::Read32(flags_at) & ~b.shown_flag);
  // The end of a combo grants the defender a full 60 frames again.
  b.Put(combo::kDrainTimer, kTimerFrames);
}

void Step(X86Context& ctx, uint32_t record, const Block& b) {
  const uint32_t flags_at = record + kFlags;
  // The count is the sum of two signed halfwords of the attacker, while the damage is read from
  // the defender.
  const int32_t hits = static_cast<int16_t>(guest::Read16(b.attacker + kActorChain)) +
                       static_cast<int16_t>(guest::Read16(b.attacker + kActorChain2));
  const int32_t damage = static_cast<int32_t>(guest::Read32(b.defender + kActorPendingHit));
  // These figures count every damaging hit, whether or not it belongs to a combo.
  if (damage > 0) {
    b.Put(combo::kLastDamage, damage);
    b.Put(combo::kTotalDamage, b.Get(combo::kTotalDamage) + damage);
    b.Put(combo::kDrainTimer, kTimerFrames);
  }
  if (guest::Read32(b.defender + kActorStatus) & kHeldInCombo) {
    if (hits >= 2) {
      Count(b, flags_at, hits, damage);
    } else if (hits == 1 && damage > 0) {
      AddComboDamage(b, damage, true);
    }
    if (hits >= 1) b.Put(combo::kDrainTimer, kTimerFrames);
  }
  // Tested outside the held check, so the counter also goes away once the defender is free, but
  // not before the hit count is 0.
  if ((guest::Read32(flags_at) & b.shown_flag) && hits == 0) Hide(b, flags_at);
  // Must come after Count, which compares the new hits with those of the previous frame.
  b.Put(combo::kPreviousHits, hits);

  if (guest::Read32(match_setup::kMode) != kDrainMode) return;
  if (guest::Read32(b.attacker + kActorMoveFlags) & kKeepsTimer)
    b.Put(combo::kDrainTimer, kTimerFrames);
  int32_t timer = b.Get(combo::kDrainTimer);
  // The timer stops at 0, so the call below repeats each frame until something refills it. From 60
  // the first call comes on the sixtieth undisturbed frame; a freshly zeroed block gets it at once
  // in mode 4.
  if (timer != 0) b.Put(combo::kDrainTimer, --timer);
  if (timer == 0) guest::Call(ctx, sub_0004EF50, {b.defender, kDrain});
}

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// Takes the record in esi and runs each block with the two actors in opposite roles.
GUEST_FUNCTION(000489B0) {
  const uint32_t record = ctx.esi;
  const uint32_t a = guest::Read32(record + kActorA), b = guest::Read32(record + kActorB);
  Step(ctx, record, {record + kComboA, kComboShownA, a, b});
  Step(ctx, record, {record + kComboB, kComboShownB, b, a});
  ctx.eax = 0;
  guest::Return(ctx);
}
