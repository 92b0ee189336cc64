// Actor commands that look at the actor's and the opponent's state: a skip
// over the following script bytes, waits on flags and heights, and flag
// tests and differences left in r21 for the core family's branches.
#include <cmath>

#include "game/match_setup/setup_block.h"
#include "game/model/motion/motion.h"
#include "game/scene/scene_node.h"
#include "game/script/actor/actor_command.h"
#include "game/text_menu/text_menu.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::script::actor {

namespace {

using namespace game::actors;

// Selectors run to 26 but only 23 bodies are listed, so a case is the position in this list, not
// the selector. The entries are out of address order in places because Skip needs actor bodies at
// even positions and opponent bodies at odd ones.
constexpr uint32_t kSkipBodies[] = {0xD5A8F, 0xD5A9E, 0xD5A95, 0xD5AA7, 0xD5AB3, 0xD5ABE,
                                    0xD5ACC, 0xD5ADB, 0xD5AD2, 0xD5AE4, 0xD5AF0, 0xD5AF5,
                                    0xD5B22, 0xD5B2A, 0xD5B35, 0xD5B70, 0xD5BAC, 0xD5BB3,
                                    0xD5BBD, 0xD5BF0, 0xD5C24, 0xD5C29, 0xD5C41};
constexpr guest::JumpTable kSkipCases{"actor state skips", 0xD7DCC, kSkipBodies};
constexpr uint32_t kWaitBodies[] = {0xD5C73, 0xD5C95, 0xD5C9D, 0xD5D12, 0xD5D43, 0xD5CCD};
constexpr guest::JumpTable kWaitCases{"actor waits", 0xD7E38, kWaitBodies};
constexpr uint32_t kValueBodies[] = {0xD6931, 0xD6970, 0xD69F7, 0xD6A52, 0xD6991,
                                     0xD69B1, 0xD69D4, 0xD6A32, 0xD6A0F, 0xD6A7A};
constexpr guest::JumpTable kValueCases{"actor relative values", 0xD7EF0, kValueBodies};
constexpr uint32_t kTestBodies[] = {0xD6AB5, 0xD6B12, 0xD6B47, 0xD6B70, 0xD6BBB, 0xD6BE7, 0xD6C12};
constexpr guest::JumpTable kTestCases{"actor flag tests", 0xD7F18, kTestBodies};

constexpr uint32_t kStanding = 3;  // phase 3
constexpr uint32_t kBusyBits = 0x28;
// Guest addresses of constants, read through K.
constexpr uint32_t kHeightMargin = 0x141960, kTestHeightMargin = 0x141968, kToScript = 0x140EB8;

int32_t State(uint32_t x) {
  return S32(x, kActorState);
}
uint32_t Low(uint32_t x) {
  return guest::Read8(x + kActorState);
}
// The whole state word is divided, so 0x35 gives 3 but 0x135 gives 0x13. Division also differs
// from a shift for negative states: -1 gives 0, not -1.
int32_t Phase(uint32_t x) {
  return State(x) / 16;
}  // toward zero
uint32_t TrackFlags(uint32_t x) {
  return U32(U32(x, kActorMotionPlayer), motion::kTrackFlags);
}
// The height of node 3 of x's model (0 when it has none).
Real NodeHeight(const X86Context& ctx, uint32_t x, const char* who) {
  // The fallback of 0 takes part in the callers' height comparisons like a real height, so a model
  // without node 3 does not stop them.
  const uint32_t s = NodeThree(x, who);
  return s != 0 ? Fl(ctx, s, scene::kWorld + 28) : Real(ctx, 0.0);
}

bool Skip(uint32_t act, uint32_t opp, uint32_t bank, int c) {
  // Adding or removing a single case would swap actor and opponent for everything after it. Cases
  // 4, 5 and 22 do not use x.
  const uint32_t x = (c % 2 == 0) ? act : opp;  // the cases come in actor / opponent pairs
  switch (c) {
    case 0:
    case 1:
      return Low(x) < 16;
    case 2:
    case 3:
      return Low(x) > 15;
    case 4:
      return R(bank, kCompare) == 0;
    case 5:
      return R(bank, kCompare) != 0;
    case 6:
    case 7:
      return (Low(x) & 15) == 0;
    case 8:
    case 9:
      return (Low(x) & 15) != 0;
    case 10:
    case 11:
      return Phase(x) == kStanding;
    case 12:
    case 13:
      return Phase(x) != kStanding;
    case 14:
    case 15:
      // The nibble test looks at the low byte only, while Phase covers the whole word. States 0x35
      // and 0x07 skip, 0x21 does not; the next pair is the exact opposite.
      return Phase(x) == kStanding || (State(x) & 0xF0) == 0;
    case 16:
    case 17:
      return (State(x) & 0xF0) != 0 && Phase(x) != kStanding;
    case 18:
    case 19:
      return Phase(x) == kStanding || (State(x) & 15) == 0;
    case 20:
    case 21:
      return (State(x) & 15) != 0 && Phase(x) != kStanding;
  }
  return true;  // 0xD5C41: always
}

}  // namespace

