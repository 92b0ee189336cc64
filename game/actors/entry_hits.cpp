// Blows on a scene object: every part whose shape touched something takes
// damage, shakes, sounds, and may break into debris and break its group.
#include "game/actors/actor_messages.h"
#include "game/actors/scene_object.h"
#include "game/actors/shape_sets.h"
#include "game/maths/guest_floats.h"
#include "game/sound/requests.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using maths::Fld;
using maths::Real;

namespace {

// Hits walks the object's entries side by side with a parallel list of shapes and treats an entry
// as struck when its shape has a non-zero depth. The blow's kind decides how strength turns into
// damage and shake, and a negative damage value is the mark of a broken part. A part that breaks
// gets its sound, loses its shake and starts its debris; a group leader also marks its group, and
// the same loop acts on those marks. If a jump table holds an unknown entry, that code runs
// instead and false travels up, so the entry point skips its own guest return.
constexpr uint32_t kKickScale = 0x1419DC;
constexpr int16_t kBreakTimer = 30;

constexpr uint32_t kVariantBodies[] = {0x6A078, 0x6A07C, 0x6A083};
constexpr guest::JumpTable kVariants{"hit sound variants", 0x6A0A8, kVariantBodies};
constexpr uint32_t kKindBodies[] = {0x6A3FB, 0x6A4A8, 0x6A4B1, 0x6A554};
constexpr guest::JumpTable kKinds{"scene object hit kinds", 0x6A6D8, kKindBodies};
// The order must follow kKindBodies, because Hits compares these names with the body number that
// Case returns.
enum Kind { kGraded, kLight, kHeavy, kSilentBreak };

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}
void Set16(uint32_t a, int32_t v) {
  guest::Write16(a, static_cast<uint16_t>(v));
}

void Sound(X86Context& ctx, int32_t number) {
  guest::Call(ctx, sub_000C2CF0, {kSoundId, static_cast<uint32_t>(number), kSoundLevel, 0});
}

// Returns false when an unknown variant entry took over the rest.
bool HitSound(X86Context& ctx, uint32_t e, uint32_t variant) {
  // A negative number means no sound. With both set, the plain hit sound plays and the variant is
  // ignored; with one set, the variant is an offset, so hit 100 with variant 1 plays 101.
  const int16_t hit = Field16(e + kEntryHitSound), alt = Field16(e + kEntryAltSound);
  if (hit >= 0 && alt >= 0) {
    Sound(ctx, hit);
    return true;
  }
  if (hit >= 0) Sound(ctx, hit + static_cast<int32_t>(variant));
  if (alt < 0) return true;
  int32_t k = static_cast<int32_t>(variant);
  // For variants below 4 the offset is the body's position in kVariantBodies, not the variant
  // itself; larger variants are added as they are.
  if (variant < 4) {
    const int c = kVariants.Case(variant);
    if (c == guest::JumpTable::kUnknown) {
      kVariants.Jump(ctx, variant);
      return false;
    }
    k = c;
  }
  Sound(ctx, alt + k);
  return true;
}

void PostHitSound(X86Context& ctx, uint32_t e, uint32_t variant) {
  guest::Call(ctx, sub_0006A010, {e, variant});
}

void BreakSound(X86Context& ctx, uint32_t e) {
  // A hit sound on its own is offset by 2 and an alternative on its own by 1, so hit 100 without
  // an alternative plays 102, while with one it plays 100.
  const int16_t hit = Field16(e + kEntryHitSound), alt = Field16(e + kEntryAltSound);
  if (hit >= 0) {
    Sound(ctx, alt >= 0 ? hit : hit + 2);
  } else if (alt >= 0) {
    Sound(ctx, alt + 1);
  }
}

void FirstContactSound(X86Context& ctx, uint32_t e) {
  const int16_t hit = Field16(e + kEntryHitSound), alt = Field16(e + kEntryAltSound);
  if (hit >= 0) {
    Sound(ctx, hit);
  } else if (alt >= 0) {
    Sound(ctx, alt);
  }
}

