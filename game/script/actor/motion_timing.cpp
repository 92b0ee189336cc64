// The actor command that times the actor's motion by its event keys: the
// playback step, a restart at a key, ramps of the actor's ramp value from
// the motion time or between keys, waits for a key time or a frame, and the
// frame compared with a number.
#include "game/actors/actor_utility.h"
#include "game/model/motion/motion.h"
#include "game/script/actor/actor_command.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(00036600);  // (actor, start, end, frames) ramp from the motion time
GUEST_DECLARE(00036640);  // (actor, start, end, frames) ramp between keys

namespace game::script::actor {

namespace {

using namespace game::actors;

constexpr uint32_t kBodies[] = {0xD6F91, 0xD6FB0, 0xD7035, 0xD71BE, 0xD70DA, 0xD7083,
                                0xD717D, 0xD7143, 0xD7206, 0xD7248, 0xD7276};
constexpr guest::JumpTable kCases{"actor motion timing", 0xD7F64, kBodies};

// The step and second time a script sets are the track's blend words.
constexpr uint32_t kRestarted = 0x40, kHeld = 0x80;
constexpr int32_t kLongestRamp = 15;

}  // namespace

uint32_t MotionTiming(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t act = a.actor, track = U32(act, kActorMotionPlayer);
  const int32_t v = a.H(4);
  const auto uv = static_cast<uint32_t>(v);
  uint32_t next = a.Next(8);
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index > 10) return next;
  const uint32_t t_bits = guest::Read32(track + motion::kTrackTime);
  const Real t = Fl(ctx, track, motion::kTrackTime);
  auto interval = [&] {
    return static_cast<int32_t>(guest::Call(ctx, sub_00072F40, {track, t_bits}));
  };
  auto key = [&](int32_t n) {
    return Real(ctx, guest::CallFloat(ctx, sub_00072FA0, {track, static_cast<uint32_t>(n)}));
  };
  auto bits = [](Real r) { return guest::F(r.f32()); };
  auto ramp_from_now = [&](uint32_t frames) {
    const int32_t k = interval();
    const Real end = key(k + 1);
    guest::Call(ctx, sub_00036600, {act, t_bits, bits(end), frames});
  };
  auto ramp_between = [&](uint32_t frames) {
    const int32_t k = interval();
    const Real second = key(k + 2);
    const Real first = key(k + 1);
    guest::Call(ctx, sub_00036640, {act, bits(first), bits(second), frames});
  };
  switch (NestedCase(a, kCases, index, next)) {
    case 0:
      PutF(track, motion::kTrackBlendEnd, Int(ctx, v) * K(ctx, motion::kFrameTime));
      break;
    case 1: {
      const Real l = key(v);
      guest::Write32(track, guest::Read32(track) | kRestarted);
      if (!(guest::Read8(track) & kHeld)) guest::Call(ctx, sub_000733F0, {track, 0});
      guest::Call(ctx, sub_000741E0, {track});
      PutF(track, motion::kTrackTime, l - K(ctx, motion::kFrameTime));
      guest::Write32(track + motion::kTrackBlendStart, guest::Read32(track + motion::kTrackTime));
      PutF(track, motion::kTrackBlendEnd, key(v + 1));
      break;
    }
    case 2:
      ramp_from_now(U32(act, kActorStun));
      break;
    case 3:
      ramp_from_now(uv);
      break;
    case 4: {
      int32_t n = crt::TruncateToSigned(
          ctx, (Fl(ctx, act, kActorRise) * K(ctx, kFrameScale) + Int(ctx, v)).value());
      if (n >= kLongestRamp) n = kLongestRamp;
      ramp_from_now(static_cast<uint32_t>(n));
      break;
    }
    case 5:
      ramp_between(uv);
      break;
    case 6:
      ramp_between(U32(act, kActorStun));
      break;
    case 7:
      ramp_between(U32(act, kActorReactionCount));
      break;
    case 8: {
      const Real now = t + K(ctx, motion::kEventTolerance);
      if (now < key(v)) return 0;  // a NaN passes
      break;
    }
    case 9:
      if (static_cast<int32_t>(guest::Call(ctx, sub_00037820, {t_bits})) < v) return 0;
      break;
    case 10:
      R(a.c.bank, kCompare) = guest::Call(ctx, sub_00037820, {t_bits}) - uv;
      break;
  }
  return next;
}

}  // namespace game::script::actor
