// The actor family's entry and dispatch, its conversions, branches and small
// stores, and the helpers its bodies share.
#include <mutex>
#include <set>
#include <string>

#include "game/actors/meters.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/random/lcg_random.h"
#include "game/script/actor/actor_command.h"
#include "game/text_menu/text_menu.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::script::actor {

namespace {

using namespace game::actors;

// The list order gives the case numbers of the table, and Body switches on the addresses
// themselves. An address added here needs its own case in Body, or it reaches the last return
// there and is merely stepped over.
constexpr uint32_t kBodies[] = {0xD57F7, 0xD5838, 0xD5875, 0xD58B0, 0xD58F3, 0xD5936, 0xD5973,
                                0xD5A63, 0xD5C56, 0xD5D72, 0xD61DA, 0xD6411, 0xD6469, 0xD6512,
                                0xD67A2, 0xD6905, 0xD6A8B, 0xD6C52, 0xD6C7D, 0xD6CBA, 0xD6CE0,
                                0xD6F69, 0xD729D, 0xD734B, 0xD77F6, 0xD79C1, 0xD7A6E};
constexpr guest::JumpTable kCases{"actor commands", 0xD7D60, kBodies};
constexpr Family kFamily{"actor", 0xD57C0, 27, &kCases};

// The case is the position in this list, found through the table entry that b2 picks.
// ParameterWords relies on it: cases 0 to 3 each name one word, case 4 all four.
constexpr uint32_t kParameterBodies[] = {0xD72DF, 0xD72F1, 0xD7303, 0xD7315, 0xD7327};
constexpr guest::JumpTable kParameterCases{"actor parameter words", 0xD7F90, kParameterBodies};

// The motion-track flags the opponent hands over: mirrored and 0x200.
constexpr uint32_t kTakenTrackFlags = 0x204;
constexpr uint32_t kTakeFromOpponent = 0xFD;
constexpr uint32_t kParameterWords = 2036;  // four words: +2036 .. +2048

// True just for the first call with a given text. The set holds copies of the text, so equal names
// from different callers count as one, and it is shared by NodeThree and Quotient. The lock covers
// both the lookup and the insertion.
bool FirstTime(const char* where) {
  static std::mutex s_lock;
  static std::set<std::string> s_seen;
  std::lock_guard<std::mutex> hold(s_lock);
  return s_seen.insert(where).second;
}

uint32_t ParameterWords(ActorCommand& a) {
  const uint32_t ip = a.c.ip;
  guest::Call(a.ctx(), sub_000448A0, {a.c.env, a.c.bank, ip});
  // All four values are read whichever case follows, and the instruction is 12 bytes long even
  // when one word is stored.
  const int32_t v[4] = {a.H(4), a.H(6), a.H(8), a.H(10)};
  const uint32_t act = a.actor;
  uint32_t next = a.Next(12);
  if (a.B2() >= 5) return next;
  const int c = NestedCase(a, kParameterCases, a.B2(), next);
  if (c >= 0 && c < 4) {
    // Case 2, for example, writes h4 at 2036 + 8 = +2044.
    Put(act, kParameterWords + 4 * static_cast<uint32_t>(c), v[0]);
  } else if (c == 4) {
    Put(act, kParameterWords + 12, v[3]);
    Put(act, kParameterWords, v[0]);
    Put(act, kParameterWords + 4, v[1]);
    Put(act, kParameterWords + 8, v[2]);
  }
  return next;
}

uint32_t Body(Command& c, uint32_t body) {
  const uint32_t actor = guest::Read32(c.Bank0() + 4 * 14);
  // The first instruction word is copied here, so B2 and B3 keep their values through the body,
  // while H and Branch read guest memory at each use.
  ActorCommand a{c, actor, guest::Read32(actor + kActorOpponent), guest::Read32(c.ip)};
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xD57F7:
    case 0xD5838:
    case 0xD5875:
    case 0xD58B0:
    case 0xD58F3:
    case 0xD5936:
      return Conversion(a, body);
    case 0xD5973:
      return TurningSetup(a);
    case 0xD5A63:
      return StateSkip(a);
    case 0xD5C56:
      return Waits(a);
    case 0xD5D72:
      return RootPosition(a);
    case 0xD61DA:
      return Heading(a);
    case 0xD6411:
      if (a.B2() == kTakeFromOpponent) {
        const uint32_t track = U32(actor, kActorMotionPlayer);
        const uint32_t theirs = U32(a.opponent, kActorMotionPlayer);
        // Both flags are replaced, not merged: with 0x205 here and 0x200 on the opponent's track,
        // 0x205 loses 0x204 and gains 0x200, which leaves 0x201.
        guest::Write32(track, (guest::Read32(track) & ~kTakenTrackFlags) |
                                  (guest::Read32(theirs) & kTakenTrackFlags));
        // This call comes after the write because it is given the track and must find the new
        // flags in it.
        guest::Call(ctx, sub_000741E0, {track});
      }
      return a.Next(4);
    case 0xD6469:
      return MovementWords(a);
    case 0xD6512:
      return Gauge(a);
    case 0xD67A2:
      return Speeds(a);
    case 0xD6905:
      return RelativeValues(a);
    case 0xD6A8B:
      return FlagTests(a);
    case 0xD6C52: {
      // Bits 8 to 15 of the result give a number from 0 to 255. A b2 of 0 branches for every
      // number, 64 for 192 of the 256, and 255 for just one.
      const uint32_t r = guest::Call(ctx, sub_0001D8D0) >> 8 & 0xFF;
      return a.B2() <= r ? a.Branch() : a.Next(8);
    }
    case 0xD6C7D:
      // A state byte of 16 or more branches without the call. Below 16, the branch is taken when
      // the call returns anything but 0.
      if ((guest::Read8(actor + kActorState) < 16) &&
          guest::Call(ctx, sub_0004EDA0, {actor, 0}) == 0)
        return a.Next(8);
      return a.Branch();
    case 0xD6CBA: {
      // The queue index counts 16-bit entries, so index 3 lands 6 bytes past the start. The index
      // is only read here, not moved on.
      const int32_t i = static_cast<int16_t>(guest::Read16(actor + kActorQueueWrite));
      guest::Write16(actor + kActorStrengthTotal + static_cast<uint32_t>(2 * i),
                     static_cast<uint16_t>(a.B2()));
      return a.Next(4);
    }
    case 0xD6CE0:
      return MovementTargets(a);
    case 0xD6F69:
      return MotionTiming(a);
    case 0xD729D:
      return ParameterWords(a);
    case 0xD734B:
      return Sounds(a);
    case 0xD77F6:
      return Transitions(a);
    case 0xD79C1:
      return Messages(a);
    case 0xD7A6E:
      return FlagWords(a);
  }
  return a.Next(4);  // not reached: RunFamily hands only listed bodies here
}

}  // namespace