// A true test jumps b3 bytes beyond the 4-byte command: with b3 = 12 the script goes on at offset
// 16. A selector above 26 or an unknown table entry never skips.
uint32_t StateSkip(ActorCommand& a) {
  guest::Call(a.ctx(), sub_00044040, {a.c.env, a.c.bank, a.c.ip});
  const uint32_t word = guest::Read32(a.c.ip);
  const uint32_t b2 = word >> 16 & 0xFF, b3 = word >> 24;
  uint32_t next = a.Next(4);
  if (b2 > 26) return next;
  const int c = NestedCase(a, kSkipCases, b2, next);
  if (c == guest::JumpTable::kUnknown) return next;
  return Skip(a.actor, a.opponent, a.c.bank, c) ? a.Next(4 + b3) : next;
}

// Returning 0 holds the script at this command; a selector above 5 goes straight on.
uint32_t Waits(ActorCommand& a) {
  const X86Context& ctx = a.ctx();
  const uint32_t act = a.actor;
  uint32_t next = a.Next(4);
  if (a.B2() > 5) return next;
  bool passes = true;
  switch (NestedCase(a, kWaitCases, a.B2(), next)) {
    case guest::JumpTable::kUnknown:
      return next;
    case 0:
      passes = (guest::Read8(act + kActorStatus) & 0x80) == 0;
      break;
    case 1:
      passes = (guest::Read8(a.opponent + kActorStatus) & 0x80) == 0;
      break;
    case 2:
      // Either one ends the wait: a busy bit on the actor or the end of its motion track.
      passes = (guest::Read8(act + kActorStatus) & kBusyBits) != 0 ||
               (TrackFlags(act) & motion::kEndReached) != 0;
      break;
    case 3:
      passes = S32(act, kActorEscapeCount) == 0 || (TrackFlags(act) & motion::kEndReached) != 0;
      break;
    case 4:
      passes = (guest::Read8(act + kActorStatus) & kBusyBits) != 0 || S32(act, kActorIdle) >= 1;
      break;
    case 5: {
      const Real h = Fl(ctx, act, kActorHeight);
      const Real left = h + K(ctx, kHeightMargin);
      const Real right = h - NodeHeight(ctx, act, "height wait");
      // Both sides are checked for NaN because the negated comparison alone would let a NaN end
      // the wait; as written it keeps waiting.
      passes = !(left < right) && !std::isnan(left.value()) && !std::isnan(right.value());
      break;
    }
  }
  return passes ? next : 0;
}

