// The actor field commands (sub_000D40E0): scripts set fields of a fighter's
// record and start its state changes and effects through the actors' own
// workers, show the debug text pages, and draw two screen primitives of
// their own: a coloured ring at a model node's world position and the
// full-screen fade sprite whose size and alpha follow a script value. Byte 2
// of several commands is a signed immediate rather than operand A; their
// inline 16-bit words follow the operands. Nothing ends the thread's turn.
#include <cstdlib>

#include "game/actors/actor_messages.h"
#include "game/actors/command_matcher.h"
#include "game/actors/command_matching.h"
#include "game/actors/decisions.h"
#include "game/actors/field_commands.h"
#include "game/actors/forms.h"
#include "game/actors/launch_helpers.h"
#include "game/actors/meters.h"
#include "game/effects/effect_events.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "game/script/families/primitive_state.h"
#include "game/script/family.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "game/text_menu/text_menu.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

// Runs one actor field command at a time: the body address from kBodies leads to a case in Body,
// or in BodyAB when operand A is an operand too. The case hands the decoded operands to workers or
// writes guest memory, and returns the address of the next instruction, which is the operands' end
// plus any inline data. Three commands store the ring's flag bits and colours in guest memory, and
// NodeRing uses whatever was stored last.
GUEST_DECLARE(00037FB0);  // (a, b) -> result
GUEST_DECLARE(00036C20);  // (actor, w0, w1)
GUEST_DECLARE(00036C60);  // (actor, imm, w0, w1)
GUEST_DECLARE(00036D30);  // (actor)
GUEST_DECLARE(00038130);  // (actor, imm)
GUEST_DECLARE(00036710);  // (actor, value)
GUEST_DECLARE(00036730);  // (actor, value)
GUEST_DECLARE(00036760);  // (a, b)
GUEST_DECLARE(0004CC10);  // (actor, imm, w0, &vector) -> effect
GUEST_DECLARE(0004CD50);  // (actor, imm, w0, &vector, w4, float) -> effect

using namespace game::script;
using game::render_device::Locals;
using x87::Real;

namespace {

// The switches below compare these addresses. A new one needs a case in Body, or one in both
// TakesA and BodyAB, and the 29 in kFamily has to grow with it.
constexpr uint32_t kBodies[] = {
    0xD4105, 0xD4147, 0xD4177, 0xD41A7, 0xD41E3, 0xD4287, 0xD42D0, 0xD430E, 0xD4363, 0xD43B7,
    0xD43F0, 0xD4427, 0xD445E, 0xD44AE, 0xD44E5, 0xD451C, 0xD4564, 0xD4594, 0xD4658, 0xD4694,
    0xD473B, 0xD4769, 0xD47B8, 0xD47F9, 0xD490F, 0xD499A, 0xD4B4C, 0xD4BA5, 0xD4BDC};
constexpr guest::JumpTable kCases{"actor field commands", 0xD4C1C, kBodies};
constexpr Family kFamily{"actor field", 0xD40E0, 29, &kCases};

// Float constants of the game image.
constexpr uint32_t kF1 = 0x14A364, kF2 = 0x1419DC, kF3 = 0x13FD00, kOneT = 0x14A368;
constexpr uint32_t kFadeStep = 0x141C84, kOne = 0x13FD18, kShrink = 0x1430A4, kGrow = 0x141ABC,
                   kAlphaScale = 0x148F50, kAlphaBase = 0x149CB0, kAlphaFall = 0x14A360;

constexpr uint32_t kFlagBits = prim::kRingFlagBits, kSecond = prim::kRingSecond,
                   kFirst = prim::kRingFirst, kFirstColours = prim::kRingColours,
                   kFirstColourCount = prim::kRingColourCount;
constexpr uint32_t kBroadcast = tasks::broadcast::kParameter, kBroadcastMessage = 0x8000;

// ActorRecord and model words.
constexpr uint32_t kState = 32, kModelRecord = 48, kOpponent = 56, kModelRef = 264;
constexpr uint32_t kNodeArray = 56, kNodeBytes = 180, kNodeScene = 168;
constexpr uint32_t kWorldX = 80, kWorldY = 96, kWorldZ = 112;

constexpr uint32_t kFadeRange = 512, kFadeHalf = 256;

// Byte 2 is widened with its sign, so 0xFE reaches a worker as 0xFFFFFFFE.
int32_t Imm(const Command& c) {
  return static_cast<int8_t>(guest::Read8(c.ip + 2));
}
// The signed inline half at end + offset, widened.
uint32_t Half(uint32_t end, uint32_t offset) {
  return static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(end + offset)));
}
Real K(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}
float S(const X86Context& ctx, uint32_t w) {
  return (Real(ctx, static_cast<int32_t>(w)) * K(ctx, kF1) * K(ctx, kF2)).f32();
}
float T(const X86Context& ctx, uint32_t w) {
  // A word of 1 is not scaled: it selects a constant of its own.
  if (w == 1) return guest::ReadF32(kOneT);
  return (Real(ctx, static_cast<int32_t>(w)) * K(ctx, kF1) * K(ctx, kF2) * K(ctx, kF3)).f32();
}

