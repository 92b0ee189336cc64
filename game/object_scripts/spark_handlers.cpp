// Call-table handlers that start sparks (effect emitters) at the parts of a
// character, some posting an object event first. A closed gate creates and
// posts nothing but consumes the same words.
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/maths/guest_floats.h"
#include "game/object_scripts/object_scripts.h"
#include "game/scene/directions.h"
#include "game/scene/part_lookup.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::object_scripts;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Sparks are started from script words, and the object scripts are told about them through the
// event globals. Handlers fill position, direction and messages first, then call
// SignalObjectEvent, because the receiving groups read those globals. The first two handlers post
// before they create sparks; the emitter command creates its spark or attachment first, so that
// the event can carry its address. Commands end in Done with a word count that depends on their
// kind and not on the option gates.
constexpr uint32_t kC0 = 0x13FC68, kC1 = 0x142688, kC2 = 0x140DA4, kC3 = 0x141AB8, kC4 = 0x142690,
                   kC5 = 0x1488AC, kC6 = 0x1429FC, kC7 = 0x141AE0;
constexpr uint32_t kSparkValues = 0x960E64;

// EffectEmitter fields.
constexpr uint32_t kPeriod = 8, kValue16 = 20, kProgram = 32, kPosition = 36, kDirection = 48,
                   kFloat68 = 68;
// EffectAttachment fields.
constexpr uint32_t kAttachPosition = 8, kAttachVector = 36;

// A spark of template t of bank b with a period, a position and a direction.
uint32_t Spark(X86Context& ctx, uint32_t b, uint32_t t, Real period, uint32_t position,
               uint32_t direction) {
  // Returns 0 when no emitter is to be had. Position and direction are copied, so a caller may
  // pass scratch memory and release it afterwards.
  const uint32_t e = guest::Call(ctx, sub_0002AC00, {0, b, t});
  if (e != 0) {
    Fstp(e + kPeriod, period);
    Copy3(e + kPosition, position);
    Copy3(e + kDirection, direction);
  }
  return e;
}

// The two conversions differ for high words: 0xFFFFFFFF is 4294967295 here and -1 in Signed.
Real Unsigned(const X86Context& ctx, uint32_t v) {
  return Real(ctx, static_cast<double>(v));
}
Real Signed(const X86Context& ctx, uint32_t v) {
  return Real(ctx, static_cast<double>(static_cast<int32_t>(v)));
}

bool DoubleKind(uint32_t actor) {
  const uint32_t kind = guest::Read32(actor + kActorKind);
  return kind == 2 || kind == 12;
}

void Done(X86Context& ctx, uint32_t data, uint32_t words) {
  ctx.eax = data + 4 * words;
  guest::Return(ctx);
}

}  // namespace

// Event and spark at a part (part, value, argument).
GUEST_FUNCTION(000906D0) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2);
  // This gate covers event and sparks together. With SparksOn off the event is still posted.
  if (EffectsOn()) {
    PositionOf(kEventPosition, NodeMatrix(ctx, object, D(data, 0)));
    FacingDirection(ctx, kEventDirection, object);
    Message(0) = D(data, 1);
    Message(1) = D(data, 2);
    Fstp(kEventValues, -(Unsigned(ctx, D(data, 1)) * Fld(ctx, kC1) + Fld(ctx, kC2)));
    SignalObjectEvent(ctx);
    if (SparksOn()) {
      // Read back after the event has run, so the spark uses F0 as it then stands, including a
      // change made by a receiving group.
      const Real f0 = Fld(ctx, kEventValues);
      if (!DoubleSparksAllowed() || !DoubleKind(object)) {
        Spark(ctx, 5, 0, f0, kEventPosition, kEventDirection);
      } else {
        Spark(ctx, 0, 2, f0 * Fld(ctx, kC3), kEventPosition, kEventDirection);
        Spark(ctx, 0, 3, f0 * Fld(ctx, kC4), kEventPosition, kEventDirection);
      }
    }
  }
  Done(ctx, data, 3);
}

