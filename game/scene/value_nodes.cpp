// ValueNode: the clock of one animated object. An update steps the time,
// wraps or finishes at the end, and drives the node's track chain, whose
// values reach the owner's callback. Every compare is ordered, so a NaN time
// never wraps and never finishes.
#include "game/engine/engine_start.h"
#include "game/maths/guest_floats.h"
#include "game/pools/fixed_pool.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_remainder.h"

using namespace game::scene::values;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Holds just the guest address, so copies refer to the same node. The accessors do not test for
// address 0; callers do that first.
struct ValueNode {
  uint32_t at;
  guest::Ref<uint32_t> flags() const { return guest::At<uint32_t>(at + kNodeFlags); }
  uint32_t tracks() const { return guest::Read32(at + kTracks); }
};

// start + fmod(time - start, end - start), through the run-time library.
Real Wrap(X86Context& ctx, Real time, Real start, Real end) {
  // Needs start < end, which Update checks. With start 10, end 30 and time 35 the result is 10 +
  // fmod(25, 20) = 15.
  x87::Push(ctx, (time - start).value());
  x87::Push(ctx, (end - start).value());
  guest::Call(ctx, sub_000E3496);
  return start + Real(ctx, x87::Pop(ctx));
}

// The track chain's routines, called by name.
void ChainFinish(X86Context& ctx, uint32_t tracks, uint32_t context, uint32_t callback,
                 float delta) {
  guest::Call(ctx, sub_00015FC0, {tracks, context, callback, guest::F(delta)});
}
void ChainRestart(X86Context& ctx, uint32_t tracks, float t) {
  guest::Call(ctx, sub_00015880, {tracks, guest::F(t)});
}
void ChainAdvance(X86Context& ctx, uint32_t tracks, uint32_t context, uint32_t callback,
                  float delta) {
  guest::Call(ctx, sub_00015F90, {tracks, context, callback, guest::F(delta)});
}

// Setting kIdle makes later updates return at once, until a restart clears the flag.
void Finish(X86Context& ctx, ValueNode n, uint32_t context, uint32_t callback) {
  ChainFinish(ctx, n.tracks(), context, callback, guest::ReadF32(n.at + kStep));
  n.flags() |= kIdle;
}

void Update(X86Context& ctx, ValueNode n, uint32_t context, uint32_t callback) {
  if (n.at == 0 || (n.flags() & kIdle)) return;
  float delta = 0.0f;
  // The first update after a restart leaves the time alone and passes delta 0, so the restart time
  // itself is played before any step is added.
  if (n.flags() & kRestarted) {
    n.flags() &= ~(kRestarted | kIdle);
  } else {
    delta = guest::ReadF32(n.at + kStep);
    Fstp(n.at + kNodeTime, Fld(ctx, n.at + kNodeTime) + Real(ctx, delta));
  }
  const Real time = Fld(ctx, n.at + kNodeTime), end = Fld(ctx, n.at + kEnd);
  // The compare is strict: with start 10 and end 30, time 30 stays as it is and 31 wraps to 11.
  if ((n.flags() & kLoop) && end < time) {
    const Real start = Fld(ctx, n.at + kLoopStart);
    if (start < end) {
      // The chain finishes the old lap with the real delta before the time changes. The restart
      // then takes the time read back from the node, so both hold the same stored float.
      ChainFinish(ctx, n.tracks(), context, callback, delta);
      Fstp(n.at + kNodeTime, Wrap(ctx, time, start, end));
      ChainRestart(ctx, n.tracks(), guest::ReadF32(n.at + kNodeTime));
    } else {
      // Without a positive loop range there is nothing to wrap into, so the time is held at the
      // end and the chain is not restarted.
      Fstp(n.at + kNodeTime, end);
    }
    // The time has just been set outright, so the advance below must not add this update's step
    // again.
    delta = 0.0f;
    n.flags() |= kWrapped;
  } else {
    n.flags() &= ~kWrapped;
  }
  // A silent node still advances its tracks, with callback 0 in place of the owner's, so they keep
  // pace with the clock.
  ChainAdvance(ctx, n.tracks(), context, (n.flags() & kSilent) ? 0 : callback, delta);
  // Equality counts here, unlike in the loop test: a node with end 30 finishes on reaching 30. The
  // call lands in Finish, whose kIdle decides which counter goes up below.
  if ((n.flags() & kLoop) == 0 && Fld(ctx, n.at + kEnd) <= Fld(ctx, n.at + kNodeTime)) {
    guest::Call(ctx, sub_000110A0, {n.at, context, callback});
  }
  guest::At<uint32_t>((n.flags() & kIdle) ? kNodesFinished : kNodesRunning) += 1;
}