void Page(const Command& c, X86Function page) {
  guest::Call(c.ctx, page, {c.env, c.bank, c.ip});
}

// An effect on a part with the four floats of `vector`.
void EffectOnPart(Command& c, uint32_t actor, uint32_t w0, const float (&vector)[4],
                  uint32_t word) {
  // The worker takes the vector by guest address, so the floats are copied to guest memory that
  // must last until the call returns.
  Locals v(c.ctx, 16);
  for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(v.at(4 * i), vector[i]);
  const uint32_t r =
      guest::Call(c.ctx, sub_0004CC10, {actor, static_cast<uint32_t>(Imm(c)), w0, v.at()});
  guest::Call(c.ctx, sub_00036D50, {actor, r, word});
}

uint32_t NodeRing(Command& c, const Operands& o) {
  X86Context& ctx = c.ctx;
  const uint32_t actor = o.B(), end = o.end;
  const uint32_t nodes = guest::Read32(guest::Read32(actor + kModelRef) + kNodeArray);
  const uint32_t scene =
      guest::Read32(nodes + uint32_t{guest::Read16(end + 2)} * kNodeBytes + kNodeScene);
  // The inline code and the stored flag bits are merged before the hex digits are read, so either
  // can choose them. The lowest digit gives the base flags, the next adds bit 0 when it is 1, and
  // the third chooses the kind. With no stored bits, 0x0011 gives 0x636, then 0x637, and kind 0.
  const uint32_t code = guest::Read16(end) | guest::Read32(kFlagBits);
  uint32_t flags;
  switch (code & 0xF) {
    case 0:
      flags = 0x616;
      break;
    case 1:
      flags = 0x636;
      break;
    case 2:
      flags = 0x626;
      break;
    default:
      flags = o.b;  // what the register held: B's address
  }
  if (((code >> 4) & 0xF) == 1) flags |= 1;
  const uint32_t kind = (code >> 8) & 0xF;
  // Kinds above 1 draw nothing, but the 8 inline bytes still have to be skipped.
  if (kind > 1) return end + 8;
  Locals p(ctx, 16);
  guest::WriteF32(p.at(0), guest::ReadF32(scene + kWorldX));
  guest::WriteF32(p.at(4), guest::ReadF32(scene + kWorldY));
  guest::WriteF32(p.at(8), guest::ReadF32(scene + kWorldZ));
  const uint32_t s = guest::F((Real(ctx, guest::ReadF32(end + 4)) * K(ctx, kF2)).f32());
  if (kind == 0)
    guest::Call(ctx, sub_000B52D0, {p.at(), kFirst, 0, s, 0, 16, 0, 0, flags});
  else
    guest::Call(ctx, sub_000B52D0,
                {p.at(), kFirst, kSecond, s, 0, 16, 0x10000000, 0, flags | 0x400});
  return end + 8;
}