// Three-operand event and sparks: W2 the actor whose part is used, W3 the
// actor whose facing is used.
GUEST_FUNCTION(00091540) {
  const uint32_t data = guest::Arg(ctx, 2), kind = D(data, 0);
  const uint32_t words = kind == 0 ? 4 : kind <= 2 ? 8 : 1;
  if (!EffectsOn() || kind > 2) return Done(ctx, data, words);
  const uint32_t a = Word(2), b = Word(3);
  PositionOf(kEventPosition, NodeMatrix(ctx, a, D(data, 1)));
  // Mirrored by a's facing for kinds 1 and 2 alike, even though kind 1 turns the direction by b's
  // matrix. Kind 0 ends at D3 and does not use it.
  const uint32_t yaw = MirroredYaw(a, D(data, 5));
  uint32_t s;
  bool twin;
  // Kind 0 takes direction, strength and doubling from actor b; the other kinds take them from the
  // command's own words.
  if (kind == 0) {
    FacingDirection(ctx, kEventDirection, b);
    s = guest::Read32(b + kActorSpark);
    twin = DoubleSparksAllowed() && DoubleKind(b);
  } else {
    TurnedDirection(ctx, kEventDirection, RootMatrix(kind == 1 ? b : a), D(data, 4), yaw);
    s = D(data, 6);
    twin = DoubleSparksAllowed() && D(data, 7) == 1;
  }
  Message(0) = s;
  guest::Write32(kEventTarget, 0);
  Word(0) = a;
  // With D2 zero the event has code 0 and P1 keeps its earlier contents; otherwise it has code 14
  // and D3 travels in P1.
  if (D(data, 2) == 0) {
    guest::Write32(kEventCode, 0);
  } else {
    guest::Write32(kEventCode, 14);
    Message(1) = D(data, 3);
  }
  SignalObjectEvent(ctx);
  if (SparksOn()) {
    // The strength is signed here. A single spark gets the negated base, while a pair gets two
    // differently scaled values without the change of sign.
    const Real sf = Signed(ctx, s), base = sf * Fld(ctx, kC1) + Fld(ctx, kC2);
    if (!twin) {
      Spark(ctx, 5, 0, -base, kEventPosition, kEventDirection);
    } else {
      Spark(ctx, 0, 2, (sf + Fld(ctx, kC7)) * Fld(ctx, kC5), kEventPosition, kEventDirection);
      Spark(ctx, 0, 3, base * Fld(ctx, kC6), kEventPosition, kEventDirection);
    }
  }
  Done(ctx, data, words);
}

// One spark at or on a part: W3 the facing actor, W4 the part's actor.
GUEST_FUNCTION(000912E0) {
  const uint32_t data = guest::Arg(ctx, 2), kind = D(data, 0);
  static constexpr uint32_t kWords[] = {2, 5, 6};
  const uint32_t words = kind <= 2 ? kWords[kind] : 1;
  // All three gates must be open, the one for double sparks included, though a single spark is
  // made.
  if (!EffectsOn() || !SparksOn() || !DoubleSparksAllowed() || kind > 2) {
    return Done(ctx, data, words);
  }
  const uint32_t facer = Word(3), actor = Word(4);
  // Scratch for two vectors. The early returns come before this point, so both branches reach the
  // matching release below.
  ctx.esp -= 32;
  const uint32_t pos = ctx.esp, dir = ctx.esp + 16;
  if (kind == 2) {
    const uint32_t node = guest::Call(
        ctx, sub_0009DAB0,
        {guest::Read32(actor + kActorPartMap), guest::Read32(actor + kActorInstance), D(data, 1)});
    const uint32_t e = guest::Call(ctx, sub_0002B180, {0, 0, 2, node});
    if (e != 0) {
      // The emitter was created on the part's node, so its position is cleared and not filled with
      // a world position as in the other kinds.
      guest::Fill(e + kPosition, 0, 12);
      guest::Call(ctx, sub_0009D930, {dir, 0x8000 - 16 * D(data, 2), 0x4000 + 16 * D(data, 3)});
      Copy3(e + kDirection, dir);
      // D4 is read as float bits here, but as an unsigned integer for kind 1.
      Fstp(e + kPeriod, Real(ctx, guest::ReadF32(data + 16)) * Fld(ctx, kC5));
      guest::Write16(e + kValue16, static_cast<uint16_t>(D(data, 5)));
    }
  } else {
    PositionOf(pos, NodeMatrix(ctx, actor, D(data, 1)));
    Real period(ctx, 0.0);
    if (kind == 0) {
      FacingDirection(ctx, dir, facer);
      period = (Signed(ctx, guest::Read32(facer + kActorSpark)) * Fld(ctx, kC1) + Fld(ctx, kC2)) *
               Fld(ctx, kC5);
    } else {
      TurnedDirection(ctx, dir, RootMatrix(actor), D(data, 2), D(data, 3));
      period = Unsigned(ctx, D(data, 4)) * Fld(ctx, kC5);
    }
    Spark(ctx, 0, 2, period, pos, dir);
  }
  ctx.esp += 32;
  Done(ctx, data, words);
}