uint32_t RelativeValues(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t x = a.B3() != 0 ? a.opponent : a.actor;
  const int32_t v = a.H(4);
  uint32_t next = a.Next(8);
  // The cast turns a negative selector into a huge number, so one comparison rejects both ends: -1
  // becomes 0xFFFFFFFF. The early return leaves r21 unchanged.
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index >= 10) return next;
  const Real scale = K(ctx, kToScript);
  auto ftol = [&](Real r) { return crt::TruncateToInt(ctx, r.value()); };
  // Loaded up front so that case 9, which computes nothing, writes the old value back.
  uint32_t r21 = R(a.c.bank, kCompare);
  switch (NestedCase(a, kValueCases, index, next)) {
    case guest::JumpTable::kUnknown:
      return next;
    case 0:
      // Cases 0 and 1 negate the operand and subtract the field from it, the opposite order to the
      // cases after them. With a converted operand of 3 and a field of -5 the difference is -3 + 5
      // = 2 before scaling.
      r21 = ftol((G(ctx, -v) - Fl(ctx, x, kActorVerticalPosition)) * scale);
      break;
    case 1:
      r21 = ftol((F(ctx, -v) - Fl(ctx, x, kActorSpeed)) * scale);
      break;
    case 2:
      r21 = ftol((Fl(ctx, x, kActorLift) - F(ctx, v)) * scale);
      break;
    case 3:
      r21 = ftol((Fl(ctx, x, kActorDistance) - G(ctx, v)) * scale);
      break;
    case 4:
      // The subtraction wraps as unsigned; r21 is 0 on equality and reads as negative when the
      // field is a little smaller.
      r21 = U32(x, kActorMove) - static_cast<uint32_t>(v);
      break;
    case 5:
      r21 = U32(U32(x, kActorMotionPlayer), 32) - static_cast<uint32_t>(v);
      break;
    case 6:
      r21 = U32(guest::Read32(match_setup::kMatchRecord), 24) - static_cast<uint32_t>(v);
      break;
    case 7:
      r21 = U32(x, kActorEscapeCount) - static_cast<uint32_t>(v);
      break;
    case 8:
      // The operand is ignored and the masked bit is stored as it is, not reduced to 1.
      r21 = TrackFlags(x) & motion::kMirrored;
      break;
    case 9:
      break;
  }
  R(a.c.bank, kCompare) = r21;
  return next;
}

// Leaves exactly 0 or 1 in r21, except that an out-of-range or unknown selector leaves it
// untouched. B3 picks whose flags are read, though some cases read the actor regardless.
uint32_t FlagTests(ActorCommand& a) {
  const X86Context& ctx = a.ctx();
  const uint32_t act = a.actor;
  const uint32_t x = a.B3() == 0 ? act : a.opponent;
  uint32_t next = a.Next(4);
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index > 6) return next;
  const int32_t moves = S32(x, kActorMoveFlags);
  bool r = false;
  switch (NestedCase(a, kTestCases, index, next)) {
    case guest::JumpTable::kUnknown:
      return next;
    case 0:
    case 1: {
      const int32_t status = S32(x, kActorStatus);
      bool low = false;
      // With bit 31 of the status set the height test is left out, and bit 24 alone decides.
      if (status >= 0) {
        // The stored height is the actor's even when x is the opponent; only the node height
        // follows x.
        low = Fl(ctx, act, kActorHeight) + K(ctx, kTestHeightMargin) <
              NodeHeight(ctx, x, "height test");
      }
      r = !low && (status & 0x1000000) != 0;
      break;
    }
    case 2:
      // A negative word means bit 31 is set. This case and the next exclude each other: timer 624
      // decides here, and timer 620 counts only once 624 is zero.
      r = moves < 0 && S32(x, kActorTimer624) != 0;
      break;
    case 3:
      r = moves < 0 && S32(x, kActorTimer624) == 0 && S32(x, kActorTimer620) != 0;
      break;
    case 4:
      r = moves < 0 && S32(x, kActorIdle) > 0;
      break;
    case 5:
      // Bit 11 vetoes bits 16, 17 and 27: 0x10000 gives 1, 0x10800 gives 0.
      r = (moves & 0x800) == 0 && (moves & 0x8030000) != 0;
      break;
    case 6:
      r = (guest::Read8(act + kActorStatus) & kBusyBits) != 0 || S32(act, kActorIdle) > 0;
      break;
  }
  R(a.c.bank, kCompare) = r ? 1 : 0;
  return next;
}

}  // namespace game::script::actor