void Break(uint32_t e, int16_t timer) {
  // After this Hits passes over the entry, and MarkGroup no longer marks it.
  Set16(e + kEntryDamage, -1);
  Set16(e + kEntryShapeTimer, timer);
}

void ZeroShake(uint32_t e) {
  for (uint32_t c = 0; c < 3; ++c) guest::WriteF32(e + kEntryShake + 4 * c, 0.0f);
}

// Adds the blow's damage unless the object takes none; returns the total.
int32_t AddDamage(uint32_t object, uint32_t e, int32_t strength) {
  int32_t damage = Field16(e + kEntryDamage);
  if ((R(object) & kObjectNoDamage) == 0) {
    damage += strength;
    Set16(e + kEntryDamage, damage);
  }
  // Read back as a signed 16-bit field, so callers compare what was stored and not the wider sum.
  return Field16(e + kEntryDamage);
}

void Kick(X86Context& ctx, uint32_t e, int32_t& strength, int32_t k) {
  if (k > 100) k = 100;
  guest::WriteF32(e + kEntryShake, 0.0f);
  guest::WriteF32(e + kEntryShake + 4, 0.0f);
  maths::Fstp(e + kEntryShake + 8, Real(ctx, k) * Fld(ctx, kKickScale));
  Or(e, kEntryShaking);
  // The kick's value replaces the caller's strength for the parts still to come. A heavy blow of
  // 30 kicks with 60, strikes the next touched part as 60, and after that part's capped kick goes
  // on as 100.
  strength = k;
}

void Graded(X86Context& ctx, uint32_t object, uint32_t e, int32_t& strength) {
  const uint32_t ef = R(e);
  // A part that is still shaking takes neither damage nor a new kick from this kind.
  if (ef & kEntryShaking) return;
  if ((ef & kEntryIgnored) == 0) {
    const int32_t maximum = Field16(e + kEntryMaximum);
    const int32_t after = strength + Field16(e + kEntryDamage);
    // With maximum 100 and damage 40, a strength of 20 gives 60, which is above 50 and so plays
    // variant 1; from damage 30 it gives exactly 50 and plays variant 0.
    if (strength >= 20 && after < maximum) PostHitSound(ctx, e, maximum / 2 < after ? 1 : 0);
    if (AddDamage(object, e, strength) >= maximum) {
      if (ef & kEntryBreakable) {
        Break(e, kBreakTimer);
      } else {
        // One short of the maximum keeps the value clear of the breaking point until the next
        // blow.
        Set16(e + kEntryDamage, maximum - 1);
      }
    }
  }
  // An ignored part skips the damage above but can still shake.
  if ((ef & kEntryNoShake) == 0) Kick(ctx, e, strength, strength);
}

// The damage of the heavy and silent kinds: a breakable part breaks at once;
// another one at its maximum is held one short or breaks with `timer`.
void DamageToBreak(X86Context& ctx, uint32_t object, uint32_t e, int32_t strength, bool hold,
                   int16_t timer) {
  PostHitSound(ctx, e, 1);
  const int32_t maximum = Field16(e + kEntryMaximum);
  const int32_t damage = AddDamage(object, e, strength);
  // Breakable is tested before the maximum and before hold, so neither can keep such a part whole.
  if (R(e) & kEntryBreakable) {
    Break(e, kBreakTimer);
  } else if (damage >= maximum) {
    if (hold) {
      Set16(e + kEntryDamage, maximum - 1);
    } else {
      Break(e, timer);
    }
  }
}

void Heavy(X86Context& ctx, uint32_t object, uint32_t e, int32_t& strength) {
  const uint32_t ef = R(e);
  if ((ef & kEntryIgnored) == 0) {
    // Either the part or its object can forbid breaking at the maximum.
    const bool hold = (ef & kEntryNeverBreaks) || (R(object) & 0x1001);
    DamageToBreak(ctx, object, e, strength, hold, kBreakTimer);
  }
  // Damage was dealt with the plain strength; only the kick is doubled.
  if ((ef & kEntryNoShake) == 0) Kick(ctx, e, strength, 2 * strength);
}