namespace {

constexpr uint32_t kSparkPathBodies[] = {0x919D5, 0x91BE1};
constexpr guest::JumpTable kPaths{"emitter paths", 0x91DA8, kSparkPathBodies};
constexpr uint32_t kSparkEventBodies[] = {0x91B84, 0x91BAD, 0x91BB2, 0x91D5E};
constexpr guest::JumpTable kSparkEvents{"emitter events", 0x91DC0, kSparkEventBodies};
constexpr uint32_t kAttachEventBodies[] = {0x91CE4, 0x91D10, 0x91D17, 0x91D5E};
constexpr guest::JumpTable kAttachEvents{"attachment events", 0x91DF0, kAttachEventBodies};
constexpr uint32_t kPlacementBodies[] = {0x91C05, 0x91C18};
constexpr guest::JumpTable kPlacements{"attachment placements", 0x91DE0, kPlacementBodies};
constexpr uint32_t kWordBodies[] = {0x91984, 0x91990, 0x91D70, 0x91D7C};
// Runs parallel to kWordBodies. The open and closed tables lead to the same bodies, so a body
// address gives one count in either state.
constexpr uint32_t kWordCounts[] = {8, 12, 11, 9};
constexpr guest::JumpTable kOpenWords{"emitter words", 0x91E10, kWordBodies};
constexpr guest::JumpTable kClosedWords{"emitter words (closed)", 0x91D88, kWordBodies};

// Position of matrix m, the height replaced by the actor's for placement 3.
void Place(uint32_t to, uint32_t m, uint32_t actor, uint32_t placement) {
  PositionOf(to, m);
  if (placement == 3) guest::Write32(to + 4, guest::Read32(actor + kActorHeight));
}

// The event the spark or attachment posts: P0 the part, P1 the placement
// (plus 8 or 4 for the second and third case), P2 the value.
void Post(X86Context& ctx, int which, uint32_t e, uint32_t data) {
  // For the second and third case the emitter's own value is zeroed and D5 goes out in P2, leaving
  // its use to the receiving script. Placement 2 is sent as 10 in the second case and as 6 in the
  // third.
  if (which > 0) guest::Write16(e + kValue16, 0);
  Message(0) = D(data, 1);
  Message(1) = D(data, 2) + (which == 1 ? 8 : which == 2 ? 4 : 0);
  if (which > 0) Message(2) = D(data, 5);
  SignalObjectEvent(ctx);
}

}  // namespace

