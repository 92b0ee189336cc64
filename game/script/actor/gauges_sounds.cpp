// Actor commands that act on the rest of the game: gauge gains and damage to
// the opponent, sound requests and pending sound codes, global timed
// transitions and broadcasts, and the actor's messages.
#include "game/actors/actor_messages.h"
#include "game/actors/decisions.h"
#include "game/actors/meters.h"
#include "game/actors/scene_object.h"
#include "game/camera/camera.h"
#include "game/model/collision/shape_records.h"
#include "game/scene/scene_node.h"
#include "game/script/actor/actor_command.h"
#include "game/sound/requests.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "game/text_menu/text_menu.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/wrapping.h"

GUEST_DECLARE(00037330);  // (record) -> a sound code or < 0
GUEST_DECLARE(000373E0);  // (record, code) -> a sound code or < 0

namespace game::script::actor {

namespace {

using namespace game::actors;

constexpr uint32_t kGaugeBodies[] = {0xD652F, 0xD65C4, 0xD6645, 0xD6715};
constexpr guest::JumpTable kGaugeCases{"actor gauges", 0xD7EC0, kGaugeBodies};
// Entries 6 and 7 are out of address order. Sorting the list would exchange those two cases in
// Sounds.
constexpr uint32_t kSoundBodies[] = {0xD739D, 0xD73EE, 0xD7562, 0xD7577, 0xD7589, 0xD759E,
                                     0xD765A, 0xD7620, 0xD76F4, 0xD7774, 0xD77BC};
constexpr guest::JumpTable kSoundCases{"actor sounds", 0xD7FA4, kSoundBodies};
constexpr uint32_t kTransitionBodies[] = {0xD782D, 0xD7844, 0xD78DE, 0xD7913, 0xD7950};
constexpr guest::JumpTable kTransitionCases{"actor transitions", 0xD7FD4, kTransitionBodies};

// Actor flags (+0).
constexpr uint32_t kNoStateChange = 0x4010, kSoundOff = 0x80000, kSideMask = 0x60000,
                   kSideB = 0x40000;
constexpr uint32_t kRaised = 0x80000;     // +292 bit 19
constexpr uint32_t kNoTransitions = 0x2;  // byte +296
constexpr uint32_t kSpared = 0x80;        // byte +309
constexpr uint32_t kDamageable = 0x8;     // byte +2074
constexpr uint32_t kVariantMask = 0x70;   // +304
constexpr uint32_t kFullLevel = 0x7F00, kSoundRequest = 0x300;
constexpr uint32_t kEventKind = tasks::broadcast::kParameter,
                   kEventArgument = tasks::broadcast::kArgument,
                   kEventSecond = tasks::broadcast::kSecondArgument;
constexpr uint32_t kEventMessage = 0x200;
constexpr uint32_t kRaisedHeight = 0x1446F0;

// The opponent gets a third of x, truncated toward zero: 100 gives 33, and 2 gives 0, which is
// still passed on.
void Damage(ActorCommand& a, int32_t x) {
  if (guest::Read8(a.opponent + 2074) & kDamageable)
    guest::Call(a.ctx(), sub_0004EF50, {a.opponent, static_cast<uint32_t>(x / 3)});
}

// Raises the pending gain unless it would pass the maximum; `tenths` of the
// last gain are added on top. The sums and products wrap, as the guest's do.
void Gain(uint32_t act, int32_t tenths) {
  using guest::WrapAdd, guest::WrapMul;
  // With damage 50, limit 100, pending 20 and 3 tenths, h is 20 * 3 / 10 = 6 and the pending gain
  // becomes 26. With damage 78 the sum would be 104, so the pending gain is cut to 100 - 78 = 22.
  const int32_t c = S32(act, kActorDamage), mx = S32(act, kActorDamageLimit),
                g = S32(act, kActorPendingHit);
  // When the pending gain alone already passes the limit, nothing changes, not even the last hit.
  // A sum equal to the limit goes on.
  if (WrapAdd(c, g) > mx) return;
  // A pending gain of 0 keeps the earlier last hit, so the tenths below still have a base.
  if (g != 0) Put(act, kActorLastHit, g);
  const int32_t h = WrapMul(guest::WrapAbs(S32(act, kActorLastHit)), tenths) / 10;
  // A negative timer is left alone. Otherwise it grows by the whole of h in 8.8 form, even if the
  // pending gain is capped below.
  if (S32(act, kActorDownTimer) >= 0)
    Put(act, kActorDownTimer, WrapAdd(S32(act, kActorDownTimer), WrapMul(h, 256)));
  Put(act, kActorPendingHit, WrapAdd(h, g));
  if (WrapAdd(WrapAdd(c, h), g) > mx) Put(act, kActorPendingHit, guest::WrapSub(mx, c));
}

}  // namespace

uint32_t Gauge(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t act = a.actor, opp = a.opponent;
  const int32_t v = a.H(4);
  uint32_t next = a.Next(8);
  // The sign extension turns b2 from 0x80 on into a huge unsigned index, which fails the range
  // test along with the other values above 3.
  const auto index = static_cast<uint32_t>(a.SignedB2());
  const int c = index < 4 ? NestedCase(a, kGaugeCases, index, next) : -2;
  // After an entry's own code has run, neither the switch nor the state test at the end may run as
  // well.
  if (c == guest::JumpTable::kUnknown) return next;
  switch (c) {
    case 0:
      // The timer is an 8.8 value, so 0x200 adds 2.
      Put(act, kActorReactionTimer, S32(act, kActorReactionTimer) + 0x200);
      Gain(act, 3);
      break;
    case 1:
      Gain(act, 1);
      break;
    case 2: {
      // A strong hit's product passes 2^31 with ordinary factors; it wraps.
      using guest::WrapAdd, guest::WrapMul;
      int32_t t = WrapMul(WrapMul(S32(opp, kActorDamageFactor), S32(opp, kActorSpark)), v);
      // The two factors are 8.8, so each product is divided by 256. Damage factor 256, spark 10, v
      // 256 and defence factor 256 give 2560 at the end of both steps.
      t = WrapMul(t / 256, S32(act, kActorDefenceFactor));
      const int32_t u = WrapAdd(t / 256, S32(act, kActorSpareMeter));
      // The meter works in 128ths: 2560 plus a spare 5 is 2565, which gives w = 20 and leaves 5.
      // The shift and the mask agree for negative sums too, so the spare part stays within 0 to
      // 127.
      const int32_t w = u >> 7;
      Put(act, kActorSpareMeter, u & 0x7F);
      // The timer is set to w here, whereas Gain adds to it.
      if (S32(act, kActorDownTimer) >= 0) Put(act, kActorDownTimer, WrapMul(w, 256));
      Put(act, kActorReactionTimer, 0);
      Put(act, kActorPendingHit, WrapAdd(S32(act, kActorPendingHit), w));
      // For w = 20 the opponent gains 1200 / 2 = 600, unless its state is 16 or more or the
      // actor's spared bit is set. The actor gains 1200 / 3 = 400, or loses 2400 when its own
      // state is 16 or more.
      if (guest::Read8(opp + kActorState) < 16 && !(guest::Read8(act + 309) & kSpared))
        Put(opp, kActorPendingGauge, WrapAdd(S32(opp, kActorPendingGauge), WrapMul(w, 60) >> 1));
      if (guest::Read8(act + kActorState) < 16)
        Put(act, kActorPendingGauge, WrapAdd(S32(act, kActorPendingGauge), WrapMul(w, 60) / 3));
      else
        Put(act, kActorPendingGauge, WrapAdd(S32(act, kActorPendingGauge), WrapMul(w, -120)));
      Damage(a, w);
      break;
    }
    case 3:
      if (S32(act, kActorDownTimer) >= 0) Put(act, kActorDownTimer, v * 256);
      Put(act, kActorPendingHit, guest::WrapAdd(S32(act, kActorPendingHit), v));
      Put(act, kActorReactionTimer, 0);
      Damage(a, v);
      break;
  }
  if (guest::Read8(act + kActorState) > 15) {
    // Both bits of the mask must be set to count as held. Then sub_0004EDC0 is not asked at all,
    // and sub_00038F60 runs at once; otherwise it runs only on an answer of 0.
    const bool held = (U32(act, kActorFlags) & kNoStateChange) == kNoStateChange;
    if (held || guest::Call(ctx, sub_0004EDC0, {act}) == 0)
      guest::Call(ctx, sub_00038F60, {act, 0, 0});
  }
  return next;
}

uint32_t Sounds(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  // b2 comes from the word copied on entry, but b3, h4 and h6 are read from guest memory after the
  // call below. Keep that order.
  const auto saved = static_cast<uint32_t>(a.SignedB2());
  guest::Call(ctx, sub_00044430, {a.c.env, a.c.bank, a.c.ip});
  const uint32_t act = a.actor;
  // x is whose sound it is. The flag and raised tests further down still look at the actor itself,
  // whatever b3 says.
  const uint32_t x = guest::Read8(a.c.ip + 3) != 0 ? a.opponent : act;
  const int32_t w = a.H(4), u = a.H(6);
  uint32_t next = a.Next(8);
  auto snd = [&](int32_t code, int32_t delay) {
    // Codes 0x2nn are moved up by the port: 0x205 stays for port 0 and becomes 0x305 for port 1.
    if ((code & 0xF00) == 0x200) code += S32(x, kActorPort) * 256;
    guest::Call(
        ctx, sub_000C2CF0,
        {kSoundRequest, static_cast<uint32_t>(code), kFullLevel, static_cast<uint32_t>(delay)});
  };
  // One of the three bits must stand alone; none, or several together, play nothing. First code
  // 0x100 with 0x20 set plays 0x101.
  auto variant = [&](int32_t first) {
    switch (U32(x, kActorHitFlags) & kVariantMask) {
      case 0x10:
        snd(first, 0);
        break;
      case 0x20:
        snd(first + 1, 0);
        break;
      case 0x40:
        snd(first + 2, 0);
        break;
    }
  };
  auto own_sound = [&](bool twice) {
    if (U32(act, kActorFlags) & kSoundOff) {
      guest::Call(ctx, sub_00069F90, {6});
      return;
    }
    const auto r = static_cast<int32_t>(guest::Call(ctx, sub_00037330, {x}));
    if (r < 0) return;
    snd(r, 0);
    // The same sound is asked for again with delay 4. snd changes just its own copy of the code,
    // so the port is not added twice.
    if (twice) snd(r, 4);
  };
  // Twelve indexes pass but eleven bodies are listed, so the case below is the number of the body
  // an entry names, not b2 itself.
  if (saved > 11) return next;
  switch (NestedCase(a, kSoundCases, saved, next)) {
    case 0:
      snd(w, 0);
      break;
    case 1: {
      const int32_t c = S32(x, kActorHitClass);
      // -1 stands for no sound. 0x100 and 0x10B are each the first of three codes, chosen by the
      // hit flags.
      if (c == -1) break;
      if (c == 0x100 || c == 0x10B)
        variant(c);
      else
        snd(c, 0);
      break;
    }
    case 2:
      // The value goes to the opponent of x, so b3 = 0 writes to the actor's opponent.
      Put(U32(x, kActorOpponent), kActorHitClass, w);
      break;
    case 3:
      Put(x, kActorHitSound, w);
      break;
    case 4:
      Put(x, kActorHitSoundDelay, u * 256);
      break;
    case 5:
      own_sound(false);
      break;
    case 6:
      own_sound(true);
      break;
    case 7:
      guest::Call(ctx, sub_00069F90,
                  {static_cast<uint32_t>(w + ((U32(act, kActorStatus) & kRaised) ? 3 : 1))});
      break;
    case 8:
      // While raised, the sound is dropped if the node lies above the computed height or there is
      // no such node. When not raised it plays without a height test.
      if (U32(act, kActorStatus) & kRaised) {
        const Real t = Real(ctx, guest::CallFloat(ctx, sub_00069FD0, {0})) + K(ctx, kRaisedHeight);
        const uint32_t s3 = NodeThree(act, "raised sound");
        if (s3 == 0 || t < Fl(ctx, s3, scene::kWorld + 28)) break;
      }
      snd(w == 0 ? 0x108 : 0x109, 0);
      break;
    case 9:
      // The delay is in steps of the actor's time step, an 8.8 value: u = 10 gives 10 at step 256
      // and 5 at step 512.
      snd(w, Quotient(u * 256, S32(act, kActorTimeStep), "sound delay"));
      break;
    case 10:
      if (!(guest::Read8(act + kActorLocks) & kNoTransitions)) {
        const auto r =
            static_cast<int32_t>(guest::Call(ctx, sub_000373E0, {x, static_cast<uint32_t>(w)}));
        // A negative code means no sound and leaves an earlier pending sound and its delay as they
        // were.
        if (r >= 0) {
          Put(x, kActorSoundDelay, u * 256);
          Put(x, kActorSound, r);
        }
      }
      break;
  }
  return next;
}

uint32_t Transitions(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t act = a.actor;
  const int32_t v = a.H(4);
  uint32_t next = a.Next(8);
  if (guest::Read8(act + kActorLocks) & kNoTransitions) return next;
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index >= 5) return next;
  const int32_t length = S32(act, kActorWeight);
  const bool raised = (U32(act, kActorStatus) & kRaised) != 0;
  auto transition = [&](int32_t frames) {
    guest::Call(ctx, sub_0003DA50, {static_cast<uint32_t>(frames), 0xFFFFFFFFu});
  };
  auto both = [&](int32_t frames) {
    transition(frames);
    guest::Call(ctx, sub_00069FB0, {static_cast<uint32_t>(frames), 0xFFFFFFFFu});
  };
  switch (NestedCase(a, kTransitionCases, index, next)) {
    case 0:
      transition(v);
      break;
    case 1: {
      if (raised) break;
      const uint32_t set = U32(act, kActorBodyShapes);
      const uint32_t shape = U32(set, 60);
      // The bit is cleared before the probe is given the set, and it stays cleared whatever the
      // probe returns.
      guest::Write32(shape, guest::Read32(shape) & ~1u);
      if (guest::Call(ctx, sub_00072250,
                      {set, 0, 0x1000, 0, game::model::collision::kWallProbeList}) != 0) {
        guest::Write32(kEventKind, 1);
        // A weight of 500 gives 10, and 100 gives 2, which the test below lifts to 5. The event
        // words must be complete before the broadcast call.
        const int32_t n = length / 50;
        guest::Write32(kEventArgument, static_cast<uint32_t>(n));
        guest::Write32(kEventSecond, 2);
        if (n < 5) guest::Write32(kEventArgument, 5);
        guest::Call(ctx, sub_0007BF50, {kEventMessage});
      }
      break;
    }
    case 2:
      both(length / 2);
      break;
    case 3:
      both(length / 16);
      break;
    case 4: {
      // Being raised suppresses the two timed transitions but not the call after them.
      if (!raised) both(length);
      const uint32_t f = U32(act, kActorFlags);
      // Of the two side bits, 0x40000 must be set and 0x20000 clear; both set do not count.
      const bool side = (f & kSideMask) == kSideB || (f & kSoundOff) != 0;
      guest::Call(ctx, sub_00069F90, {side ? 4u : 0u});
      break;
    }
  }
  return next;
}

uint32_t Messages(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const int32_t b2 = a.SignedB2(), w = a.H(4), u = a.H(6);
  auto send = [&] {
    // For positive w this is 256 / w rounded up: w = 10 gives 265 / 10 = 26. A negative w gives
    // the negative of that, and 0 gives 0 through Quotient.
    const int32_t q = Quotient((w < 0 ? -w : w) + 255, w, "message");
    guest::Call(ctx, sub_00036680, {a.actor, static_cast<uint32_t>(q), static_cast<uint32_t>(u)});
  };
  if (b2 == 0) {
    guest::Write32(kEventKind, 5);
    // The event carries -4 for w = 0 and 8 for any other w; the size of w plays no part.
    guest::Write32(kEventArgument, w == 0 ? static_cast<uint32_t>(-4) : 8u);
    guest::Call(ctx, sub_0007BF50, {kEventMessage});
  } else if (b2 == 1) {
    send();
  } else if (b2 == 2 && guest::Call(ctx, sub_000366D0, {a.actor}) == 0) {
    send();
  }
  return a.Next(8);
}

}  // namespace game::script::actor