void SilentBreak(X86Context& ctx, uint32_t object, uint32_t e, int32_t strength) {
  if (R(e) & kEntryIgnored) return;
  // Timer 0 reaches only a part without kEntryBreakable; a breakable one still gets kBreakTimer.
  DamageToBreak(ctx, object, e, strength, (R(object) & kObjectHoldAtMaximum) != 0, 0);
}

void MarkGroup(uint32_t object, uint32_t leader) {
  const int32_t count = static_cast<int32_t>(R(object + kObjectEntryCount));
  const int16_t group = Field16(leader + kEntryGroup);
  // Only marks are set here. With the leader at index 3, a member at 5 breaks later in the same
  // pass of Hits, while one at 1 keeps its mark for a later call.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = EntryAt(object, static_cast<uint32_t>(i));
    if (v == leader || Field16(v + kEntryGroup) != group) continue;
    if ((R(v) & kEntryIgnored) == 0 && Field16(v + kEntryDamage) >= 0) Or(v, kEntryGroupBreak);
  }
}

void StartDebris(X86Context& ctx, uint32_t object, uint32_t e, uint32_t kind) {
  if (Field16(e + kEntryDebrisSet) >= 0) guest::Call(ctx, sub_0006C3F0, {object, e, kind});
}

// Returns false when an unknown kind entry took over the rest.
bool Hits(X86Context& ctx, uint32_t object, int32_t strength, uint32_t kind) {
  const uint32_t shapes = R(object + kObjectEntryShapes);
  if (shapes == 0) return true;
  const int32_t count = static_cast<int32_t>(R(object + kObjectEntryCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = EntryAt(object, static_cast<uint32_t>(i));
    const uint32_t shape = ShapeAt(shapes, static_cast<uint32_t>(i));
    if (Field16(e + kEntryDamage) < 0) continue;
    if (!(Fld(ctx, shape + kShapeDepth) == Fld(ctx, kImageZero))) {
      if (R(object) & kObjectFirstContactSound) {
        // Cleared before the sound plays, so only the first touched, unbroken part makes it.
        guest::Write32(object, R(object) & ~kObjectFirstContactSound);
        FirstContactSound(ctx, e);
      }
      // A kind of 4 or more deals no damage and no kick, yet contact sounds and group breaks still
      // happen.
      if (kind < 4) {
        switch (kKinds.Case(kind)) {
          case kGraded:
            Graded(ctx, object, e, strength);
            break;
          case kLight:
            // This kind does the same work as the heavy one, but leaves a shaking part alone.
            if ((R(e) & kEntryShaking) == 0) Heavy(ctx, object, e, strength);
            break;
          case kHeavy:
            Heavy(ctx, object, e, strength);
            break;
          case kSilentBreak:
            SilentBreak(ctx, object, e, strength);
            break;
          default:
            kKinds.Jump(ctx, kind);
            return false;
        }
      }
      // Parts broken earlier were skipped at the top of the loop, so a negative value here means
      // this blow broke the part.
      if (Field16(e + kEntryDamage) < 0) {
        BreakSound(ctx, e);
        ZeroShake(e);
        StartDebris(ctx, object, e, kind);
        if (R(e) & kEntryGroupLeader) MarkGroup(object, e);
      }
    }
    // Outside the contact test, so a marked part breaks even when nothing touched its own shape.
    if (R(e) & kEntryGroupBreak) {
      Break(e, kBreakTimer);
      ZeroShake(e);
      StartDebris(ctx, object, e, kind);
    }
  }
  return true;
}

}  // namespace

// (object, strength, kind): a blow on the object's touched parts.
GUEST_FUNCTION(0006A320) {
  if (Hits(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)), guest::Arg(ctx, 2))) {
    guest::Return(ctx);
  }
}

// (entry, variant): the entry's hit sound.
GUEST_FUNCTION(0006A010) {
  if (HitSound(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1))) guest::Return(ctx);
}