uint32_t Fade(Command& c, const Operands& o) {
  X86Context& ctx = c.ctx;
  const int32_t b = static_cast<int32_t>(o.B());
  // Widening to 64 bits first keeps the magnitude right for the lowest int32_t, which has no
  // positive counterpart in 32 bits.
  const int64_t m = std::llabs(int64_t{b});
  if (m >= kFadeRange) {
    // These are bits 10 and 11 of the word at A, the pair that body 0xD490F chooses between.
    // Result 1 tells the script the fade is over; a drawn step gives 0.
    guest::Write8(o.A() + 1, guest::Read8(o.A() + 1) & ~0x0C);
    SetResult(c.bank, 1);
    return o.end;
  }
  guest::Call(ctx, sub_000B3330, {0, 2});
  const Real one = K(ctx, kOne);
  // u climbs by one step per unit up to 255, then starts from kOne at 256 and falls: a magnitude
  // of 300 gives kOne less 44 steps.
  const Real u = m < kFadeHalf
                     ? Real(ctx, static_cast<double>(m)) * K(ctx, kFadeStep)
                     : one - Real(ctx, static_cast<double>(m - kFadeHalf)) * K(ctx, kFadeStep);
  if (b >= 0) guest::Call(ctx, sub_000B33C0, {38});
  // The sign of B decides only the scale factor and the extra call above; u and the alpha depend
  // on the magnitude alone.
  const Real scale = u * K(ctx, b < 0 ? kShrink : kGrow) + one;
  const Real v =
      m < kFadeHalf ? u * K(ctx, kAlphaScale) + K(ctx, kAlphaBase) : u * K(ctx, kAlphaFall);
  // The callee gets its value on the x87 stack, not as an argument, so nothing may disturb that
  // stack between the push and the call.
  x87::Push(ctx, v.value());
  const uint32_t alpha = guest::Call(ctx, sub_000E3930);
  guest::Call(ctx, sub_000B3400, {320, 240});
  guest::Call(ctx, sub_000B3440, {640, 480});
  guest::Call(ctx, sub_000B33E0, {16});
  guest::Call(ctx, sub_000B34D0, {guest::F(scale.f32())});
  guest::Call(ctx, sub_000B34B0, {alpha});
  guest::Call(ctx, sub_000B3480, {240, 240, 240});
  guest::Call(ctx, sub_000B3590);
  SetResult(c.bank, 0);
  return o.end;
}

// Bodies with operand A as an operand.
bool TakesA(uint32_t body) {
  // This list has to match the cases of BodyAB: an address found only here would do nothing and
  // step past its operands.
  switch (body) {
    case 0xD4105:
    case 0xD4658:
    case 0xD4769:
    case 0xD47B8:
    case 0xD490F:
    case 0xD499A:
    case 0xD4B4C:
      return true;
  }
  return false;
}

uint32_t BodyAB(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const Operands o = Operands::AB(c);
  const uint32_t a = o.A(), b = o.B();
  switch (body) {
    case 0xD4105:
      SetResult(c.bank, guest::Call(ctx, sub_00037FB0, {a, b}));
      break;
    case 0xD4658:
      guest::Call(ctx, sub_00036760, {a, b});
      break;
    case 0xD4769:
      guest::Write32(kFirst, a);
      guest::Write32(kFirst + 4, b);
      for (uint32_t i = 0; i < kFirstColourCount; ++i) guest::Write32(kFirstColours + 4 * i, b);
      break;
    case 0xD47B8:
      guest::Write32(kSecond, a);
      guest::Write32(kSecond + 4, b);
      break;
    case 0xD490F: {
      // A negative B needs bit 2 set and a B of zero or more needs it clear; otherwise the word
      // stays as it is and the result is 0. With B negative 0x804 becomes 0x404, and with B zero
      // 0x400 becomes 0x800.
      SetResult(c.bank, 0);
      const uint32_t f = guest::Read32(a);
      bool stored = false;
      if (static_cast<int32_t>(b) < 0) {
        if (f & 4) {
          guest::Write32(a, (f & ~0xC00u) | 0x400);
          stored = true;
        }
      } else if ((f & 4) == 0) {
        guest::Write32(a, (f & ~0xC04u) | 0x800);
        stored = true;
      }
      if (stored) SetResult(c.bank, 1);
      break;
    }
    case 0xD499A:
      return Fade(c, o);
    case 0xD4B4C:
      guest::Write32(a + 16, b);
      // The message call gets only the message number, so its three parameter words are filled
      // first.
      guest::Write32(kBroadcast, 0);
      guest::Write32(kBroadcast + 4, b);
      guest::Write32(kBroadcast + 8, 0);
      guest::Call(ctx, sub_0007BF50, {kBroadcastMessage});
      break;
  }
  return o.end;
}