// The new node starts idle, so updates pass it over until it is restarted. Of the template's
// flags, just those in kTemplateFlags are taken over.
uint32_t Create(X86Context& ctx, uint32_t tpl) {
  if (tpl == 0) return 0;
  const uint32_t node = guest::Call(ctx, sub_0001C460, {kNodePool});
  if (node == 0) return 0;
  guest::Fill(node + 4, 0, kNodeSize - 4);
  guest::Write32(node + kNodeFlags, (guest::Read32(tpl + kTplNodeFlags) & kTemplateFlags) | kIdle);
  guest::Write32(node + kEnd, guest::Read32(tpl + kTplEnd));
  guest::WriteF32(node + kStep, 1.0f);
  guest::Write32(node + kTracks, guest::Call(ctx, sub_00016030, {guest::Read32(tpl + kTplTracks)}));
  // An object already found under the key gains a reference for this node; otherwise one is made
  // from the key, with no count added here. The node's release hands it back through kHeld.
  if (const uint32_t key = guest::Read32(tpl + kTplHeldKey)) {
    uint32_t held = guest::Call(ctx, sub_00016770, {0, key, 0});
    if (held != 0) {
      guest::At<uint16_t>(held + game::scene::kRefs) += 1;
    } else {
      held = guest::Call(ctx, sub_000186A0, {key});
    }
    guest::Write32(node + kHeld, held);
  }
  return node;
}

}  // namespace

GUEST_FUNCTION(00011000) {
  ctx.eax = guest::Call(ctx, sub_0001C520, {kNodePool, kNodeSize, 4});
  guest::Return(ctx);
}

GUEST_FUNCTION(00011020) {
  ctx.eax = kNodePool;
  guest::Return(ctx);
}

// Update just adds to these counters, so they tell how many nodes ran or finished since the last
// call here.
GUEST_FUNCTION(00011030) {
  guest::Write32(kNodesRunning, 0);
  guest::Write32(kNodesFinished, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00011900) {
  ctx.eax = Create(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000119C0) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00016000, {guest::Read32(node + kTracks)});
  guest::Write32(node + kTracks, 0);
  guest::Call(ctx, sub_000174E0, {guest::Read32(node + kHeld)});
  guest::Write32(node + kHeld, 0);
  guest::Call(ctx, sub_0001C500, {kNodePool, node});
  guest::Return(ctx);
}

GUEST_FUNCTION(00011070) {
  const ValueNode n{guest::Arg(ctx, 0)};
  if (n.at == 0) return guest::Return(ctx);
  // The time is kept as raw bits, so the node and its chain receive exactly the same float.
  const uint32_t t = guest::Arg(ctx, 1);
  n.flags() = (n.flags() & ~kIdle) | kRestarted;
  guest::Write32(n.at + kNodeTime, t);
  ChainRestart(ctx, n.tracks(), std::bit_cast<float>(t));
  guest::Return(ctx);
}

GUEST_FUNCTION(000110D0) {
  Update(ctx, ValueNode{guest::Arg(ctx, 0)}, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(000110A0) {
  const ValueNode n{guest::Arg(ctx, 0)};
  if (n.at != 0) Finish(ctx, n, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
