// Call-table handlers that start particle emitters and particle-effect
// entries at the parts of a character. A closed gate creates nothing but
// consumes the same words; an emitter or entry the effect system cannot
// supply ends the creation.
#include "game/angles/angle_tables.h"
#include "game/effects/cloud_creators.h"
#include "game/maths/guest_floats.h"
#include "game/object_scripts/object_scripts.h"
#include "game/random/lcg_random.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::object_scripts;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Script words become particle emitters or particle-effect entries, and the address of the next
// command goes back in eax. A handler reads its kind from D0, settles how many words the command
// takes, creates and fills its records, then ends in Done. Emitters come from a particle set with
// one emitter per group, while rings and part-to-part entries share EntrySettings for the tail of
// their words. With effects off, or when creation stops part way, the full word count is still
// consumed, so the script stays in step.
constexpr uint32_t kParticleSets = 0x95F648;
constexpr uint32_t kFloatAngle = 0x1419E0, kRandomScale = 0x140B78;

void Done(X86Context& ctx, uint32_t data, uint32_t words) {
  ctx.eax = data + 4 * words;
  guest::Return(ctx);
}

// The word is float bits, not an integer: it is scaled by a guest constant and then cut toward
// zero, not rounded.
uint32_t AngleOf(X86Context& ctx, uint32_t float_word) {
  return crt::TruncateToInt(
      ctx, (Real(ctx, std::bit_cast<float>(float_word)) * Fld(ctx, kFloatAngle)).value());
}

// The words from D7 (particle effect) or D8 (ring) on, into an entry.
void EntrySettings(X86Context& ctx, uint32_t e, uint32_t data, uint32_t first) {
  // Counts from the first settings word, so the two layouts share one body: with first = 7 the
  // last word read is D17, with first = 8 it is D18.
  auto d = [data, first](uint32_t i) { return D(data, first + i); };
  WriteDrawClass(ctx, e + 20, d(0));
  guest::Write16(e + 132, static_cast<uint16_t>(d(1)));
  guest::Write16(e + 140, static_cast<uint16_t>(d(2)));
  guest::Write32(e + 44, d(3));
  guest::Write32(e + 48, d(4));
  guest::Write16(e + 134, static_cast<uint16_t>(d(5)));
  guest::Write16(e + 138, static_cast<uint16_t>(d(6)));
  guest::Write32(e + 52, d(7));
  guest::Write32(e + 56, d(8));
  guest::Write32(e + 128, d(9));
  guest::Write32(e + 60, d(10));
}

constexpr uint32_t kEmitterWordBodies[] = {0x90299, 0x903D8};
// Runs parallel to kEmitterWordBodies: a table entry of 0x90299 means 14 words, 0x903D8 means 11.
constexpr uint32_t kEmitterWordCounts[] = {14, 11};
constexpr guest::JumpTable kEmitterWordsOpen{"particle emitter words", 0x903F4, kEmitterWordBodies};
constexpr guest::JumpTable kEmitterWordsClosed{"particle emitter words (closed)", 0x903E4,
                                               kEmitterWordBodies};

// One ring of particle-effect entries around a part.
void Ring(X86Context& ctx, uint32_t object, uint32_t data) {
  const uint32_t n = D(data, 2);
  // A ring of no entries: nothing to space out.
  if (n == 0) return;
  const uint32_t resource = NodeEffectResource(ctx);
  const uint32_t m = NodeMatrix(ctx, object, D(data, 1));
  const uint32_t step = 65536 / n;
  // Angles here have 65536 units to a turn and double as byte offsets into a table of 4-byte
  // entries. The 2 is half an entry, so the mask below picks the one nearest to i * step: with n =
  // 3 the third angle is 43690, a is 43692, and offset 43692 is read. Meanwhile b runs the other
  // way from one and a half turns and stays at or above 0x8000.
  uint32_t a = 2, b = 0x18000;
  const Real low = Fld(ctx, data + 16), high = Fld(ctx, data + 20);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = guest::Call(ctx, sub_000AB280, {0x480001, object, resource, 0, 0});
    if (e == 0) return;
    // Drawn after the entry exists, once per entry, so a failed creation uses up no random number.
    const uint32_t r16 = guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
    const Real r =
        low + (high - low) * Real(ctx, static_cast<double>(r16)) * Fld(ctx, kRandomScale);
    // The ring reads the table at the angle rounded down, not to the nearest entry.
    const uint32_t table = guest::Read32(angles::kSineTablePointer);
    const Real sine = Fld(ctx, table + (a & 0xFFFC)),
               cosine = Fld(ctx, table + ((a + 0x4000) & 0xFFFC));
    Fstp(e + 96, Fld(ctx, m + 12) + cosine * r);
    // The height is the actor's, not the part's, which keeps the ring level at that height; x and
    // z come from the part's matrix.
    guest::Write32(e + 100, guest::Read32(object + kActorHeight));
    Fstp(e + 104, Fld(ctx, m + 44) + sine * r);
    guest::Call(ctx, sub_0009D8C0, {e + 108, AngleOf(ctx, D(data, 3)), b});
    guest::Write32(e + 120, AngleOf(ctx, D(data, 6)));
    guest::Write32(e + 124, AngleOf(ctx, D(data, 7)));
    EntrySettings(ctx, e, data, 8);
    a += step;
    b -= step;
  }
}

