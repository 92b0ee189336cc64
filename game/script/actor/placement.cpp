// Actor commands that place and turn the model: the root moved to a point
// made of the actor's stored heights and positions, the opponent's position,
// the current combatant's status record or a sine-table direction, and the
// root turned to a heading made of the actor's stored angles. Both keep the
// actor's cached root position (+380..+388) and headings (+396, +400) fresh.
//
// A case that needs node 3 on a model of fewer than four nodes skips its
// setter (logged once); the cache refresh still runs.
#include "game/actors/actor_motion.h"
#include "game/actors/scene_object.h"
#include "game/angles/angle_tables.h"
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/script/actor/actor_command.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::script::actor {

namespace {

using namespace game::actors;
using render_device::Locals;

// The case numbers in RootPosition are positions in this list, so reordering the entries changes
// which branch a script selector reaches.
constexpr uint32_t kPlaceBodies[] = {0xD5DDB, 0xD5E0F, 0xD5E46, 0xD5E7D, 0xD5F97, 0xD5FDF,
                                     0xD6037, 0xD6072, 0xD60C9, 0xD6109, 0xD6141};
constexpr guest::JumpTable kPlaceCases{"actor root positions", 0xD7E50, kPlaceBodies};
constexpr uint32_t kTurnBodies[] = {0xD621C, 0xD6238, 0xD6256, 0xD6267, 0xD626F, 0xD6298,
                                    0xD62B4, 0xD62EA, 0xD6336, 0xD63B3, 0xD63CE, 0xD63DE};
constexpr guest::JumpTable kTurnCases{"actor headings", 0xD7E7C, kTurnBodies};

// These are guest addresses that K reads through, not the values themselves.
constexpr uint32_t kLowMargin = 0x1416D8, kGroundMargin = 0x142AA0, kLift = 0x140DA4;
constexpr uint32_t kStoredPoint = 344, kDirection = 360, kHeadingValue = 396, kSideAngle = 404,
                   kLaunchHeading = 464;
constexpr uint32_t kChannelScale = 164, kChannelPosition = 192, kChannelOffset = 512;
constexpr uint32_t kNoTurn = 0x10;  // byte +294: the heading is held

// The index is not masked here; callers reduce it to 14 bits, 0 to 0x3FFF, before the call.
Real SineAt(const X86Context& ctx, uint32_t i) {
  return Real(ctx, guest::ReadF32(guest::Read32(angles::kSineTablePointer) + 4 * i));
}

void Store3(uint32_t at, Real x, Real y, Real z) {
  guest::WriteF32(at, x.f32());
  guest::WriteF32(at + 4, y.f32());
  guest::WriteF32(at + 8, z.f32());
}

// The SceneNode world translation word (x 80, y 96, z 112).
Real Translation(const X86Context& ctx, uint32_t scene, uint32_t word) {
  // The word is a byte offset into the world matrix: callers pass 12, 28 and 44 for x, y and z.
  return Fl(ctx, scene, scene::kWorld + word);
}

}  // namespace

// The switch only builds a point in guest stack memory and picks a target model; the setter and
// then the cache refresh run after it. Clearing place skips the setter alone, while an unknown
// table entry returns before both.
uint32_t RootPosition(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t act = a.actor, model = U32(act, kActorInstance);
  const Real p = G(ctx, a.H(4)), q = G(ctx, a.H(6));
  const Real zero(ctx, 0.0);
  Locals frame(ctx, 12);
  const uint32_t v = frame.at();
  Store3(v, zero, zero, zero);
  uint32_t next = a.Next(8);
  bool place = true;
  uint32_t target = model;
  // v goes in as both the first and the third argument, so Store3 has to fill it with the offset
  // before this runs.
  auto add_to = [&](uint32_t position) { guest::Call(ctx, sub_0003C440, {v, position, v}); };
  auto below_stored = [&] {
    Store3(v, Fl(ctx, act, kActorPosition), Fl(ctx, act, kActorHeight) - p,
           Fl(ctx, act, kActorPosition + 8));
  };
  // A selector above 10 becomes -2, which lands in the default branch and still refreshes the
  // cache. It has to stay distinct from kUnknown, which leaves at once.
  const int c = a.B2() <= 10 ? NestedCase(a, kPlaceCases, a.B2(), next) : -2;
  if (c == guest::JumpTable::kUnknown) return next;
  switch (c) {
    case 0: {
      uint32_t m = guest::Call(ctx, sub_00069FF0, {0});
      const Real x = p + Fl(ctx, m, 12);
      const Real y(ctx, guest::CallFloat(ctx, sub_00069FD0, {0}));
      m = guest::Call(ctx, sub_00069FF0, {0});
      Store3(v, x, y, q + Fl(ctx, m, 44));
      break;
    }
    case 1:
      Store3(v, p, zero, q);
      add_to(act + kActorPosition);
      break;
    case 2:
      Store3(v, p, zero, q);
      add_to(a.opponent + kActorPosition);
      // The opponent's model is moved here, yet the refresh at the end still pairs the actor's own
      // model with the actor's own cached position.
      target = U32(a.opponent, kActorInstance);
      break;
    case 3: {
      // The zero check also covers the write to model node 3 further down, which needs a model of
      // at least four nodes.
      const uint32_t s3 = NodeThree(act, "channel placement");
      if (s3 == 0) {
        place = false;
        break;
      }
      const uint32_t channel = U32(U32(act, kActorMotionPlayer), motion::kTrackChannels);
      // The root goes to node 3's world position, raised by t, and the local positions of nodes 1
      // and 3 and the channel are then reset to match. With q = 0, t is 0 and u is just the kLift
      // constant.
      const Real t = q * Fl(ctx, channel, kChannelScale);
      Store3(v, Translation(ctx, s3, 12), t + Translation(ctx, s3, 28), Translation(ctx, s3, 44));
      const Real u = K(ctx, kLift) + t;
      const uint32_t nodes = U32(model, model::kInstanceNodes);
      Store3(model::ModelNodeAt(nodes, 1) + model::kModelNodePosition, zero, zero, u);
      Store3(model::ModelNodeAt(nodes, 3) + model::kModelNodePosition, zero, zero, zero);
      Store3(channel + kChannelPosition, zero, zero, u);
      Store3(channel + kChannelOffset, zero, zero, zero);
      break;
    }
    case 4:
      // Places only when the root is under the stored height by more than p plus the margin. A NaN
      // fails the comparison and leaves the root alone, the reverse of the next case.
      place =
          Fl(ctx, act, kActorVerticalPosition) - Fl(ctx, act, kActorHeight) + K(ctx, kLowMargin) <
          -p;
      if (place) below_stored();
      break;
    case 5: {
      // Here p has no part in the test; it only lowers the destination.
      const Real d = Fl(ctx, act, kActorVerticalPosition) - Fl(ctx, act, kActorHeight);
      const Real limit = K(ctx, kGroundMargin);
      place = !(d > limit);  // a NaN places
      if (place) below_stored();
      break;
    }
    case 6:
      Store3(v, Fl(ctx, act, kStoredPoint), Fl(ctx, act, kStoredPoint + 4) - p,
             Fl(ctx, act, kStoredPoint + 8));
      break;
    case 7: {
      const uint32_t s3 = NodeThree(act, "node placement");
      place = s3 != 0;
      if (place)
        Store3(v, Translation(ctx, s3, 12), Fl(ctx, act, kActorVerticalPosition),
               Translation(ctx, s3, 44));
      break;
    }
    case 8: {
      // Angles have 0x10000 units to a turn and the table 0x4000 entries, so the sum is divided by
      // 4, with 2 added to round to the nearest entry. For angle 0 the x index is 0x4002 >> 2 =
      // 0x1000 and the z index 0; for a script operand of 1024 (0x4000 units) they are 0 and
      // 0x3000.
      const uint32_t angle = U32(act, kActorFacing) + static_cast<uint32_t>(a.H(4) * 16);
      const Real x = q * SineAt(ctx, ((0x4002 - angle) & 0xFFFF) >> 2);
      const Real z = -(SineAt(ctx, ((2 - angle) & 0xFFFF) >> 2) * q);
      Store3(v, x, zero, z);
      add_to(act + kActorPosition);
      break;
    }
    case 9:
      below_stored();
      break;
    case 10: {
      // The shift is arithmetic, but the 14-bit masks below drop the copied sign bits, so negative
      // sums wrap: a sum of -4 gives -2 >> 2 = -1, which masks to 0x3FFF.
      const int32_t g =
          static_cast<int32_t>(U32(act, kActorFacing) + 2 + static_cast<uint32_t>(a.H(4) * 16) +
                               U32(act, kSideAngle)) >>
          2;
      const auto gi = static_cast<uint32_t>(g);
      const Real x = -q * SineAt(ctx, gi & 0x3FFF);
      const Real z = SineAt(ctx, (gi + 0x1000) & 0x3FFF) * q;
      Store3(v, x, zero, z);
      add_to(act + kActorPosition);
      break;
    }
    default:  // out of range: only the refresh
      place = false;
      break;
  }
  // The setter has to come before the refresh, or the cache would keep the position from before
  // the move.
  if (place) guest::Call(ctx, sub_0006F120, {target, v});
  guest::Call(ctx, sub_0006EF30, {model, act + kActorPosition});
  return next;
}

uint32_t Heading(ActorCommand& a) {
  X86Context& ctx = a.ctx();
  const uint32_t act = a.actor, model = U32(act, kActorInstance);
  // The facing is written first because the second call takes it as an argument; the value
  // returned is the one stored at +396.
  auto refresh = [&] {
    guest::Write32(act + kActorFacing, guest::Call(ctx, sub_0006EF00, {model}));
    const uint32_t y = guest::Call(ctx, sub_00051CD0, {act, U32(act, kActorFacing)});
    guest::Write32(act + kHeadingValue, y);
    return y;
  };
  // The formulas below use y and h, so both are brought up to date before any is evaluated.
  const uint32_t y = refresh();
  const uint32_t h = U32(act, kActorFacing);
  // Script angles are in sixteenths of the guest resolution: 1024 becomes 0x4000, a quarter turn.
  const auto v = static_cast<uint32_t>(a.H(4) * 16);
  uint32_t next = a.Next(8);
  const int c = a.B2() <= 11 ? NestedCase(a, kTurnCases, a.B2(), next) : -2;
  if (c == guest::JumpTable::kUnknown) return next;
  bool turn = true;
  uint32_t angle = 0;
  // All sums wrap as unsigned. Cases 0, 1, 2, 4, 6, 8 and 9 add the correction y - h to a wanted
  // heading, while 3, 5 and 7 add a relative turn to y. In case 0, y = 0x5000, h = 0x4000 and v =
  // 0x2000 give 0x3000.
  switch (c) {
    case 0:
      angle = y - h + v;
      break;
    case 1:
      angle = v + 2 * y - h;
      break;
    case 2:
      angle = (U32(a.opponent, kActorFacing) - h) - v + y;
      break;
    case 3:
      angle = U32(act, kActorTargetAngle) - v + y;
      break;
    case 4:
      angle = U32(act, kLaunchHeading) - (v + h) + y + 0x8000;
      break;
    case 5:
      angle = U32(act, kSideAngle) - v + y;
      break;
    case 6: {
      const uint32_t z = guest::Call(ctx, sub_00079C50, {act + kDirection});
      angle = (U32(act, kHeadingValue) - U32(act, kActorFacing)) - 0x4000 + z + v;
      break;
    }
    case 7: {
      if (guest::Read8(act + kActorStatus + 2) & kNoTurn) {
        turn = false;
        break;
      }
      const auto d = static_cast<int32_t>(U32(act, kActorTargetAngle));
      const auto sv = static_cast<int32_t>(v);
      // The turn is clamped to v either way, and h then cancels out, leaving y + t. An operand of
      // 100 gives v = 1600: a target angle of 5000 turns by 1600, one of -200 by -200.
      const int32_t t = d < -sv ? -sv : (d > sv ? sv : d);
      angle = (y - h) + (static_cast<uint32_t>(t) + h);
      break;
    }
    case 8: {
      const uint32_t s3 = NodeThree(act, "node heading");
      if (s3 == 0) {
        turn = false;
        break;
      }
      Locals frame(ctx, 12);
      Store3(frame.at(), Translation(ctx, s3, 12), Fl(ctx, act, kActorVerticalPosition),
             Translation(ctx, s3, 44));
      // The root is moved to node 3 in x and z and the position cache refreshed before the turn;
      // the headings are then read from the actor again instead of from y and h.
      guest::Call(ctx, sub_0006F120, {model, frame.at()});
      guest::Call(ctx, sub_0006EF30, {model, act + kActorPosition});
      angle = U32(act, kHeadingValue) + 0x8000 + U32(act, kLaunchHeading) -
              (U32(act, kActorFacing) + v);
      break;
    }
    case 9:
      angle = 2 * y - (v + h);
      break;
    case 10:
      // This call receives v directly in place of a computed heading, so the common setter is
      // switched off; the closing refresh still runs.
      guest::Call(ctx, sub_0006EC50, {model, v});
      turn = false;
      break;
    default:  // 0xD63DE, or out of range
      turn = false;
      break;
  }
  if (turn) guest::Call(ctx, sub_0006EA90, {model, angle});
  refresh();
  return next;
}

}  // namespace game::script::actor