uint32_t Conversion(ActorCommand& a, uint32_t body) {
  const X86Context& ctx = a.ctx();
  const Operands o = Operands::AB(a.c);
  const Real b = Int(ctx, static_cast<int32_t>(o.B()));
  // Operand a is both source and target of the last three forms, so its old value is taken before
  // the write at the end.
  const Real old = Real(ctx, guest::ReadF32(o.a));
  const Real world = K(ctx, kWorldScale);
  Real v = b;
  switch (body) {
    case 0xD57F7:
      v = b * K(ctx, kDistanceUnit) * world;
      break;
    case 0xD5838:
      v = b * K(ctx, kAngleUnit) * world;
      break;
    case 0xD5875:
      v = b * K(ctx, kPercent);
      break;
    case 0xD58B0:
      v = b * K(ctx, kDistanceUnit) * world + old;
      break;
    case 0xD58F3:
      v = b * K(ctx, kAngleUnit) * world + old;
      break;
    case 0xD5936:
      v = b * old * K(ctx, kPercent);
      break;
  }
  guest::WriteF32(o.a, v.f32());
  return o.end;
}

uint32_t NodeThree(uint32_t record, const char* who) {
  const uint32_t model = U32(record, kActorInstance);
  // Node 3 is the fourth, hence at least four. Callers must test the result for 0 before they read
  // through it.
  if (S32(model, model::kInstanceNodeCount) < 4) {
    if (FirstTime(who))
      logx::Write(logx::kError, "script: actor command %s on a model of fewer than four nodes",
                  who);
    return 0;
  }
  const uint32_t node = model::ModelNodeAt(U32(model, model::kInstanceNodes), 3);
  return U32(node, model::kModelNodeScene);
}

int32_t Quotient(int32_t a, int32_t b, const char* where) {
  // Both cases are caught before the division: INT_MIN / -1 does not fit 32 bits and, like a
  // division by 0, is undefined in C++ and traps on x86.
  if (b == 0 || (a == INT32_MIN && b == -1)) {
    if (FirstTime(where))
      logx::Write(logx::kError, "script: actor command %s divides %s; the result is %s", where,
                  b == 0 ? "by 0" : "INT_MIN by -1", b == 0 ? "0" : "INT_MIN");
    return b == 0 ? 0 : INT32_MIN;
  }
  return a / b;
}

int NestedCase(ActorCommand& a, const guest::JumpTable& table, uint32_t index, uint32_t& next) {
  // For a known case `next` stays as the caller set it, so a caller stores its normal step there
  // first. For kUnknown the guest code has done the work, and its result replaces that step.
  const int c = table.Case(index);
  if (c == guest::JumpTable::kUnknown)
    next = table.Call(a.ctx(), index, {a.c.env, a.c.bank, a.c.ip});
  return c;
}

}  // namespace game::script::actor

GUEST_FUNCTION(000D57C0) {
  game::script::RunFamily(ctx, game::script::actor::kFamily, game::script::actor::Body);
}