void RingCommand(X86Context& ctx) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2), kind = D(data, 0);
  if (kind > 1) return Done(ctx, data, 1);
  if (EffectsOn()) Ring(ctx, object, data);
  Done(ctx, data, 19);
}

}  // namespace

// Particle emitters fed from a particle set.
GUEST_FUNCTION(00090270) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2), kind = D(data, 0);
  if (kind > 3) return Done(ctx, data, 1);
  const bool open = EffectsOn();
  const guest::JumpTable& table = open ? kEmitterWordsOpen : kEmitterWordsClosed;
  const int word_case = table.Case(kind);
  if (word_case == guest::JumpTable::kUnknown) return table.Jump(ctx, kind);
  const uint32_t words = kEmitterWordCounts[word_case];
  const uint32_t effect = D(data, 1);
  // Only 200 effect numbers exist: the second hundred marks the emitters.
  if (!open || effect >= 200) return Done(ctx, data, words);
  // Effect 150 uses set 50 and marks its emitters; effect 50 uses the same set unmarked.
  const bool marked = effect > 99;
  const uint32_t resource = NodeEffectResource(ctx);
  // A set is a run of signed 16-bit words: a count, positive numbers, then 0 before another group
  // or a negative word at the end. For 2, 7, 9, 0, 1, 5, -1 the loop makes two emitters, whose
  // lists start at the 7 and at the 5.
  uint32_t at = guest::Read32(kParticleSets + 4 * (marked ? effect - 100 : effect));
  while (true) {
    const uint32_t e = guest::Call(
        ctx, sub_000AB160,
        {object, resource, static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(at))),
         D(data, 3), D(data, 4)});
    if (e == 0) break;
    at += 2;
    // The emitter gets a pointer into the set, not a copy of the list.
    guest::Write32(e + 76, at);
    if (marked) guest::Write8(e + 2, guest::Read8(e + 2) | 4);
    WriteDrawClass(ctx, e + 40, D(data, 2));
    guest::Write32(e + 24, object);
    guest::Write16(e + 74, static_cast<uint16_t>(D(data, 5)));
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(e + 80 + 4 * i, D(data, 6 + i));
    // The flags at e form one little-endian word: byte e + 2 holds bits 16 to 23, so these changes
    // must be ORed in to keep the mark set above.
    if (kind == 1) guest::Write32(e, guest::Read32(e) | 4);
    if (kind == 2) {
      guest::Write8(e + 2, guest::Read8(e + 2) | 1);
      guest::Write16(e + 100, static_cast<uint16_t>(D(data, 11)));
      guest::Write32(e + 104, D(data, 12));
      guest::Write32(e + 108, D(data, 13));
    }
    if (kind == 3) guest::Write32(e, guest::Read32(e) | 0x20004);
    while (static_cast<int16_t>(guest::Read16(at)) > 0) at += 2;
    if (static_cast<int16_t>(guest::Read16(at)) < 0) break;
    at += 2;  // past the 0: the next group's count
  }
  Done(ctx, data, words);
}

// One particle-effect entry between two parts.
GUEST_FUNCTION(00090410) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2), kind = D(data, 0);
  const uint32_t words = kind == 0 ? 18 : kind == 1 ? 19 : 1;
  if (!EffectsOn()) return Done(ctx, data, words);
  const uint32_t resource = NodeEffectResource(ctx);
  const uint32_t m1 = NodeMatrix(ctx, object, D(data, 1)), m2 = NodeMatrix(ctx, object, D(data, 2));
  const uint32_t e =
      guest::Call(ctx, sub_000AB280, {kind <= 1 ? 0x120001u : kind, object, resource, m1, m2});
  if (e != 0 && kind <= 1) {
    // D18 belongs to the command for kind 1 alone; kind 0 ends at D17.
    if (kind == 1) guest::Write16(e + 42, static_cast<uint16_t>(D(data, 18)));
    // Script angles have 4096 units to a turn, hence the factor 16. A yaw of 1024 gives 0x8000, or
    // 0x10000 once mirrored to 3072.
    guest::Call(ctx, sub_0009D930,
                {e + 84, 0x8000 - 16 * D(data, 3), 0x4000 + 16 * MirroredYaw(object, D(data, 4))});
    guest::Write32(e + 120, AngleOf(ctx, D(data, 5)));
    guest::Write32(e + 124, AngleOf(ctx, D(data, 6)));
    EntrySettings(ctx, e, data, 7);
  }
  Done(ctx, data, words);
}

// A ring of particle-effect entries around a part.
GUEST_FUNCTION(00090F20) {
  RingCommand(ctx);
}