// The text page a body shows before it decodes B, or 0.
X86Function PageOf(uint32_t body) {
  switch (body) {
    case 0xD41E3:
      return sub_00041D60;
    case 0xD4287:
      return sub_000429C0;
    case 0xD430E:
      return sub_00042640;
    case 0xD445E:
      return sub_00043D20;
    case 0xD4594:
      return sub_000420E0;
  }
  return nullptr;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (TakesA(body)) return BodyAB(c, body);
  if (const X86Function page = PageOf(body)) Page(c, page);
  const Operands o = Operands::B(c);
  const uint32_t b = o.B(), end = o.end;
  const uint32_t imm = static_cast<uint32_t>(Imm(c));
  switch (body) {
    case 0xD4147:
      guest::Call(ctx, sub_0003F340, {b});
      return end;
    case 0xD4177:
      guest::Call(ctx, sub_000698C0, {b});
      return end;
    case 0xD41A7:
      guest::Call(ctx, sub_00069900, {b});
      guest::Call(ctx, sub_00069930, {b});
      return end;
    case 0xD41E3:
      EffectOnPart(c, b, Half(end, 0), {0.0f, 0.0f, 0.0f, T(ctx, Half(end, 2))},
                   guest::Read32(end + 4));
      return end + 8;
    case 0xD4287:
      guest::Call(ctx, sub_00036AB0, {b, imm, Half(end, 0), Half(end, 2)});
      return end + 4;
    case 0xD42D0:
      // The second half is negated: 5 arrives as 0xFFFFFFFB. Body 0xD430E passes the same half
      // unchanged.
      guest::Call(ctx, sub_00036C20, {b, Half(end, 0), 0u - Half(end, 2)});
      return end + 4;
    case 0xD430E:
      guest::Call(ctx, sub_00036C60, {b, imm, Half(end, 0), Half(end, 2)});
      guest::Call(ctx, sub_00036D30, {b});
      return end + 4;
    case 0xD4363: {
      // States 48 to 63 form phase 3, where an immediate without a high hex digit is ignored: in
      // state 50, 0x05 does nothing and 0x15 goes through.
      const int32_t phase = static_cast<int32_t>(guest::Read32(b + kState)) / 16;
      if ((imm & 0xF0) != 0 || phase != 3) guest::Call(ctx, sub_00038CA0, {b, imm});
      return end;
    }
    case 0xD43B7:
      guest::Call(ctx, sub_00038F60, {b, imm, 1});
      return end;
    case 0xD43F0:
      guest::Call(ctx, sub_00038BB0, {b, imm});
      return end;
    case 0xD4427:
      guest::Call(ctx, sub_00038130, {b, imm});
      return end;
    case 0xD445E:
      guest::Call(ctx, sub_00036710, {b, Half(end, 0)});
      guest::Call(ctx, sub_00036730, {b, Half(end, 2)});
      return end + 4;
    case 0xD44AE:
      guest::Call(ctx, sub_00036710, {b, imm});
      return end;
    case 0xD44E5:
      guest::Call(ctx, sub_00036730, {b, imm});
      return end;
    case 0xD451C: {
      R(c.Bank0(), kOptions) = R(c.Bank0(), kOptions) | 0x10;
      // The opponent's model word at +40 is stored at +92 of the object that this actor's model
      // points to at +24, so each pointer on both paths has to be valid.
      const uint32_t model = guest::Read32(b + kModelRecord);
      const uint32_t other = guest::Read32(guest::Read32(b + kOpponent) + kModelRecord);
      guest::Write32(guest::Read32(model + 24) + 92, guest::Read32(other + 40));
      return end;
    }
    case 0xD4564:
      guest::Call(ctx, sub_00045280, {b});
      return end;
    case 0xD4594:
      // The halves at +2, +4 and +6 are scaled by S and the one at +8 by T. Bytes +10 and +11 are
      // not read, but count towards the 16 skipped.
      EffectOnPart(
          c, b, Half(end, 0),
          {S(ctx, Half(end, 2)), S(ctx, Half(end, 4)), S(ctx, Half(end, 6)), T(ctx, Half(end, 8))},
          guest::Read32(end + 12));
      return end + 16;
    case 0xD4694: {
      // Works like EffectOnPart with another worker, which takes two more arguments, from +8 and
      // +12. The last is a float passed as its raw bits; the word for the second call sits at +4.
      Locals v(ctx, 16);
      const float vector[4] = {0.0f, 0.0f, 0.0f, T(ctx, Half(end, 2))};
      for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(v.at(4 * i), vector[i]);
      const uint32_t r = guest::Call(
          ctx, sub_0004CD50, {b, imm, Half(end, 0), v.at(), Half(end, 8), guest::Read32(end + 12)});
      guest::Call(ctx, sub_00036D50, {b, r, guest::Read32(end + 4)});
      return end + 16;
    }
    case 0xD473B:
      // The bits stay in guest memory for the NodeRing calls that follow, which merge them into
      // their inline code.
      guest::Write32(kFlagBits, b);
      return end;
    case 0xD47F9:
      return NodeRing(c, o);
    case 0xD4BA5:
      guest::Call(ctx, sub_0004F050, {b, Half(end, 0)});
      return end + 4;
    case 0xD4BDC:
      SetResult(c.bank, guest::Call(ctx, sub_0004B8D0, {b, imm}));
      return end;
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D40E0) {
  RunFamily(ctx, kFamily, Body);
}