// Emitter command, kinds 0 to 14: a spark or an attachment at a part.
GUEST_FUNCTION(00091940) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2), k = D(data, 0);
  if (k > 14) return Done(ctx, data, 1);
  const bool open = EffectsOn() && SparksOn();
  const guest::JumpTable& words_table = open ? kOpenWords : kClosedWords;
  // Two lookups: the byte table turns the kind into an entry number, and the jump table turns that
  // into a case. The closed state has its own pair of tables.
  const uint32_t word_entry = guest::ByteTableEntry(open ? 0x91E20 : 0x91D98, k);
  const int word_case = words_table.Case(word_entry);
  if (word_case == guest::JumpTable::kUnknown) return words_table.Jump(ctx, word_entry);
  const uint32_t words = kWordCounts[word_case];
  if (!open) return Done(ctx, data, words);

  const uint32_t part = D(data, 1), placement = D(data, 2);
  const uint32_t m = NodeMatrix(ctx, object, part);
  const uint32_t path_entry = guest::ByteTableEntry(0x91DB0, k);
  const int path = kPaths.Case(path_entry);
  if (path == guest::JumpTable::kUnknown) return kPaths.Jump(ctx, path_entry);
  const Real zero = Fld(ctx, kC0);
  if (path == 0) {
    uint32_t e;
    // Placement 1 ties the emitter to the part's node, so no position is written; other placements
    // set it once from the matrix.
    if (placement == 1) {
      const uint32_t node = guest::Call(
          ctx, sub_0009DAB0,
          {guest::Read32(object + kActorPartMap), guest::Read32(object + kActorInstance), part});
      e = guest::Call(ctx, sub_0002B180, {0, D(data, 3), D(data, 4), node});
    } else {
      e = guest::Call(ctx, sub_0002AC00, {0, D(data, 3), D(data, 4)});
      if (e != 0) Place(e + kPosition, m, object, placement);
    }
    if (e == 0) return Done(ctx, data, words);
    // Words equal to zero leave what the emitter was created with. D6 and D7 are compared as
    // floats but stored bit for bit.
    if (D(data, 5) != 0) guest::Write16(e + kValue16, static_cast<uint16_t>(D(data, 5)));
    if (Fld(ctx, data + 24) != zero) guest::Write32(e + kPeriod, D(data, 6));
    if (Fld(ctx, data + 28) != zero) guest::Write32(e + kFloat68, D(data, 7));
    // Among the kinds on this path, 1, 4, 7, 10 and 13 carry a direction in D8 to D10. That pushes
    // the extra word of kinds 10 and 13 to D11, while their neighbours have it in D8.
    if (k % 3 == 1) {
      TurnedDirection(ctx, e + kDirection, NodeMatrix(ctx, object, D(data, 8)), D(data, 9),
                      D(data, 10));
    }
    if (k >= 9 && k <= 11) {
      const uint32_t program = guest::Read32(e + kProgram);
      // Patches the first two bytes of the emitter's program in place, through its pointer.
      guest::Write8(program, 0xE1);
      guest::Write8(program + 1, static_cast<uint8_t>(D(data, k == 10 ? 11 : 8)));
    }
    if (k >= 12) {
      const uint32_t v = D(data, k == 13 ? 11 : 8);
      guest::Call(ctx, sub_0002B660, {e, guest::Read32(kSparkValues + 4 * v)});
    }
    // Kind 14 posts no event, so the byte table is not read for it.
    if (k <= 13) {
      const uint32_t entry = guest::ByteTableEntry(0x91DD0, k);
      const int which = kSparkEvents.Case(entry);
      if (which == guest::JumpTable::kUnknown) return kSparkEvents.Jump(ctx, entry);
      // Case 3 posts nothing and case 0 posts for placement 2 alone. Word(1) is set first so the
      // receivers can reach the emitter.
      if (which != 3 && (which != 0 || placement == 2)) {
        Word(1) = e;
        Post(ctx, which, e, data);
      }
    }
  } else {
    const uint32_t e = guest::Call(ctx, sub_0002AC00, {0, D(data, 3), D(data, 4)});
    if (e == 0) return Done(ctx, data, words);
    const int flag_case = kPlacements.Case(placement);
    if (flag_case == guest::JumpTable::kUnknown) return kPlacements.Jump(ctx, placement);
    const uint32_t at = guest::Call(ctx, sub_0002BCF0, {e, flag_case == 0 ? 1u : 0u});
    if (at == 0) return Done(ctx, data, words);
    // On this path the position belongs to the attachment, not to the emitter.
    Place(at + kAttachPosition, m, object, placement);
    if (D(data, 5) != 0) guest::Write16(e + kValue16, static_cast<uint16_t>(D(data, 5)));
    if (Fld(ctx, data + 24) != zero) guest::Write32(e + kPeriod, D(data, 6));
    // D7 scales the attachment's existing vector, where the other path stores it in the emitter.
    const Real scale = Fld(ctx, data + 28);
    if (scale != zero) {
      for (uint32_t i = 0; i < 3; ++i) {
        Fstp(at + kAttachVector + 4 * i, Fld(ctx, at + kAttachVector + 4 * i) * scale);
      }
    }
    if (k >= 2) {
      // Kinds 0 and 1 post nothing, so the base is set two bytes early: kind 2 reads the first
      // real byte, at 0x91E00.
      const uint32_t entry = guest::ByteTableEntry(0x91DFE, k);
      const int which = kAttachEvents.Case(entry);
      if (which == guest::JumpTable::kUnknown) return kAttachEvents.Jump(ctx, entry);
      // Case 0 also accepts placement 1 here, unlike the spark path. The receivers get emitter,
      // attachment and part matrix in W1 to W3.
      if (which != 3 && (which != 0 || placement == 1 || placement == 2)) {
        Word(1) = e;
        Word(2) = at;
        Word(3) = m;
        Post(ctx, which, e, data);
      }
    }
  }
  Done(ctx, data, words);
}
